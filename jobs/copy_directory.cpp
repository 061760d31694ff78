// CopyFilesToDirectory: a new run folder per run, "<name>.incomplete"
// until every file is in and checked; each file written under a
// temporary name with O_EXCL, synced, renamed without replacing anything,
// its folder synced, then read back and compared with the source. An
// earlier backup is never written into: the run folder is new, and every
// name in it is created exclusively.
//
// Each source is read once: hashed while it is written. That it did not
// change during its copy is told by its size, modification and change
// times (nanoseconds), before and after, on the open file: a write(), a
// truncation, a removal or a rename over its name sets the change time. Where the source was changed in
// the two seconds before its copy began, a write could carry the same
// times, so it is hashed a second time. What neither sees: a write through
// a shared mapping to a page already dirty before the copy began, which
// stamps the file only at its next write-back; the instance writes its
// datafiles with write(), not through mappings.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "jobs/backup_log.h"
#include "jobs/copy_procedure.h"
#include "jobs/file_stream.h"
#include "jobs/serial_worker.h"
#include "jobs/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIncomplete = ".incomplete";

class DirectoryCopy : public CopyProcedureRun {
public:
    DirectoryCopy(std::string destination, std::string runName, CopyContext context)
        : m_destination(std::move(destination)), m_runName(std::move(runName)), m_context(context)
    {
    }

    std::string Destination() const override { return "the folder " + m_destination; }

    void Begin() override
    {
        // A second run in the same second gets a folder of its own.
        for (int attempt = 1;; ++attempt) {
            if (attempt > 100)
                throw JobError("No new run folder could be made in '" + m_destination + "'.");
            m_final = m_destination + "/" + m_runName + (attempt == 1 ? "" : "-" + std::to_string(attempt));
            m_folder = m_final + kIncomplete;
            std::error_code ignored;
            if (fs::exists(m_final, ignored))
                continue;
            if (mkdir(m_folder.c_str(), 0750) == 0)
                break;
            if (errno != EEXIST)
                throw JobError::FromErrno("The run folder '" + m_folder + "' could not be made");
        }
        SyncFolder(m_destination);
        m_context.log.Line("run folder " + m_folder);
    }

