#include "console/scenario/scratchfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Deeper folders than this are left: each level holds a buffer on the stack.
constexpr int kDeepestFolder = 200;

bool IsDotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// Removes everything in the folder open as dir. Only system calls: it runs
// in a child forked from a program with threads, where nothing else is safe.
// A pass that removed something is followed by another from the start, as
// the folder's reading position is not kept across removals.
void EmptyFolder(int dir, int depth)
{
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(dir, 0, SEEK_SET);
        alignas(dirent64) char buffer[2048];
        for (long got; (got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name))
                    continue;
                if (::unlinkat(dir, entry->d_name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth >= kDeepestFolder)
                    continue;
                const int below = ::openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (below < 0)
                    continue;
                EmptyFolder(below, depth + 1);
                ::close(below);
                removed = ::unlinkat(dir, entry->d_name, AT_REMOVEDIR) == 0 || removed;
            }
        }
    }
}

[[noreturn]] void Watch(int fromPlayer, const char* folder)
{
    // A Ctrl-C at the terminal reaches the whole process group: the watcher
    // outlives it to clean up after the player it ends.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
        ::sigaction(signal, &ignore, nullptr);
    // Nothing the player has open is held on to: a reader of its output
    // sees the end when the player ends.
    const unsigned keep = static_cast<unsigned>(fromPlayer);
    const bool closed = (keep == 0 || ::syscall(SYS_close_range, 0u, keep - 1, 0u) == 0) &&
                        ::syscall(SYS_close_range, keep + 1, ~0u, 0u) == 0;
    for (int fd = 0; !closed && fd < 4096; ++fd) {
        if (fd != fromPlayer)
            ::close(fd);
    }
    char done = 0;
    ssize_t got;
    do {
        got = ::recv(fromPlayer, &done, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            EmptyFolder(dir, 0);
            ::close(dir);
            ::rmdir(folder);
        }
    }
    ::_exit(0);
}

} // namespace

ScratchFolder::ScratchFolder()
{
    std::error_code missing;
    const fs::path temporary = fs::temp_directory_path(missing);
    if (missing) {
        const char* named = std::getenv("TMPDIR");
        throw std::runtime_error("No scratch folder can be made: the temporary folder " +
                                 (named ? "TMPDIR=" + std::string(named) : std::string("/tmp")) + " is not there (" +
                                 missing.message() + "). Set TMPDIR to a writable folder.");
    }
    std::string pattern = (temporary / "sorv-play-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("No scratch folder can be made in " + temporary.string() + ": " +
                                 std::strerror(errno) + ". Set TMPDIR to a writable folder.");
    m_path = pattern;
    int ends[2];
    // A socket rather than a pipe, so that telling a watcher that is gone raises no SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        const int error = errno;
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
        throw std::runtime_error(std::string("The scratch folder's watcher cannot start: ") + std::strerror(error) +
                                 ".");
    }
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        ::close(ends[0]);
        Watch(ends[1], m_path.c_str());
    }
    const int error = errno;
    ::close(ends[1]);
    if (watcher < 0) {
        ::close(ends[0]);
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
        throw std::runtime_error(std::string("The scratch folder's watcher cannot start: ") + std::strerror(error) +
                                 ". Try again once fewer programs run.");
    }
    m_watcherPipe = ends[0];
    m_watcher = watcher;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
    const char done = 'd';
    ::send(m_watcherPipe, &done, 1, MSG_NOSIGNAL);
    ::close(m_watcherPipe);
    while (::waitpid(m_watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
}
