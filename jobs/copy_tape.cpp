// CopyFilesToTape: one POSIX tar stream (pax, restricted to what every tar
// reads) written in whole 10 KiB blocks as a tape wants them, each member
// "<tablespace>/<name>" hashed as it is written, the manifest as the last
// member. A regular file stands in for a tape: it is written under a
// temporary name and put in place only when whole, so a failed run leaves
// an earlier backup of that name as it was.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jobs/copy_procedure.h"
#include "jobs/file_stream.h"
#include "jobs/verify_backup.h"

namespace {

// A tape is written in the 10 KiB blocks every tar reads from a device; a
// file or pipe takes larger ones (a whole number of those), for fewer writes.
constexpr int kTapeBlockBytes = 10240;
constexpr int kFileBlockBytes = 64 * kTapeBlockBytes;

class TapeCopy : public CopyProcedureRun {
public:
    TapeCopy(std::string device, bool verify, std::string manifestPath, CopyContext context)
        : m_device(std::move(device)), m_verify(verify), m_manifestPath(std::move(manifestPath)), m_context(context)
    {
    }
    ~TapeCopy() override
    {
        if (m_archive)
            archive_write_free(m_archive);
    }

    std::string Destination() const override { return "the tape " + m_device; }

    void Begin() override
    {
        struct stat status {};
        m_regular = stat(m_device.c_str(), &status) != 0 || S_ISREG(status.st_mode);
        m_writing = m_regular ? m_device + ".part" : m_device;
        // A .part left by a failed run is no backup, so the stream starts afresh; O_EXCL with
        // O_NOFOLLOW keeps a link planted at that name from being followed.
        if (m_regular)
            unlink(m_writing.c_str());
        FileDescriptor fd(open(m_writing.c_str(),
                               m_regular ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC : O_WRONLY | O_CLOEXEC,
                               0640));
        if (!fd)
            throw JobError::FromErrno("The tape '" + m_writing + "' cannot be opened for writing");
        m_fd = std::move(fd);
        m_archive = archive_write_new();
        if (!m_archive)
            throw std::bad_alloc();
        if (archive_write_set_format_pax_restricted(m_archive) != ARCHIVE_OK ||
            archive_write_set_bytes_per_block(m_archive, S_ISCHR(status.st_mode) ? kTapeBlockBytes : kFileBlockBytes) != ARCHIVE_OK ||
            archive_write_open_fd(m_archive, m_fd.Get()) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(m_archive, 0) != ARCHIVE_OK)
            Failed("could not be started");
        m_context.log.Line("tape stream " + m_writing);
    }

    PendingFile Copy(const PlannedFile& file) override
    {
        const FileDescriptor source = OpenSource(file.path);
        struct stat status {};
        if (fstat(source.Get(), &status) != 0)
            throw JobError::FromErrno("The datafile '" + file.path + "' cannot be examined");
        AddMember(file.stored, static_cast<std::uint64_t>(status.st_size), status.st_mtime);
        EarlyWriteback writeback(m_fd.Get());
        const StreamedFile streamed = StreamFile(
            source.Get(), file.path,
            [&](const char* data, size_t size) {
                if (archive_write_data(m_archive, data, size) != static_cast<la_ssize_t>(size))
                    Failed("lost part of '" + file.path + "'");
                writeback.Wrote(size);
            },
            m_context);
        if (streamed.bytes != static_cast<std::uint64_t>(status.st_size))
            throw JobError("The datafile '" + file.path + "' changed size while it was being copied (" +
                           std::to_string(status.st_size) + " bytes when it was opened, " +
                           std::to_string(streamed.bytes) + " read). Run the backup again when nothing writes to it.");
        if (archive_write_finish_entry(m_archive) != ARCHIVE_OK)
            Failed("could not finish '" + file.stored + "'");
        ManifestEntry entry{.tablespace = file.tablespace,
                            .source = file.path,
                            .stored = file.stored,
                            .size = streamed.bytes,
                            .sha256 = streamed.sha256,
                            .time = UtcTime()};
        // As tar does, a source that changed while it was read shows in its
        // times: hashing it once more would hold each tablespace's state for
        // a second read of its last file. --verify compares the stream itself.
        struct stat after {};
        if (fstat(source.Get(), &after) != 0 || after.st_size != status.st_size ||
            after.st_mtim.tv_sec != status.st_mtim.tv_sec || after.st_mtim.tv_nsec != status.st_mtim.tv_nsec ||
            after.st_ctim.tv_sec != status.st_ctim.tv_sec || after.st_ctim.tv_nsec != status.st_ctim.tv_nsec)
            throw JobError("The datafile '" + file.path + "' changed while it was being copied, so its copy is not a "
                           "consistent image. Check that nothing writes to it during the backup, and run the backup "
                           "again.");
        std::promise<ManifestEntry> done;
        done.set_value(entry);
        return done.get_future();
    }

