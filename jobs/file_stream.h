#pragma once
// The file steps every copy procedure shares: reading a source in pieces
// while hashing it, writing all of a buffer, syncing a folder, and putting
// a new file in place without ever replacing one.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/copy_procedure.h"

struct StreamedFile {
    std::string sha256;
    std::uint64_t bytes = 0;
};

// Reads fd (the source at path) to its end, giving each piece to sink and
// its size to the progress; sees a cancel request between two pieces.
StreamedFile StreamFile(int fd, const std::string& path, const std::function<void(const char*, size_t)>& sink,
                        CopyContext& context);

// Starts the disk writing what was written so far, every few MiB, without
// waiting for it: the sync at the end of a file then finds little left.
class EarlyWriteback {
public:
    explicit EarlyWriteback(int fd);
    void Wrote(size_t bytes);

private:
    int m_fd;
    off_t m_from = 0; // where the part not yet started begins
    std::uint64_t m_pending = 0;
};

// Raises JobError("<what>: <reason>") when not all was written.
void WriteAll(int fd, const char* data, size_t size, const std::string& what);
void SyncFolder(const std::string& folder);
// rename without replacing: an existing target is an error (EEXIST).
void RenameNoReplace(const std::string& from, const std::string& to);
// Writes bytes to a new file at path (never one that exists), synced, and
// syncs its folder: path.part first, then put in place.
void WriteNewFile(const std::string& path, std::string_view bytes);
// Writes the manifest of the files verified before a run failed; a
// failure to write it is logged, since the run has failed already.
void WritePartialManifest(const std::string& path, const Manifest& verified, BackupLog& log);
// Opens the source of a datafile; raises JobError saying it is missing.
FileDescriptor OpenSource(const std::string& path);
// Hashes the source again and compares with what was stored; raises
// JobError when the file changed or went while it was copied.
void CheckSourceUnchanged(const std::string& path, const std::string& storedSha256);
