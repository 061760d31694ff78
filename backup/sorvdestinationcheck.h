#pragma once
// Whether a backup destination would write over the database it saves: a
// tape or directory that is, or holds, one of the datafiles the wizard has
// read for the chosen tablespaces, or a word of the copy command that names
// one. Paths are compared by device and inode, so a link or another
// spelling of a datafile's path is seen through. The job system checks the
// whole instance again before it runs a script; this is what the wizard
// can already see.

#include <string>
#include <vector>

// The path in the destination that is or holds one of the datafiles, as
// given; empty when there is none. destType: 0 tape, 1 directory, 2 command.
std::string SorvDestinationOverDatafile(int destType, const std::string& destination,
                                        const std::vector<std::string>& datafiles);
