/*
 * Runs other programs through posix_spawnp and follows them to their end. StartChild sets up
 * descriptors, signals and process group; WaitForChild then polls the output, asks whether to
 * stop, and reaps the child. WaitForChild signals the group numbered after the child, so it must
 * only be given a child started with ownGroup true. RunTool joins the two, with files in memory in
 * place of pipes, and turns a time-out into text in its result.
 */
#include "jobs/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "jobs/file_stream.h"
#include "jobs/joberror.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Builds the null-terminated array that exec expects. The pointers lead into texts, which must
// outlive them and not be changed meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The check for a regular file is needed because access with X_OK also succeeds on a folder that
// may be searched.
bool IsProgram(const std::string& path)
{
    struct stat status {};
    return access(path.c_str(), X_OK) == 0 && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A file in memory only, for a tool's input or what it writes: no pipe
// to keep reading while it runs, and nothing left on a disk.
FileDescriptor MemoryFile(const char* name)
{
    FileDescriptor file(memfd_create(name, MFD_CLOEXEC));
    if (!file)
        throw JobError::FromErrno("No file in memory could be made for a tool");
    return file;
}

// The child writes through a duplicate of this descriptor and so moves the same file offset;
// without the rewind, reading would begin where its output ended. A read error gives back what was
// read so far.
std::string ReadBack(int fd)
{
    std::string text;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable) {
        if (std::strncmp(*variable, "QVS_", 4) != 0)
            variables.emplace_back(*variable);
    }
    return variables;
}

std::vector<std::string> WithVariables(std::vector<std::string> environment, const std::vector<std::string>& extra)
{
    for (const std::string& variable : extra) {
        // The '=' stays part of the name, so "PATH=/bin" replaces "PATH=..." but leaves
        // "PATHEXT=..." alone. When extra holds a name twice, the later one wins.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(environment, [&](const std::string& held) { return held.starts_with(name); });
        environment.push_back(variable);
    }
    return environment;
}

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const ChildStreams& streams, const std::string& what, bool ownGroup)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The index is the child's descriptor number: 0, 1, 2. Output and error may be the same
    // descriptor, as CommandCopy passes them.
    const int wanted[] = {streams.input, streams.output, streams.error};
    for (int target = 0; target < 3; ++target) {
        if (wanted[target] < 0)
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, wanted[target], target);
    }
    // These three and nothing else: every descriptor the console opens is
    // closed on exec, but one it was handed by whatever started it, or one
    // a library opened without the flag, is no business of the child's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A blocked mask and ignored signals both survive exec, so an empty mask and default actions
    // are set explicitly; otherwise a child could be deaf to the SIGTERM that is meant to stop it.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // 0 makes the child's own process number its group number, which is what kill(-child, ...)
        // relies on.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    // The attributes set above take effect only through their flags.
    posix_spawnattr_setflags(&attributes, flags);
    pid_t child = 0;
    // posix_spawnp wants pointers to non-const characters, so the words are copied; the copies
    // live until the call is over.
    std::vector<std::string> words = argv;
    std::vector<std::string> variables = environment;
    std::vector<char*> args = Pointers(words);
    std::vector<char*> env = Pointers(variables);
    const int spawned = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number instead of setting errno, so it is handed on
    // explicitly.
    if (spawned != 0)
        throw JobError::FromErrno(what, spawned);
    return child;
}

// Each pass reads at most one chunk, looks whether the child has ended, and only then asks stop,
// so a child already seen to have ended is not reported as stopped.
ChildEnd WaitForChild(pid_t child, int output, const std::function<void(const std::string&)>& onLine,
                      const std::function<std::string()>& stop)
{
    std::string pending;
    bool open = output >= 0;
    ChildEnd end;
    Clock::time_point killAt{};
    for (;;) {
        if (open) {
            pollfd wait{.fd = output, .events = POLLIN, .revents = 0};
            // The wait of at most 100 ms keeps a silent child from delaying the checks below. A
            // hang-up also wakes poll, and read then returns 0.
            if (poll(&wait, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t got = read(output, buffer, sizeof buffer);
                if (got > 0)
                    pending.append(buffer, static_cast<size_t>(got));
                else if (got == 0 || errno != EINTR)
                    open = false;
            }
            // Hands on complete lines only: of "ab\ncd", "ab" goes out and "cd" waits for the
            // rest.
            for (size_t at; (at = pending.find('\n')) != std::string::npos; pending.erase(0, at + 1))
                onLine(pending.substr(0, at));
        } else {
            // With no output to wait on, this pause keeps the loop from spinning.
            usleep(20000);
        }
        // Seen ended but not yet reaped: until it is, its process group's
        // number cannot be given to another group.
        siginfo_t ended{};
        // With WNOHANG, waitid also returns 0 when nothing has ended; the zeroed si_pid tells the
        // two apart.
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            // A last line without a newline is still handed on.
            if (!pending.empty())
                onLine(pending);
            // Whatever the child left running in its group goes with it.
            kill(-child, SIGKILL);
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            // A child ended by SIGKILL, signal 9, gives 137.
            end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return end;
        }
        // Once there is a reason, stop is not asked again, so the first reason is the one
        // reported.
        if (end.stopped.empty()) {
            end.stopped = stop();
            if (!end.stopped.empty()) {
                kill(-child, SIGTERM);
                killAt = Clock::now() + std::chrono::seconds(5);
            }
        } else if (Clock::now() > killAt) {
            // Sent again on each pass until the child is seen to have ended.
            kill(-child, SIGKILL);
        }
    }
}

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return "";
    if (name.find('/') != std::string::npos)
        return IsProgram(name) ? name : "";
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    // Walks PATH in order, and the first match wins. An empty entry means the current folder:
    // "/a::/b" tries "/a", "." and "/b".
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (const std::string candidate = folder + "/" + name; IsProgram(candidate))
            return candidate;
        start = end + 1;
    }
    return "";
}

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds,
                const std::vector<std::string>& extra)
{
    const FileDescriptor given = MemoryFile("sorv-tool-input");
    WriteAll(given.Get(), input.data(), input.size(), "The input of " + argv.front() + " could not be made");
    // The child shares this offset too; left at the end, it would find its input empty.
    lseek(given.Get(), 0, SEEK_SET);
    const FileDescriptor output = MemoryFile("sorv-tool-output");
    const FileDescriptor error = MemoryFile("sorv-tool-error");
    const pid_t child = StartChild(argv, WithVariables(ChildEnvironment(), extra),
                                   {.input = given.Get(), .output = output.Get(), .error = error.Get()},
                                   argv.front() + " could not be started");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    // Output goes to files in memory, so no lines are read here and a tool that writes much cannot
    // block on a full pipe.
    const ChildEnd end = WaitForChild(
        child, -1, [](const std::string&) {},
        [&]() -> std::string {
            return Clock::now() > deadline ? argv.front() + " did not finish within " + std::to_string(timeoutSeconds) +
                                                 " seconds; it was stopped."
                                           : "";
        });
    ToolRun run{end.status, ReadBack(output.Get()), ReadBack(error.Get())};
    // The reason is added after the tool's own error text, on a line of its own.
    if (!end.stopped.empty())
        run.error += (run.error.empty() || run.error.ends_with('\n') ? "" : "\n") + end.stopped;
    return run;
}
