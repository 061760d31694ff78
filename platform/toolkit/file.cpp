/*
 * Wraps POSIX and stdio file calls so that failures surface in one of two ways. Status queries,
 * whole-file reads and opening answer with a value the caller tests, while renaming, removing,
 * syncing and writing throw a CFileException built from errno. A CStdioFile owns one stream from a
 * successful Open until Close or Abort. Its writes pass through the stdio buffer, so a refused
 * write may show only at a later call, and only Close both syncs the data and reports what went
 * wrong.
 */
#include "toolkit/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CFileException::CFileException(int cause, long osError, const CString& fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

CFileException::~CFileException() = default;

int CFileException::OsErrorToException(long osError)
{
    // Several system errors share one cause, so EFBIG (a size limit) reads as diskFull just like
    // ENOSPC; the exact number survives in m_lOsError.
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return diskFull;
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    std::string text = "The file ";
    text += m_strFileName.IsEmpty() ? std::string("(unnamed)") : m_strFileName.str();
    text += " could not be used";
    // A zero error number adds no reason. With ENOENT and the name a.txt the text ends in ": No
    // such file or directory."
    if (m_lOsError)
        text += std::string(": ") + std::strerror(static_cast<int>(m_lOsError));
    return CString(text + ".");
}

namespace {

[[noreturn]] void Throw(long osError, const CString& path)
{
    throw CFileException(CFileException::OsErrorToException(osError), osError, path);
}

} // namespace

void AfxIgnoreWriteSignals()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::string> AfxReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal arrived before any byte was read, so nothing is lost by trying again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // close may overwrite errno, which the caller reads to learn why the result is empty.
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // An empty file gives an empty string here, which differs from the nullopt of a failure.
    return bytes;
}

CFile::~CFile() = default;

BOOL CFile::GetStatus(LPCTSTR path, CFileStatus& status)
{
    struct stat info {};
    // stat follows links, so a link whose target is gone counts as not existing. On FALSE the
    // caller's status is untouched.
    if (!path || !*path || ::stat(path, &info) != 0)
        return FALSE;
    status = CFileStatus{};
    status.m_mtime = info.st_mtime;
    status.m_atime = info.st_atime;
    status.m_size = static_cast<long long>(info.st_size);
    // The mask drops the file type bits: 0100644 becomes 0644.
    status.m_mode = static_cast<unsigned>(info.st_mode & 07777);
    status.m_owner = static_cast<unsigned>(info.st_uid);
    status.m_group = static_cast<unsigned>(info.st_gid);
    if (S_ISDIR(info.st_mode))
        status.m_attribute |= directory;
    else if (!S_ISREG(info.st_mode))
        status.m_attribute |= system;
    // Asks whether this process may write, not what the mode bits say, so a read-only file system
    // also sets the flag.
    if (::access(path, W_OK) != 0)
        status.m_attribute |= readOnly;
    char resolved[PATH_MAX];
    status.m_szFullName = ::realpath(path, resolved) ? CString(resolved) : CString(path);
    return TRUE;
}

void CFile::SetStatus(LPCTSTR path, const CFileStatus& status)
{
    // Only a privileged user may give a file away; anyone else keeps it.
    if (::chown(path, static_cast<uid_t>(status.m_owner), static_cast<gid_t>(status.m_group)) != 0 && errno != EPERM)
        Throw(errno, path);
    // Must follow chown, which can clear the set-user-ID and set-group-ID bits that this call puts
    // back.
    if (::chmod(path, static_cast<mode_t>(status.m_mode & 07777)) != 0)
        Throw(errno, path);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName)
{
    if (::rename(oldName, newName) != 0)
        Throw(errno, oldName);
}

void CFile::Remove(LPCTSTR path)
{
    if (::unlink(path) != 0)
        Throw(errno, path);
}

void CFile::SyncFolder(LPCTSTR path)
{
    // O_DIRECTORY makes a path that is not a folder fail with ENOTDIR.
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        Throw(errno, path);
    // Some file systems cannot sync a folder (EINVAL): there is nothing to commit.
    const int failure = ::fsync(folder) != 0 && errno != EINVAL ? errno : 0;
    ::close(folder);
    if (failure)
        Throw(failure, path);
}

CStdioFile::~CStdioFile() { Abort(); }

