#include "toolkit/replacementfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The kernel gives up after this many links in one name (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What path names once every link is followed: an existing file that is no
// link, or the name a missing file would take. 0, or the reason (ELOOP).
int FollowLinks(std::string& path)
{
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode))
            return 0;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) >= target.size())
            return ENAMETOOLONG; // grew while it was read
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

// A name in the same folder, so that putting it in place is one rename.
CString TemporaryBeside(const CString& target, unsigned attempt)
{
    const std::string& path = target.str();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Short enough for any file system however long the target's name.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    return CString(folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp");
}

// In a sticky folder only the file's owner, the folder's owner or the
// superuser may rename over a file; anyone else would find out only after
// writing the whole new version.
bool StickyFolderRefuses(const std::string& target, const CFileStatus& file)
{
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX))
        return false;
    const uid_t user = ::geteuid();
    return user != 0 && user != file.m_owner && user != folder.st_uid;
}

std::mutex g_guardLock;
CReplacementFile::Guard g_guard;

// Why the program refuses to write path, or nothing.
std::string Refusal(const std::string& path)
{
    const std::lock_guard lock(g_guardLock);
    return g_guard ? g_guard(path) : std::string();
}

} // namespace

CReplacementFile::Guard CReplacementFile::SetGuard(Guard guard)
{
    const std::lock_guard lock(g_guardLock);
    return std::exchange(g_guard, std::move(guard));
}

CReplacementFile::CReplacementFile(const CString& path) : m_path(path), m_target(path) {}

CReplacementFile::~CReplacementFile() { Discard(); }

BOOL CReplacementFile::Fail(CFileException* error, long osError)
{
    if (error)
        *error = CFileException(CFileException::OsErrorToException(osError), osError, m_path);
    return FALSE;
}

BOOL CReplacementFile::Open(CFileException* error)
{
    if (m_path.IsEmpty())
        return Fail(error, ENOENT);
    if (!Refusal(m_path.str()).empty())
        return Fail(error, EACCES);
    std::string target = m_path.str();
    if (const int reason = FollowLinks(target))
        return Fail(error, reason);
    m_target = CString(target);
    // The chain ends at a file that is no link: one stat says what it is.
    struct stat info {};
    m_replaces = ::stat(target.c_str(), &info) == 0;
    if (!m_replaces)
        return OpenBeside(error);
    if (S_ISDIR(info.st_mode))
        return Fail(error, EISDIR);
    if (!S_ISREG(info.st_mode))
        return OpenDirect(error);
    m_replaced.m_mode = static_cast<unsigned>(info.st_mode & 07777);
    m_replaced.m_owner = static_cast<unsigned>(info.st_uid);
    m_replaced.m_group = static_cast<unsigned>(info.st_gid);
    // A file that could not be written in place is not replaced either.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0)
        return Fail(error, errno);
    ::close(probe);
    if (StickyFolderRefuses(target, m_replaced))
        return Fail(error, EPERM);
    return OpenBeside(error);
}

BOOL CReplacementFile::OpenDirect(CFileException* error)
{
    m_writeSignals.emplace();
    m_direct =
        m_file.Open(m_target.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::typeText, error) != FALSE;
    if (!m_direct)
        m_writeSignals.reset();
    return m_direct ? TRUE : FALSE;
}

// The new version is a file of its own: made here and now, never one that
// stood there before or a link someone put in its place.
BOOL CReplacementFile::OpenBeside(CFileException* error)
{
    // Shared by every replacement of the process, whichever thread makes it.
    static std::atomic<unsigned> attempts{0};
    m_writeSignals.emplace();
    for (int tries = 0; tries < 100; ++tries) {
        m_temporary = TemporaryBeside(m_target, ++attempts);
        CFileException failure;
        if (m_file.Open(m_temporary.GetString(), CFile::modeCreateNew | CFile::modeWrite | CFile::typeText, &failure)) {
            m_pending = true;
            return TRUE;
        }
        if (failure.m_lOsError != EEXIST) {
            m_writeSignals.reset();
            if (error)
                *error = failure;
            return FALSE;
        }
    }
    m_writeSignals.reset();
    return Fail(error, EEXIST);
}

void CReplacementFile::Write(const void* data, std::size_t size)
{
    // The disk works on each megabyte while the rest is made: at 4 MiB a
    // large script waited on most of its bytes at the sync, and below a
    // megabyte the requests split the disk's work with little to gain.
    constexpr std::size_t kWriteBackBytes = 1024 * 1024;
    m_file.Write(data, size);
    m_unflushed += size;
    if (m_unflushed >= kWriteBackBytes) {
        m_file.StartWriteBack();
        m_unflushed = 0;
    }
}

void CReplacementFile::WriteString(LPCTSTR text) { m_file.WriteString(text); }

void CReplacementFile::CloseStream()
{
    struct EndGuard {
        std::optional<CWriteSignalGuard>& guard;
        ~EndGuard() { guard.reset(); }
    } end{m_writeSignals};
    m_file.Close();
}

void CReplacementFile::Commit()
{
    CloseStream();
    if (m_direct) {
        m_inPlace = true;
        return;
    }
    if (m_replaces)
        CFile::SetStatus(m_temporary.GetString(), m_replaced);
    CFile::Rename(m_temporary.GetString(), m_target.GetString());
    m_pending = false;
    m_inPlace = true;
    CFile::SyncFolder(FolderOf(m_target.str()).c_str());
}

void CReplacementFile::Discard()
{
    // Closing may write what was still held, and be refused as the writes were.
    m_file.Abort();
    m_writeSignals.reset();
    if (!m_pending)
        return;
    m_pending = false;
    // Nothing more can be done if it fails; the target is untouched.
    ::unlink(m_temporary.GetString());
}
