#pragma once
// What the run-folder and tape checks share: taking the manifest in, and
// comparing what was found stored with what it lists.

#include <cstdint>
#include <map>
#include <string>

#include "jobs/backup_check.h"

struct StoredFile {
    std::uint64_t size = 0;
    std::string sha256; // empty when it was not read (its size already disagrees)
    // Its disagreement was named where it was found (a link, say), so it is
    // neither missing nor more than the manifest lists.
    bool named = false;
};

// By stored name ("<tablespace folder>/<name>").
using StoredFiles = std::map<std::string, StoredFile>;

// Reads the manifest into check. False when it does not read, is of
// another procedure, or names a file no run stores: nothing more is then
// read, so a manifest cannot lead the check outside what it was given.
bool TakeManifest(BackupCheck& check, const std::string& text, const std::string& procedure);

// Names every file missing, of another size or SHA-256, or more than the
// manifest lists, and a manifest that lists none; counts those that agree.
void CompareStored(BackupCheck& check, const StoredFiles& found);
