#include "jobs/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable) {
        if (std::strncmp(*variable, "QVS_", 4) != 0)
            variables.emplace_back(*variable);
    }
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int Collect(pid_t child, int output, const std::string& program, const std::string& path, int timeoutSeconds,
            CopyContext& context)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string pending;
    bool open = true;
    std::string stopped;
    Clock::time_point killAt{};
    for (;;) {
        if (open) {
            pollfd wait{.fd = output, .events = POLLIN, .revents = 0};
            if (poll(&wait, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t got = read(output, buffer, sizeof buffer);
                if (got > 0)
                    pending.append(buffer, static_cast<size_t>(got));
                else if (got == 0 || errno != EINTR)
                    open = false;
            }
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                context.log.Line("command output: " + pending.substr(0, end));
        } else {
            usleep(20000);
        }
        // Seen ended but not yet reaped: until it is, its process group's
        // number cannot be given to another group.
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            if (!pending.empty())
                context.log.Line("command output: " + pending);
            // Whatever the command left running in its group goes with it.
            kill(-child, SIGKILL);
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (!stopped.empty())
                throw JobCancelled(stopped);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (stopped.empty() && (context.cancel.load() || Clock::now() > deadline)) {
            stopped = context.cancel.load()
                          ? "The run was cancelled while the command ran on '" + path + "'; the command was stopped."
                          : "The command " + program + " did not finish on '" + path + "' within " +
                                std::to_string(timeoutSeconds) + " seconds; it was stopped.";
            kill(-child, SIGTERM);
            killAt = Clock::now() + std::chrono::seconds(5);
        } else if (!stopped.empty() && Clock::now() > killAt) {
            kill(-child, SIGKILL);
        }
    }
}

} // namespace

int RunCommandWords(const std::vector<std::string>& words, const std::string& path, int timeoutSeconds,
                    CopyContext& context)
{
    std::vector<std::string> argv = words;
    std::vector<std::string> environment = ChildEnvironment();
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        throw JobError::FromErrno("No pipe could be made for the command's output");
    FileDescriptor reading(output[0]);
    FileDescriptor writing(output[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, writing.Get(), 2);
    // These three and nothing else: every descriptor the console opens is
    // closed on exec, but one it was handed by whatever started it, or one
    // a library opened without the flag, is no business of the command's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own, so that stopping it stops whatever it started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    const int spawned = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    writing.Reset();
    if (spawned != 0)
        throw JobError::FromErrno("The command " + words.front() + " could not be started for '" + path + "'", spawned);
    context.log.Line("command started for " + path + " (process " + std::to_string(child) + ")");
    return Collect(child, reading.Get(), words.front(), path, timeoutSeconds, context);
}
