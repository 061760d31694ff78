/*
 * Carries a datafile from a descriptor to the caller's sink while the same bytes are hashed, so
 * the digest describes what the sink was given. Small files such as manifests are written under a
 * .part name, synced, renamed and their folder synced, in that order, so a final name does not
 * stand over half a file. Read, write and rename failures are raised as JobError, while
 * EarlyWriteback ignores its own because it changes speed and not the result.
 */
#include "jobs/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <vector>

#include "jobs/sha256.h"
#include "toolkit/file.h"

StreamedFile StreamFile(int fd, const std::string& path, const std::function<void(const char*, size_t)>& sink,
                        CopyContext& context)
{
    // Returns 0 at the end of the file and may return less than a full buffer. One call runs at a
    // time, so the pieces follow the descriptor's position in order.
    const auto readPiece = [&](std::vector<char>& into) -> size_t {
        for (;;) {
            const ssize_t got = read(fd, into.data(), into.size());
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                throw JobError::FromErrno("The datafile '" + path + "' could not be read");
        }
    };
    Sha256 hash;
    StreamedFile streamed;
    std::vector<char> current(kCopyChunk);
    std::vector<char> next(kCopyChunk);
    size_t got = readPiece(current);
    // With 1,048,576-byte pieces a file of 2,500,000 bytes usually comes as two full pieces and
    // one of 402,848, then 0 ends the loop. An empty file skips it and gets the digest of no
    // input.
    while (got > 0) {
        if (context.cancel.load())
            throw JobCancelled("The run was cancelled while '" + path + "' was being copied.");
        // While a piece is written it is also hashed, and the next one read,
        // each on a thread of its own: the two only read the piece.
        std::future<size_t> reading = std::async(std::launch::async, [&] { return readPiece(next); });
        std::future<void> hashed = std::async(std::launch::async, [&] { hash.Update(current.data(), got); });
        try {
            sink(current.data(), got);
        } catch (...) {
            // wait() and not get(): an error from either task would otherwise take the place of
            // the sink's.
            hashed.wait();
            reading.wait();
            throw;
        }
        // Both tasks use the buffers by reference, so they must end before the swap. This also
        // keeps the hash updates in order.
        hashed.get();
        const size_t following = reading.get();
        streamed.bytes += got;
        context.progress.OnBytes(got);
        std::swap(current, next);
        got = following;
    }
    streamed.sha256 = hash.HexDigest();
    return streamed;
}

// On a pipe lseek gives -1, and Wrote then does nothing.
EarlyWriteback::EarlyWriteback(int fd) : m_fd(fd), m_from(lseek(fd, 0, SEEK_CUR)) {}

void EarlyWriteback::Wrote(size_t bytes)
{
    constexpr std::uint64_t kEvery = 16 << 20;
    m_pending += bytes;
    if (m_pending < kEvery || m_from < 0)
        return;
    m_pending = 0;
    // The range comes from the descriptor's position, since a tar stream adds headers and may hold
    // data back; m_pending just decides when, for 1 MiB pieces at every sixteenth call.
    const off_t to = lseek(m_fd, 0, SEEK_CUR);
    // Only a hint: where it is not supported, the sync at the end does it all.
    if (to > m_from)
        sync_file_range(m_fd, m_from, to - m_from, SYNC_FILE_RANGE_WRITE);
    m_from = to;
}

void WriteAll(int fd, const char* data, size_t size, const std::string& what)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            throw JobError::FromErrno(what);
        // A write that returns 0 sets no errno, so the reason is given here.
        if (wrote == 0)
            throw JobError::FromErrno(what, ENOSPC);
        done += static_cast<size_t>(wrote);
    }
}

void SyncFolder(const std::string& folder)
{
    try {
        CFile::SyncFolder(folder.c_str());
    } catch (const CFileException& failure) {
        throw JobError::FromErrno("The folder '" + folder + "' could not be synced to the disk",
                                  static_cast<int>(failure.m_lOsError));
    }
}

void RenameNoReplace(const std::string& from, const std::string& to)
{
    // The kernel checks the target and renames in one step, so no other process can create the
    // target in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw JobError::FromErrno("'" + from + "' could not be renamed to '" + to + "'");
}

void WriteNewFile(const std::string& path, std::string_view bytes)
{
    const std::string part = path + ".part";
    // O_EXCL refuses a .part that is already there. That failure is raised before the try, so a
    // file this call did not create is not removed.
    FileDescriptor file(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (!file)
        throw JobError::FromErrno("The file '" + part + "' could not be created");
    try {
        WriteAll(file.Get(), bytes.data(), bytes.size(), "The file '" + part + "' could not be written");
        // The data must be on the disk before the rename, or a crash could leave the final name
        // over missing content.
        if (fsync(file.Get()) != 0 || !file.Close())
            throw JobError::FromErrno("The file '" + part + "' could not be written to the disk");
        RenameNoReplace(part, path);
    } catch (...) {
        unlink(part.c_str());
        throw;
    }
    SyncFolder(std::filesystem::path(path).parent_path().string());
}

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

void CheckSourceUnchanged(const std::string& path, const std::string& storedSha256)
{
    std::string again;
    try {
        // Hashing by path also finds a different file put under the same name since the copy.
        again = Sha256OfFile(path);
    } catch (const JobError& error) {
        throw JobError(std::string(error.what()) + " It went while it was being copied, so its copy cannot be trusted.");
    }
    if (again != storedSha256)
        throw JobError("The datafile '" + path + "' changed while it was being copied (SHA-256 " + storedSha256 +
                       " when copied, " + again + " now), so its copy is not a consistent image. Check that " +
                       "nothing writes to it during the backup, and run the backup again.");
}