    PendingFile Copy(const PlannedFile& file) override
    {
        const std::string subfolder = m_folder + "/" + fs::path(file.stored).parent_path().string();
        if (m_subfolders.insert(subfolder).second) {
            if (mkdir(subfolder.c_str(), 0750) != 0)
                throw JobError::FromErrno("The folder '" + subfolder + "' could not be made");
            SyncFolder(m_folder);
        }
        const std::string target = m_folder + "/" + file.stored;
        const std::string part = target + ".part";
        const FileDescriptor source = OpenSource(file.path);
        const SourceStatus before = StatusOfSource(source.Get(), file.path);
        FileDescriptor copy(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
        if (!copy)
            throw JobError::FromErrno("The copy '" + part + "' could not be created");
        StreamedFile streamed;
        try {
            const std::string writing = "The copy of '" + file.path + "' to '" + part + "' failed";
            EarlyWriteback writeback(copy.Get());
            streamed = StreamFile(
                source.Get(), file.path,
                [&](const char* data, size_t size) {
                    WriteAll(copy.Get(), data, size, writing);
                    writeback.Wrote(size);
                },
                m_context, &m_hasher);
            CheckSourceTimes(source.Get(), file.path, before, streamed.bytes);
            if (fsync(copy.Get()) != 0 || !copy.Close())
                throw JobError::FromErrno(writing + " when it was written to the disk");
            RenameNoReplace(part, target);
        } catch (...) {
            // A piece of a file is no copy; it would only take the space.
            unlink(part.c_str());
            throw;
        }
        SyncFolder(subfolder);

        ManifestEntry entry{.tablespace = file.tablespace,
                            .source = file.path,
                            .stored = file.stored,
                            .size = streamed.bytes,
                            .sha256 = streamed.sha256,
                            .time = UtcTime()};
        if (before.recent)
            m_context.log.Line(file.path + " was changed just before its copy: it is hashed again after it");
        // The copy is read back on the worker while the next file is copied.
        return m_readBack.Run([entry, target, again = before.recent] {
            const std::string readBack = Sha256OfFile(target);
            if (readBack != entry.sha256)
                throw JobError("The copy '" + target + "' does not read back as it was written (SHA-256 " +
                               entry.sha256 + " written, " + readBack +
                               " read). Check the destination's disk, and run the backup again.");
            if (again)
                CheckSourceUnchanged(entry.source, entry.sha256);
            return entry;
        });
    }

    std::string Complete(const Manifest& manifest) override
    {
        WriteNewFile(m_folder + "/MANIFEST", RenderManifest(manifest));
        WriteNewFile(m_folder + "/SHA256SUMS", RenderSha256Sums(manifest.entries));
        RenameNoReplace(m_folder, m_final);
        try {
            SyncFolder(m_destination);
        } catch (const JobError& unsynced) {
            // The whole name is not known to be on the disk, so the run has
            // failed: its folder goes back to the name of an unfinished run
            // rather than stay marked whole beside a failed result.
            if (renameat2(AT_FDCWD, m_final.c_str(), AT_FDCWD, m_folder.c_str(), RENAME_NOREPLACE) == 0)
                throw;
            const int kept = errno;
            m_folder = m_final;
            throw JobError(std::string(unsynced.what()) + ". " + MarkNotWhole(kept));
        }
        return m_final;
    }

    std::string Abandon(const Manifest& verified) override
    {
        std::error_code error;
        if (m_folder.empty() || !fs::is_directory(m_folder, error))
            return {};
        if (!m_markedPartial)
            WritePartialManifest(m_folder + "/MANIFEST.partial", verified, m_context.log);
        return m_folder;
    }

private:
    // The folder keeps its whole name (renaming it back failed with kept):
    // its manifest becomes MANIFEST.partial, so that nothing takes it for a
    // backup. What to tell, of the state it is left in.
    std::string MarkNotWhole(int kept)
    {
        std::string text = "Its run folder could not be renamed back to '" + m_final + kIncomplete + "' either (" +
                           std::strerror(kept) + "), so it keeps the name '" + m_final + "'";
        try {
            RenameNoReplace(m_final + "/MANIFEST", m_final + "/MANIFEST.partial");
            m_markedPartial = true;
            // Best kept in step, but MANIFEST.partial alone already makes it no backup.
            renameat2(AT_FDCWD, (m_final + "/SHA256SUMS").c_str(), AT_FDCWD, (m_final + "/SHA256SUMS.partial").c_str(),
                      RENAME_NOREPLACE);
            return text + ", but its manifest is now MANIFEST.partial: it is not a backup, and verify-backup "
                          "refuses it. Remove it, and run the backup again.";
        } catch (const JobError& unmarked) {
            return text + ", and its manifest could not be marked partial either (" + unmarked.what() +
                   "): it looks whole but is not a backup. Remove the folder '" + m_final +
                   "' by hand, and run the backup again.";
        }
    }

    std::string m_destination;
    std::string m_runName;
    CopyContext m_context;
    std::string m_folder; // while incomplete
    std::string m_final;
    std::set<std::string> m_subfolders;
    bool m_markedPartial = false; // MANIFEST.partial stands in the folder already
    // Last, so that they end first: a read-back still queued finishes before the folder's names go.
    SerialWorker m_hasher;
    SerialWorker m_readBack;
};

} // namespace

std::unique_ptr<CopyProcedureRun> MakeDirectoryCopy(const std::string& destination, const std::string& runName,
                                                    CopyContext context)
{
    return std::make_unique<DirectoryCopy>(destination, runName, context);
}
