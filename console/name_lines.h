#pragma once
// Names given one a line, as a person writes them in a file or pipes them
// in: blank lines are passed over, and a line may end in CR LF.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct NameLine {
    std::string name;
    size_t line; // from 1, for a message about the name
};

// The names the stream holds, in order; none when it could not be read to its end.
std::optional<std::vector<NameLine>> ReadNameLines(std::istream& in);
