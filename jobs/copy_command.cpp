// CopyFilesUsingCommand: the command's words (split by the Tcl list rules
// when the script was read) with %s replaced by the datafile's path inside
// each word, run directly with no shell between, so no word is ever read
// as shell syntax. Standard input is closed, its output goes to the log,
// the job system's variables are kept out of its environment, it is handed
// no other descriptor, and it gets a time limit per file. It runs in a
// process group of its own, which is stopped as a whole on a time-out or
// cancel and when the command ends. The copy itself is the command's
// business; the runner checks the exit status and that the source did not
// change.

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

#include "jobs/copy_procedure.h"
#include "jobs/file_stream.h"
#include "jobs/sha256.h"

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

class CommandCopy : public CopyProcedureRun {
public:
    CommandCopy(std::vector<std::string> words, std::string manifestPath, int timeoutSeconds, CopyContext context)
        : m_words(std::move(words)), m_manifestPath(std::move(manifestPath)), m_timeout(timeoutSeconds),
          m_context(context)
    {
    }

    std::string Destination() const override { return "the command " + m_words.front(); }

    void Begin() override {}

    PendingFile Copy(const PlannedFile& file) override
    {
        // The file as the command finds it, which may have grown since the plan.
        std::uint64_t bytes = 0;
        const std::string before = Sha256OfFile(file.path, &bytes);
        const int status = Run(file.path);
        if (status != 0 && m_context.cancel.load())
            throw JobCancelled("The run was cancelled while the command ran on '" + file.path + "'.");
        if (status != 0)
            throw JobError("The command " + m_words.front() + " failed on '" + file.path + "' with exit status " +
                           std::to_string(status) + "; its output is in the log.");
        m_context.progress.OnBytes(bytes);
        ManifestEntry entry{.tablespace = file.tablespace,
                            .source = file.path,
                            .stored = "",
                            .size = bytes,
                            .sha256 = before,
                            .time = UtcTime(),
                            .exitStatus = status};
        CheckSourceUnchanged(file.path, before);
        std::promise<ManifestEntry> done;
        done.set_value(entry);
        return done.get_future();
    }

    std::string Complete(const Manifest& manifest) override
    {
        WriteNewFile(m_manifestPath, RenderManifest(manifest));
        return m_manifestPath;
    }

    std::string Abandon(const Manifest& verified) override
    {
        WritePartialManifest(m_manifestPath + ".partial", verified, m_context.log);
        return m_manifestPath + ".partial";
    }

private:
    // Runs the command on one file; its exit status, or 128 + the signal that ended it.
    int Run(const std::string& path)
    {
        std::vector<std::string> argv;
        for (const std::string& word : m_words)
            argv.push_back(CommandWordFor(word, path));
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
            throw JobError::FromErrno("The command " + m_words.front() + " could not be started for '" + path + "'",
                                      spawned);
        m_context.log.Line("command started for " + path + " (process " + std::to_string(child) + ")");
        return Collect(child, reading.Get(), path);
    }

    int Collect(pid_t child, int output, const std::string& path)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_timeout);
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
                    m_context.log.Line("command output: " + pending.substr(0, end));
            } else {
                usleep(20000);
            }
            // Seen ended but not yet reaped: until it is, its process group's
            // number cannot be given to another group.
            siginfo_t ended{};
            if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                ended.si_pid == child) {
                if (!pending.empty())
                    m_context.log.Line("command output: " + pending);
                // Whatever the command left running in its group goes with it.
                kill(-child, SIGKILL);
                int status = 0;
                while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                if (!stopped.empty())
                    throw JobCancelled(stopped);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (stopped.empty() && (m_context.cancel.load() || Clock::now() > deadline)) {
                stopped = m_context.cancel.load()
                              ? "The run was cancelled while the command ran on '" + path + "'; the command was stopped."
                              : "The command " + m_words.front() + " did not finish on '" + path + "' within " +
                                    std::to_string(m_timeout) + " seconds; it was stopped.";
                kill(-child, SIGTERM);
                killAt = Clock::now() + std::chrono::seconds(5);
            } else if (!stopped.empty() && Clock::now() > killAt) {
                kill(-child, SIGKILL);
            }
        }
    }

    std::vector<std::string> m_words;
    std::string m_manifestPath;
    int m_timeout;
    CopyContext m_context;
};

} // namespace

std::string CommandWordFor(const std::string& word, const std::string& path)
{
    std::string result;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word.compare(i, 2, "%s") == 0) {
            result += path;
            ++i;
        } else {
            result += word[i];
        }
    }
    return result;
}

std::unique_ptr<CopyProcedureRun> MakeCommandCopy(const std::vector<std::string>& words,
                                                  const std::string& manifestPath, int timeoutSeconds,
                                                  CopyContext context)
{
    return std::make_unique<CommandCopy>(words, manifestPath, timeoutSeconds, context);
}
