#pragma once
// One datafile put back from a backup without ever being overwritten: the
// backup's copy is written beside it under a temporary name, then renamed
// over it, while the file it replaces stays reachable under a kept name (a
// hard link) until the whole restore is in. Each step below goes from any
// state a killed restore can leave to a state that is either the old file
// or the new one, and can be run again after it was cut short.

#include <string>

#include "jobs/manifest.h"

struct RestoreTarget {
    std::string tablespace;
    std::string datafile;  // the dictionary's path (for a restore into a folder, the file made there)
    std::string temporary; // beside it: the copy being written
    std::string kept;      // beside it: the file it replaces, until the restore is done
    bool existed = true;   // the datafile was there before the restore
    ManifestEntry entry;   // what the backup holds for it
};

// "<datafile>.sorv-restore" and "<datafile>.sorv-before".
std::string TemporaryNameOf(const std::string& datafile);
std::string KeptNameOf(const std::string& datafile);

// Whether there is anything (a file, a link, anything) at path; a name is
// never followed.
bool NameTaken(const std::string& path);
std::string FolderOf(const std::string& path);

// The temporary (written, synced, checked) takes the datafile's place; the
// file it replaces is kept. Each change is synced before the next, so that
// after a crash the kept name is on the disk before the datafile's name
// points at the new copy. Raises JobError.
void SwapIn(const RestoreTarget& target);
// The datafile as it was before: the kept file back in its place (or, for
// one that was not there, the new one removed), the temporary gone.
// Raises JobError.
void SwapBack(const RestoreTarget& target);
// The new datafile stays: the kept file and any temporary are removed.
// Raises JobError.
void FinishSwap(const RestoreTarget& target);
// Removes the temporary when there is one; false (errno set) when it could not be.
bool RemoveTemporary(const std::string& temporary);
