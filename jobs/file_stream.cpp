/*
 * Moves file bytes for the copy procedures and turns system call failures into JobError.
 * StreamFile reads a source once and feeds each piece both to a hashing worker and to the caller's
 * sink. EarlyWriteback spreads the disk writes of a long copy. WriteNewFile makes a small file
 * appear under its name only when whole, and WritePartialManifest builds on it. A source's
 * stability is checked either by hashing it again or by comparing StatusOfSource before the copy
 * with CheckSourceTimes after it.
 */
#include "jobs/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include "jobs/serial_worker.h"
#include "jobs/sha256.h"
#include "toolkit/file.h"

// The sink runs on the calling thread, in file order, and may throw to stop the copy. A hasher
// passed in is only borrowed; without one, a worker is made for this call.
StreamedFile StreamFile(int fd, const std::string& path, const std::function<void(const char*, size_t)>& sink,
                        CopyContext& context, SerialWorker* hasher)
{
    // A short read is fine, as the count travels with the piece; 0 means the end of the file. A
    // read interrupted by a signal is repeated.
    const auto readPiece = [&](std::vector<char>& into) -> size_t {
        for (;;) {
            const ssize_t got = read(fd, into.data(), into.size());
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                throw JobError::FromErrno("The datafile '" + path + "' could not be read");
        }
    };
    // Declared before the hash and the buffers, so it is destroyed after them; the Drain below is
    // what keeps its tasks from outliving them.
    std::optional<SerialWorker> own;
    if (!hasher)
        hasher = &own.emplace();
    Sha256 hash;
    StreamedFile streamed;
    // While a piece is hashed on the worker, it is written here and the next
    // read into another buffer; a buffer is read into again once its hash is done.
    constexpr size_t kPieces = 3;
    std::array<std::vector<char>, kPieces> pieces;
    // Sized once and never again, so the data pointers given to the worker stay valid.
    for (std::vector<char>& piece : pieces)
        piece.resize(kCopyChunk);
    std::array<std::future<void>, kPieces> hashed;
    // When a read, the sink or a cancel throws, tasks may still be using the hash and the buffers.
    // Being declared last, this is destroyed first and waits for them. It uses wait, not get,
    // because get could throw from a destructor during unwinding.
    struct Drain {
        std::array<std::future<void>, kPieces>& hashed;
        ~Drain()
        {
            for (std::future<void>& piece : hashed)
                if (piece.valid())
                    piece.wait();
        }
    } drain{hashed};
    // Slots go 0, 1, 2, 0: the fourth piece reuses the first buffer, so it waits for the first
    // hash. That also limits how far reading can run ahead of hashing.
    for (size_t at = 0;; at = (at + 1) % kPieces) {
        if (hashed[at].valid())
            hashed[at].get();
        const size_t got = readPiece(pieces[at]);
        if (got == 0)
            break;
        // Checked once a piece, before it is hashed or written, so a cancel takes effect within
        // one piece.
        if (context.cancel.load())
            throw JobCancelled("The run was cancelled while '" + path + "' was being copied.");
        // Update calls must happen in file order and one at a time, so the worker has to run its
        // tasks in the order given. Worker and sink both only read the buffer, which is why they
        // can share it.
        hashed[at] = hasher->Run([&hash, data = pieces[at].data(), got] { hash.Update(data, got); });
        sink(pieces[at].data(), got);
        streamed.bytes += got;
        context.progress.OnBytes(got);
    }
    // The last pieces may still be hashing, and the digest is complete only after them; get also
    // passes on a failure from the worker.
    for (std::future<void>& piece : hashed)
        if (piece.valid())
            piece.get();
    streamed.sha256 = hash.HexDigest();
    return streamed;
}

// Starts from the current offset. A descriptor that cannot seek, such as a pipe, gives -1, which
// turns Wrote into a no-op.
EarlyWriteback::EarlyWriteback(int fd) : m_fd(fd), m_from(lseek(fd, 0, SEEK_CUR)) {}

void EarlyWriteback::Wrote(size_t bytes)
{
    // 16 << 20 is 16,777,216 bytes, so a hint goes out about every 16 MiB.
    constexpr std::uint64_t kEvery = 16 << 20;
    m_pending += bytes;
    if (m_pending < kEvery || m_from < 0)
        return;
    m_pending = 0;
    // The offset is asked for, not summed from the bytes reported, because a sink may buffer or
    // add framing: a tar stream's offset differs from its members' data.
    const off_t to = lseek(m_fd, 0, SEEK_CUR);
    // Only a hint: where it is not supported, the sync at the end does it all.
    if (to > m_from)
        sync_file_range(m_fd, m_from, to - m_from, SYNC_FILE_RANGE_WRITE);
    // If the seek failed this stores -1, and no further hints are given.
    m_from = to;
}

