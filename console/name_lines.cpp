#include "console/name_lines.h"

#include <istream>

std::optional<std::vector<NameLine>> ReadNameLines(std::istream& in)
{
    std::vector<NameLine> names;
    std::string text;
    for (size_t line = 1; std::getline(in, text); ++line) {
        // A file written on another system ends its lines in CR LF.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        names.push_back({std::move(text), line});
    }
    if (in.bad())
        return std::nullopt;
    return names;
}