    std::string Complete(const Manifest& manifest) override
    {
        const std::string text = RenderManifest(manifest);
        AddMember("MANIFEST", text.size(), time(nullptr));
        if (archive_write_data(m_archive, text.data(), text.size()) != static_cast<la_ssize_t>(text.size()) ||
            archive_write_finish_entry(m_archive) != ARCHIVE_OK)
            Failed("could not take the manifest");
        if (archive_write_close(m_archive) != ARCHIVE_OK)
            Failed("could not be closed");
        if (fsync(m_fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
            throw JobError::FromErrno("The tape '" + m_writing + "' could not be written to the disk");
        if (!m_fd.Close())
            throw JobError::FromErrno("The tape '" + m_writing + "' could not be closed");
        if (m_verify) {
            const VerifyReport report = VerifyTapeStream(m_writing);
            if (!report.ok)
                throw JobError("The tape '" + m_writing + "' does not read back as written: " + report.problem);
            m_context.log.Line("tape read back: " + std::to_string(report.files) + " files match the manifest");
        }
        if (m_regular) {
            // The earlier backup of this name goes only now that the new one is whole.
            if (rename(m_writing.c_str(), m_device.c_str()) != 0)
                throw JobError::FromErrno("The tape file '" + m_writing + "' could not be renamed to '" + m_device + "'");
            SyncFolder(ParentOf(m_device));
        }
        return m_device;
    }

    std::string Abandon(const Manifest& verified) override
    {
        // The stream ends without its manifest, which is how a reader tells it incomplete.
        if (m_archive)
            archive_write_close(m_archive);
        m_fd.Reset();
        if (!m_writing.empty())
            m_context.log.Line("the tape stream " + m_writing + " is incomplete: it holds no manifest");
        WritePartialManifest(m_manifestPath + ".partial", verified, m_context.log);
        return m_manifestPath + ".partial";
    }

private:
    static std::string ParentOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }

    void AddMember(const std::string& name, std::uint64_t size, time_t mtime)
    {
        archive_entry* entry = archive_entry_new();
        if (!entry)
            throw std::bad_alloc();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(size));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0640);
        archive_entry_set_mtime(entry, mtime, 0);
        const int written = archive_write_header(m_archive, entry);
        archive_entry_free(entry);
        if (written != ARCHIVE_OK)
            Failed("could not take the member '" + name + "'");
    }

    [[noreturn]] void Failed(const std::string& what)
    {
        const char* reason = archive_error_string(m_archive);
        throw JobError("The tape stream '" + m_writing + "' " + what + ": " +
                       (reason ? reason : "the archive library gave no reason") + ".");
    }

    std::string m_device;
    bool m_verify;
    std::string m_manifestPath;
    CopyContext m_context;
    bool m_regular = false;
    std::string m_writing;
    FileDescriptor m_fd;
    archive* m_archive = nullptr;
};

} // namespace

std::unique_ptr<CopyProcedureRun> MakeTapeCopy(const std::string& device, bool verify, const std::string& manifestPath,
                                               CopyContext context)
{
    return std::make_unique<TapeCopy>(device, verify, manifestPath, context);
}
