#pragma once

#include <optional>
#include <string>
#include <vector>

// Splits a command line typed at the console's prompt into words: blanks
// separate words, and text between single or double quotes is kept as one
// word with its quotes removed. An unclosed quote gives nothing.
std::optional<std::vector<std::string>> TokenizeCommandLine(const std::string& line);
