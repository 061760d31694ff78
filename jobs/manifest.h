#pragma once
// The record of what a run stored: one line per file with its tablespace,
// source path, stored name, size, SHA-256 and time, tab-separated; a tab,
// line break or backslash inside a field is written \t, \n or \\. The
// first line says which run it belongs to. SHA256SUMS holds the same
// hashes in the form `sha256sum -c` reads.

#include <cstdint>
#include <string>
#include <vector>

struct ManifestEntry {
    std::string tablespace;
    std::string source;
    std::string stored; // inside the run folder or the tar stream; empty for a command
    std::uint64_t size = 0;
    std::string sha256;
    std::string time;
    int exitStatus = 0; // of the command, for CopyFilesUsingCommand
};

struct Manifest {
    std::string instance;
    std::string procedure; // the name on line 10 of the script
    std::vector<ManifestEntry> entries;
};

std::string RenderManifest(const Manifest& manifest);
// Raises JobError naming the line that does not read.
Manifest ParseManifest(const std::string& text);
std::string RenderSha256Sums(const std::vector<ManifestEntry>& entries);
