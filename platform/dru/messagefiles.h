#pragma once
// The message files below the installation home: msg/<facility>.msg, one
// message per line as "<number> <text>". Lines starting with '#' and blank
// lines are skipped; in a text, "\n" stands for a line break, "\t" for a tab
// and "\\" for a backslash. Facility names are matched ignoring case.

#include <map>
#include <optional>
#include <string>

class DruMessageFiles {
public:
    // The text of the message, or nothing with a reason for a person.
    struct Lookup {
        std::optional<std::string> text;
        std::string problem;
    };
    static Lookup Find(unsigned number, const std::string& facility);

    // Forget what was read, so that a changed home or file is read again.
    static void Reset();
};