// Returns exactly size bytes; a file that ends sooner counts as a failure, not as a shorter
// result.
std::string ReadAll(int fd, size_t size, const std::string& what)
{
    std::string bytes(size, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw JobError::FromErrno(what + " could not be read to its end");
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// A write may take only part: of 10 bytes, 4 written leaves 6 to go from data + 4.
void WriteAll(int fd, const char* data, size_t size, const std::string& what)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            throw JobError::FromErrno(what);
        // A write of 0 bytes sets no errno, so the error is named here; going round again could
        // loop forever.
        if (wrote == 0)
            throw JobError::FromErrno(what, ENOSPC);
        done += static_cast<size_t>(wrote);
    }
}

// Translates the exception type, so callers need to handle only JobError.
void SyncFolder(const std::string& folder)
{
    try {
        CFile::SyncFolder(folder.c_str());
    } catch (const CFileException& failure) {
        throw JobError::FromErrno("The folder '" + folder + "' could not be synced to the disk",
                                  static_cast<int>(failure.m_lOsError));
    }
}

// The kernel tests and renames in one step, so an existing target makes this fail and is never
// overwritten.
void RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw JobError::FromErrno("'" + from + "' could not be renamed to '" + to + "'");
}

void WriteNewFile(const std::string& path, std::string_view bytes)
{
    const std::string part = path + ".part";
    // O_EXCL means a leftover .part makes this fail. The unlink below therefore removes only a
    // file this call created.
    FileDescriptor file(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (!file)
        throw JobError::FromErrno("The file '" + part + "' could not be created");
    try {
        WriteAll(file.Get(), bytes.data(), bytes.size(), "The file '" + part + "' could not be written");
        // Contents must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file. Closing here also lets a late write error count.
        if (fsync(file.Get()) != 0 || !file.Close())
            throw JobError::FromErrno("The file '" + part + "' could not be written to the disk");
        RenameNoReplace(part, path);
    } catch (...) {
        unlink(part.c_str());
        throw;
    }
    // Makes the rename itself durable. It stands outside the try: if it raises, the file is
    // already in place under its final name.
    SyncFolder(std::filesystem::path(path).parent_path().string());
}

// A failed write is logged, not raised, so it does not hide the failure that made the manifest
// partial.
void WritePartialManifest(const std::string& path, const Manifest& verified, BackupLog& log)
{
    try {
        WriteNewFile(path, RenderManifest(verified));
    } catch (const JobError& error) {
        log.Line(std::string("the partial manifest could not be written: ") + error.what());
    }
}

FileDescriptor OpenSource(const std::string& path)
{
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        throw JobError::FromErrno("The datafile '" + path + "' cannot be opened");
    return file;
}

// Reads the whole file again by its path, so a different file put under that name is noticed too,
// at the cost of a second full read.
void CheckSourceUnchanged(const std::string& path, const std::string& storedSha256)
{
    std::string again;
    try {
        again = Sha256OfFile(path);
    } catch (const JobError& error) {
        throw JobError(std::string(error.what()) +
                       " It went while it was being copied, so its copy cannot be trusted.");
    }
    if (again != storedSha256)
        throw JobError("The datafile '" + path + "' changed while it was being copied (SHA-256 " + storedSha256 +
                       " when copied, " + again + " now), so its copy is not a consistent image. Check that " +
                       "nothing writes to it during the backup, and run the backup again.");
}

namespace {

// Widened to 64 bits before multiplying: 1,700,000,000 seconds becomes 1.7e18, within the limit of
// about 9.2e18.
std::int64_t Nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

std::string ChangedWhileCopied(const std::string& path)
{
    return "The datafile '" + path + "' changed while it was being copied, so its copy is not a consistent image. " +
           "Check that nothing writes to it during the backup, and run the backup again.";
}

} // namespace

// Works on the open descriptor, so it describes the file being read even if its name now leads
// elsewhere.
SourceStatus StatusOfSource(int fd, const std::string& path)
{
    struct stat status {};
    if (fstat(fd, &status) != 0)
        throw JobError::FromErrno("The datafile '" + path + "' cannot be examined");
    SourceStatus source{
        .size = status.st_size, .modified = Nanoseconds(status.st_mtim), .changed = Nanoseconds(status.st_ctim)};
    // The kernel stamps a write with a clock that moves in ticks of a few
    // milliseconds, and some file systems keep whole or even two seconds: a
    // write in the tick of the change before would leave the times as they
    // were. Two seconds behind the clock, every later write shows.
    constexpr std::int64_t kMargin = 2'000'000'000;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Changed 1 second ago gives true, 5 seconds ago false; a time ahead of the clock also gives
    // true. When true, equal times later do not prove the file was left alone.
    source.recent = std::max(source.modified, source.changed) > Nanoseconds(now) - kMargin;
    return source;
}

// The bytes read are compared as well, so a copy of the wrong length fails even when size and
// times agree.
void CheckSourceTimes(int fd, const std::string& path, const SourceStatus& before, std::uint64_t bytes)
{
    const SourceStatus after = StatusOfSource(fd, path);
    if (after.size != before.size || bytes != static_cast<std::uint64_t>(before.size) ||
        after.modified != before.modified || after.changed != before.changed)
        throw JobError(ChangedWhileCopied(path));
    // A file renamed over its name or removed shows too: its link count
    // drops, which stamps the change time of the inode still open here.
}
