/*
 * Runs another program with its input from /dev/null and its output and errors sent to descriptors
 * the caller chooses. A caller typically opens a ChildPipe, passes its writing end to StartChild,
 * closes its own copy with CloseWriting so that reading can reach the end, and then collects the
 * status with WaitForChild.
 */
#include "console/remote/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// The pointers lead into the given strings, which must stay alive and unchanged while the array is
// used. The closing null is what ends argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildPipe::~ChildPipe()
{
    for (const int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool ChildPipe::Open() { return ::pipe2(m_fds, O_CLOEXEC) == 0; }

void ChildPipe::CloseWriting()
{
    if (m_fds[1] >= 0)
        ::close(m_fds[1]);
    // Marked closed so that the destructor does not close a number since given to another file.
    m_fds[1] = -1;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable) {
        const std::string text = *variable;
        // Whole names are compared, so dropping PATH keeps PATHX.
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& unwanted : names)
            dropped = dropped || name == unwanted;
        if (!dropped)
            variables.push_back(text);
    }
    return variables;
}

pid_t StartChild(const ChildStart& start, int* failure)
{
    // Copied because the spawn call wants writable char pointers and start is const. There must be
    // at least one argument, the program itself.
    std::vector<std::string> arguments = start.arguments;
    std::vector<std::string> environment = start.environment;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (start.output != 1)
        posix_spawn_file_actions_adddup2(&actions, start.output, 1);
    if (start.error != 2)
        posix_spawn_file_actions_adddup2(&actions, start.error, 2);
    // The console's own descriptors are closed on exec; one it was handed,
    // or one a library opened without the flag, is none of the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so these are put back to their default action for
    // the child.
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (start.ownGroup) {
        // Group 0 makes the child the leader of a new group numbered by its own pid, so a signal
        // to the console's group passes it by.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        *failure = spawned;
        return -1;
    }
    return child;
}

// An interrupted wait is taken up again; other failures give -1. Exit code 3 returns 3, and death
// by signal 9 returns 137, as a shell reports it.
int WaitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
