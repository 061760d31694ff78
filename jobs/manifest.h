#pragma once
// The record of what a run stored. The first line names the format and its
// version; then the run's instance, procedure, mode (the script's database
// and tablespace states, "UP/ONLINE"), its tablespaces in the script's
// order, the count of file lines, and one line per file with its
// tablespace, source path, stored name, size, SHA-256 and time,
// tab-separated; a tab, line break or backslash inside a field is written
// \t, \n or \\. The last line is the SHA-256 of every byte before it, so a
// manifest changed after it was written, or cut short, shows. SHA256SUMS
// holds the same hashes in the form `sha256sum -c` reads.
//
// Version 1, written by earlier runners, has neither the mode, the
// tablespaces, the count nor the digest; it is still read (version says
// so), never written.
//
// The digest tells an edit from a manifest as written, not who wrote it:
// whoever can rewrite the folder can also write a new digest.

#include <cstdint>
#include <string>
#include <vector>

struct BackupDefinition;

constexpr int kManifestVersion = 2;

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
    std::string procedure;                // the name on line 10 of the script
    std::string mode;                     // ManifestMode of the script's lines 4 and 5
    std::vector<std::string> tablespaces; // line 6 of the script, in its order
    std::vector<ManifestEntry> entries;
    int version = kManifestVersion; // as read; always written as kManifestVersion
};

// "UP/ONLINE", "UP/OFFLINE", "DOWN/OFFLINE" (or "DOWN/ONLINE"): the script's lines 4 and 5.
std::string ManifestMode(const BackupDefinition& definition);
// The folder a tablespace's files are stored in, in a run folder or a tar
// stream: its name made safe, never one of the run's own files.
std::string TablespaceFolder(const std::string& tablespace);

std::string RenderManifest(const Manifest& manifest);
// Reads a manifest. What disagrees within it (its digest, its count of
// files, a file of a tablespace it does not list or outside its
// tablespace's folder, a name stored twice) is added to disagreements, so
// that a caller can name every one. Raises JobError naming the line that
// does not read.
Manifest ReadManifest(const std::string& text, std::vector<std::string>& disagreements);
// The same, raising JobError for the first disagreement as well.
Manifest ParseManifest(const std::string& text);
std::string RenderSha256Sums(const std::vector<ManifestEntry>& entries);

struct Sha256SumsLine {
    bool readable = false; // a SHA-256, a blank, a blank or '*', and a name
    std::string sha256;
    std::string name;
};
// Each line of SHA256SUMS as sha256sum -c reads it.
std::vector<Sha256SumsLine> ReadSha256Sums(const std::string& text);
