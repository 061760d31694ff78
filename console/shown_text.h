#pragma once
// Text from the instance or the history as the terminal is shown it: a
// control character (a line break in a name a dictionary written before
// names were checked may hold, an escape sequence a command wrote into a
// log) is shown as an escape, so a listing keeps one entry a line and
// nothing it prints can drive the terminal.

#include <string>
#include <string_view>

// The text on one line: every control character escaped (\t, \n, \r, \xNN).
std::string OneLine(std::string_view text);
// Lines of text: line breaks and tabs kept, every other control character escaped.
std::string ShownLines(std::string_view text);
