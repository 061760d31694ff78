#pragma once
// Reads what the fd_report copy command wrote (support/fd_report.cpp).

#include <string>

// Empty when every report in text says the command was handed standard
// input, output and error only, and that every other descriptor of the
// program that started it is closed on exec (but handed, which the test gave
// the program on purpose); else each fault, one a line.
std::string DescriptorFaults(const std::string& text, int handed);
