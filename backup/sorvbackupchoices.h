#pragma once
// The choices of a backup wizard run as a host keeps them from one run to
// the next: the mode of page 1, the tablespaces chosen on page 2 in their
// order, the destination kind and the text of each field of page 4, and
// the script file of page 5. A plain value: where the host keeps it is the
// host's business.

#include <string>
#include <vector>

struct SorvBackupChoices {
    enum class Destination { Tape = 0, Directory = 1, Command = 2 };

    bool databaseUp = true;
    // The check of page 1's pair; with the database down it is kept, unused.
    bool tablespacesOnline = true;
    std::vector<std::string> tablespaces;
    Destination destination = Destination::Directory;
    std::string tapeDevice;
    std::string directory;
    std::string command;
    std::string scriptFile; // empty: page 5 proposes the default path

    friend bool operator==(const SorvBackupChoices&, const SorvBackupChoices&) = default;
};