BOOL CStdioFile::Open(LPCTSTR path, unsigned flags, CFileException* error)
{
    // An earlier stream is given up first, even if the new open then fails.
    Abort();
    int access = O_RDONLY;
    const char* mode = "rb";
    if (flags & modeReadWrite) {
        access = O_RDWR;
        mode = "r+b";
    } else if (flags & modeWrite) {
        access = O_WRONLY;
        // fdopen does not truncate for "wb"; only O_TRUNC below empties a file. Without
        // modeCreate, writing starts over the existing contents.
        mode = "wb";
    }
    // Not waiting for a reader: a pipe without one fails to open (ENXIO).
    int openFlags = access | O_CLOEXEC | O_NONBLOCK;
    if (flags & modeCreateNew) {
        openFlags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    } else if (flags & modeCreate) {
        openFlags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            openFlags |= O_TRUNC;
    }
    const int fd = path && *path ? ::open(path, openFlags, 0666) : -1;
    // Taken before fcntl can change errno; used only when no descriptor was obtained.
    const long openError = path && *path ? errno : ENOENT;
    // Non-blocking mode served the open alone; left on, a full pipe would refuse writes with
    // EAGAIN instead of waiting.
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    if (!stream) {
        const long osError = fd >= 0 ? errno : openError;
        // A failed fdopen leaves the descriptor with this function; after success, fclose closes
        // it.
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = CFileException(CFileException::OsErrorToException(osError), osError, path);
        return FALSE;
    }
    m_stream = stream;
    m_text = (flags & typeText) != 0;
    m_path = path;
    return TRUE;
}

// stdio can fail without setting errno. Callers zero it first, so a zero here means no reason was
// given, and EIO stands in.
void CStdioFile::Fail(long osError) const { Throw(osError ? osError : EIO, m_path); }

void CStdioFile::WriteString(LPCTSTR text)
{
    if (!m_stream)
        Fail(EBADF);
    const std::string_view rest(text ? text : "");
    size_t start = 0;
    while (start < rest.size()) {
        // In text mode "a\n\nb" goes out as "a", CR LF, an empty piece that is skipped, CR LF,
        // "b". In binary mode the first piece is the whole text.
        const size_t end = m_text ? rest.find('\n', start) : std::string_view::npos;
        const std::string_view piece = rest.substr(start, end == std::string_view::npos ? end : end - start);
        errno = 0;
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), m_stream) != piece.size())
            Fail(errno);
        if (end == std::string_view::npos)
            break;
        if (std::fwrite("\r\n", 1, 2, m_stream) != 2)
            Fail(errno);
        start = end + 1;
    }
}

void CStdioFile::Write(const void* data, size_t size)
{
    if (!m_stream)
        Fail(EBADF);
    errno = 0;
    // A zero size never reaches fwrite, so data may then be null.
    if (size && std::fwrite(data, 1, size, m_stream) != size)
        Fail(errno);
}

void CStdioFile::StartWriteBack()
{
    if (!m_stream)
        Fail(EBADF);
    errno = 0;
    // The range sync sees only what the system already holds, so the stdio buffer must be emptied
    // first.
    if (std::fflush(m_stream) != 0)
        Fail(errno);
    // Only a hint: a pipe or device refuses it, and Close syncs anyway.
    (void)::sync_file_range(::fileno(m_stream), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void CStdioFile::Close()
{
    if (!m_stream)
        return;
    std::FILE* stream = m_stream;
    // Cleared before anything can fail, so that after a throw the object counts as closed and the
    // destructor does not close the stream twice.
    m_stream = nullptr;
    errno = 0;
    long failure = 0;
    if (std::fflush(stream) != 0)
        failure = errno ? errno : EIO;
    // A stream on a device that cannot be synchronised (EINVAL) has nothing to commit.
    if (!failure && ::fsync(::fileno(stream)) != 0 && errno != EINVAL)
        failure = errno;
    // The stream is closed even after an earlier failure, but the first error is the one kept and
    // thrown.
    if (std::fclose(stream) != 0 && !failure)
        failure = errno ? errno : EIO;
    if (failure)
        Fail(failure);
}

void CStdioFile::Abort()
{
    if (!m_stream)
        return;
    // fclose still flushes the buffer, so Abort may write pending data; it neither syncs nor
    // removes the file.
    std::fclose(m_stream);
    m_stream = nullptr;
}
