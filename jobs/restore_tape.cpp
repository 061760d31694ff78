// The tape's one pass for a restore: the manifest is the stream's last
// member, so each member is written into its target's temporary while the
// check hashes it, and only once the whole stream has been read and agrees
// with its manifest may a copy be used. Where a member goes is the
// target's (a path the dictionary gives), never the member's own name.

#include <sys/statvfs.h>
#include <unistd.h>

#include <set>

#include "jobs/file_stream.h"
#include "jobs/restore_sources.h"

namespace {

// Room kept free beyond a member's bytes, for the file system's own needs.
constexpr std::uint64_t kMargin = 1024 * 1024;

class TemporarySink : public TapeMemberSink {
public:
    TemporarySink(TapeStaging& staging, const MemberTarget& targetFor, CopyContext& context)
        : m_staging(staging), m_targetFor(targetFor), m_context(context)
    {
    }

    bool Begin(const std::string& name, std::uint64_t size) override
    {
        m_copy.Reset();
        m_target = nullptr;
        // A name seen twice is a disagreement the check names; its second member is only hashed.
        if (!m_seen.insert(name).second)
            return false;
        m_target = m_targetFor(name);
        if (!m_target)
            return false;
        CheckRoom(size);
        m_name = name;
        m_copy = CreateTemporary(*m_target);
        m_staging.staged[name] = {.temporary = m_target->temporary, .sha256 = "", .size = 0};
        m_writeback = EarlyWriteback(m_copy.Get());
        m_context.progress.OnFileStart(m_files++, m_target->tablespace, m_target->datafile);
        return true;
    }

    void Take(const char* data, size_t size) override
    {
        if (m_context.cancel.load())
            throw JobCancelled("The restore was cancelled while '" + m_name + "' was read from the tape.");
        WriteAll(m_copy.Get(), data, size, "The copy '" + m_target->temporary + "' could not be written");
        m_writeback.Wrote(size);
        m_context.progress.OnBytes(size);
    }

    void End(const std::string& sha256, std::uint64_t size) override
    {
        if (fsync(m_copy.Get()) != 0 || !m_copy.Close())
            throw JobError::FromErrno("The copy '" + m_target->temporary + "' could not be written to the disk");
        StagedMember& staged = m_staging.staged[m_name];
        staged.sha256 = sha256;
        staged.size = size;
        m_context.progress.OnFileDone(m_files - 1, sha256, false);
    }

private:
    void CheckRoom(std::uint64_t size)
    {
        const std::string folder = FolderOf(m_target->temporary);
        struct statvfs space {};
        if (statvfs(folder.c_str(), &space) != 0)
            throw JobError::FromErrno("The free space in '" + folder + "' cannot be found out");
        const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        if (free < size + kMargin)
            throw JobError("The file system of '" + folder + "' has " + std::to_string(free) +
                           " bytes free, but the copy of '" + m_target->datafile + "' needs " + std::to_string(size) +
                           " there, beside the files it replaces. Free some space, or restore fewer tablespaces at "
                           "a time with --tablespace.");
    }

    TapeStaging& m_staging;
    const MemberTarget& m_targetFor;
    CopyContext& m_context;
    std::set<std::string> m_seen;
    const RestoreTarget* m_target = nullptr;
    std::string m_name;
    FileDescriptor m_copy;
    EarlyWriteback m_writeback{-1};
    size_t m_files = 0;
};

} // namespace

TapeStaging StageFromTape(const std::string& device, const MemberTarget& targetFor, CopyContext& context)
{
    TapeStaging staging;
    TemporarySink sink(staging, targetFor, context);
    staging.check = CheckTapeStream(device, &sink);
    // A member whose bytes stopped short has no hash: it is no copy.
    for (auto it = staging.staged.begin(); it != staging.staged.end();) {
        if (it->second.sha256.empty()) {
            RemoveTemporary(it->second.temporary);
            it = staging.staged.erase(it);
        } else {
            ++it;
        }
    }
    return staging;
}
