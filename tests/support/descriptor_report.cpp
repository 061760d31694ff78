/*
 * Goes through the text line by line, judging an "own" line as a whole and another line by its
 * descriptor number and flags. Two checks after the loop keep a text that proves nothing from
 * passing.
 */
#include "support/descriptor_report.h"

#include <fcntl.h>

#include <sstream>

std::string DescriptorFaults(const std::string& text, int handed)
{
    std::string faults;
    int reports = 0;
    bool sawHanded = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "own") {
            ++reports;
            if (line != "own 0 1 2")
                faults += "the command was handed more than 0 1 2: " + line + "\n";
            continue;
        }
        int fd = -1;
        std::string flags;
        words >> fd >> flags;
        // A blank line leaves fd at -1 and stops here, before stoul could throw on its empty
        // flags.
        if (fd <= 2)
            continue;
        if (fd == handed) {
            sawHanded = true;
            continue;
        }
        if ((std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0)
            faults += "the program keeps a descriptor open across exec: " + line + "\n";
    }
    if (reports == 0)
        faults += "the command wrote no report\n";
    else if (!sawHanded)
        faults += "the report is not of the program that was handed descriptor " + std::to_string(handed) + "\n";
    return faults;
}
