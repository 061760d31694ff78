#pragma once
// Checks a stored backup again, later, as verify-backup reports it: the
// check of jobs/backup_check.h, told as one verdict. A run folder still
// marked incomplete, or a tape stream without its manifest, is not a
// backup.

#include <cstdint>
#include <string>
#include <vector>

struct VerifyReport {
    bool ok = false; // whole: everything agrees, the manifest's own digest too
    // Every file agrees, but the manifest is of an older runner and carries
    // no digest of its own, so it cannot be told whether it was changed.
    bool filesOnly = false;
    size_t files = 0;
    std::uint64_t bytes = 0;
    std::string problem;            // every disagreement (within reason), when neither
    std::vector<std::string> lines; // one per file that agrees
};

VerifyReport VerifyRunFolder(const std::string& folder);
VerifyReport VerifyTapeStream(const std::string& device);
