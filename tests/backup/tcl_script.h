#pragma once
// Reads a backup script as the job system does: ten lines ending in CR LF,
// each line a Tcl word, parsed by the real Tcl library.

#include <string>
#include <vector>

struct TclScript {
    std::string error; // empty when the script reads
    std::vector<std::string> lines;
    std::string dbState;                  // line 4
    std::string tsState;                  // line 5, as the braces keep it
    std::vector<std::string> tablespaces; // line 6
    std::vector<int> counts;              // line 7
    std::vector<std::string> datafiles;   // line 8
    std::string destination;              // line 9
    std::string copyProc;                 // line 10
};

TclScript ReadWithTcl(const std::string& bytes);
