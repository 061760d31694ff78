#pragma once
// Checks a stored backup again, later: every file the manifest lists is
// read and compared by size and SHA-256. A run folder still marked
// incomplete, or a tape stream without its manifest, is not a backup.

#include <cstdint>
#include <string>
#include <vector>

struct VerifyReport {
    bool ok = false;
    size_t files = 0;
    std::uint64_t bytes = 0;
    std::string problem;            // the first thing found wrong, when not ok
    std::vector<std::string> lines; // one per file checked
};

VerifyReport VerifyRunFolder(const std::string& folder);
VerifyReport VerifyTapeStream(const std::string& device);
