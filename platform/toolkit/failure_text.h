#pragma once
// The one converter every boundary uses (a thread's entry, a command, a
// window's handler, a run's result): the tree throws from two roots, the
// toolkit's CException family and std::exception, and a boundary that
// named only one of them would let the other reach std::terminate.
//
//     try { ... } catch (...) { Refuse(CurrentFailureText()); }

#include <string>

// The text for a person of the exception being handled: a CException's
// GetErrorMessage, a std::exception's what(), or a sentence saying that
// the failure told nothing about itself. Called outside a handler it says so
// rather than ending the program.
std::string CurrentFailureText();
