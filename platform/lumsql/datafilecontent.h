#pragma once
// Real content for the datafiles of a demo instance, so that a backup of
// the demo moves real bytes: each file keeps its first lines (which name
// the instance, tablespace and file) and is filled to the size asked with
// bytes that differ from file to file and do not compress away.

#include <cstdint>
#include <optional>
#include <string>

class LumInstance;

// Rewrites every datafile the dictionary lists to exactly bytes long.
// Raises COleDispatchException naming a file that could not be written.
void LumFillDatafiles(LumInstance& instance, std::uint64_t bytes);

// "4096", "512K", "10M", "1G" (binary units); nothing for another text.
std::optional<std::uint64_t> LumParseDataSize(const std::string& text);
