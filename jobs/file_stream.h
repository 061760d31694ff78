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

class SerialWorker;
struct stat;

struct StreamedFile {
    std::string sha256;
    std::uint64_t bytes = 0;
};

// Reads fd (the source at path) to its end, giving each piece to sink and
// its size to the progress; sees a cancel request between two pieces. Each
// piece is hashed on hasher while sink writes it (on a thread of this
// call's own when none is given).
StreamedFile StreamFile(int fd, const std::string& path, const std::function<void(const char*, size_t)>& sink,
                        CopyContext& context, SerialWorker* hasher = nullptr);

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
// Reads size bytes from fd (a file whose size was just looked up); raises
// JobError("<what> could not be read to its end: <reason>") when they are not all there.
std::string ReadAll(int fd, size_t size, const std::string& what);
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

// A source's status when its copy began, to tell by its times whether it
// was written to while it was read.
struct SourceStatus {
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    std::int64_t changed = 0;  // the inode's change, nanoseconds
    // The file was changed so lately (or its change time is ahead of the
    // clock) that a write during the copy could carry the same times: only
    // a second read of it can tell then.
    bool recent = false;
};
SourceStatus StatusOfSource(int fd, const std::string& path);
// Raises JobError when fd (the source at path, read whole as bytes) shows
// a write, a truncation, a removal or a new file in its place since before.
void CheckSourceTimes(int fd, const std::string& path, const SourceStatus& before, std::uint64_t bytes);
