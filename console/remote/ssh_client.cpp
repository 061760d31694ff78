#include "console/remote/ssh_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/remote/child.h"
#include "console/remote/ssh_failure.h"

namespace {

using Clock = std::chrono::steady_clock;

// The signal that asks every ssh to stop; a handler may only store to it.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RequestStop(int signal) { g_stopSignal.store(signal); }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A master connection stays this long after its last command.
constexpr const char* kSharedSeconds = "60";
// ssh adds ".%C" of 40 characters, then a temporary suffix of 17, to the
// folder; a socket's path holds at most 107.
constexpr size_t kLongestControlFolder = 48;

// A folder that exists, is this user's and no one else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 077) == 0;
}

std::string ControlFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/' || !IsPrivateFolder(runtime))
        return {};
    const std::string folder = std::string(runtime) + "/sorv/ssh";
    if (folder.size() > kLongestControlFolder)
        return {};
    ::mkdir((std::string(runtime) + "/sorv").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(std::string(runtime) + "/sorv") && IsPrivateFolder(folder) ? folder : std::string();
}

// Everything but the destination and the command.
std::vector<std::string> CommonArguments(const SshSettings& settings)
{
    std::vector<std::string> words = {
        "ssh",
        "-T", // no terminal: a restricted key refuses one, and nothing here is typed
        "-a", // nor the user's agent or display on the host
        "-x",
        "-o",
        "BatchMode=yes", // no question ssh could ask: there is nobody to answer
        "-o",
        "StrictHostKeyChecking=yes", // a host key unknown or changed is never accepted on the way
        "-o",
        "ConnectTimeout=" + std::to_string(settings.connectSeconds),
        "-o",
        "ServerAliveInterval=" + std::to_string(settings.aliveSeconds),
        "-o",
        "ServerAliveCountMax=" + std::to_string(settings.aliveCount),
        "-o",
        "ClearAllForwardings=yes",
    };
    return words;
}

// The user and port, then the destination after "--", which ends ssh's
// options so that nothing of the registry's is read as one.
void AddDestination(std::vector<std::string>& words, const RemoteInstance& target)
{
    if (!target.user.empty())
        words.insert(words.end(), {"-l", target.user});
    if (!target.port.empty())
        words.insert(words.end(), {"-p", target.port});
    words.insert(words.end(), {"--", target.host});
}

std::string ReadSome(int fd, bool& open)
{
    char buffer[8192];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        return std::string(buffer, static_cast<size_t>(got));
    if (got == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
    return {};
}

// Once ssh has ended, what it wrote is in the pipes; a process it left
// behind may still hold them open, so this reads without waiting.
void Drain(int fd, bool& open, std::string& into)
{
    if (!open)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (open) {
        const std::string got = ReadSome(fd, open);
        if (got.empty())
            break;
        into += got;
    }
}

// The key files ssh would offer target, of those that exist: "ssh -G"
// prints the configuration it would use, reading nothing from the network.
std::vector<std::string> OfferedKeys(const RemoteInstance& target, const SshSettings& settings)
{
    std::vector<std::string> words = CommonArguments(settings);
    words.push_back("-G");
    AddDestination(words, target);
    const SshRun shown = RunSsh(words, 5);
    const char* home = std::getenv("HOME");
    std::vector<std::string> keys;
    for (const std::string& line : SshOutputLines(shown.output)) {
        if (line.rfind("identityfile ", 0) != 0)
            continue;
        std::string path = line.substr(std::strlen("identityfile "));
        if (path.rfind("~/", 0) == 0 && home)
            path = home + path.substr(1);
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && std::find(keys.begin(), keys.end(), path) == keys.end())
            keys.push_back(path);
    }
    return keys;
}

} // namespace

struct SshStopOnSignals::Saved {
    struct sigaction previous[std::size(kStopSignals)];
};

SshStopOnSignals::SshStopOnSignals() : m_saved(new Saved{})
{
    g_stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &m_saved->previous[i]);
}

SshStopOnSignals::~SshStopOnSignals()
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &m_saved->previous[i], nullptr);
    delete m_saved;
}

SshSettings DefaultSshSettings()
{
    SshSettings settings;
    if (const char* text = std::getenv("SORV_REMOTE_TIMEOUT"); text && *text) {
        char* end = nullptr;
        const long seconds = std::strtol(text, &end, 10);
        if (*end == '\0' && seconds >= 1 && seconds <= 3600)
            settings.deadlineSeconds = static_cast<int>(seconds);
    }
    settings.connectSeconds = std::min(settings.connectSeconds, settings.deadlineSeconds);
    settings.controlFolder = ControlFolder();
    return settings;
}

std::vector<std::string> SshArguments(const RemoteInstance& target, const SshSettings& settings,
                                      const std::vector<std::string>& remoteWords)
{
    std::vector<std::string> words = CommonArguments(settings);
    if (target.share && !settings.controlFolder.empty()) {
        // One connection for this host's next commands too: 14 ms a
        // command instead of a new connection's quarter of a second.
        words.insert(words.end(), {"-o", "ControlMaster=auto", "-o", "ControlPath=" + settings.controlFolder + "/%C",
                                   "-o", std::string("ControlPersist=") + kSharedSeconds});
    }
    AddDestination(words, target);
    words.insert(words.end(), remoteWords.begin(), remoteWords.end());
    return words;
}

SshRun RunSsh(const std::vector<std::string>& arguments, int deadlineSeconds)
{
    SshRun run;
    const Clock::time_point begun = Clock::now();
    if (const int signal = g_stopSignal.load()) {
        run.stopped = true;
        run.signal = signal;
        return run;
    }
    ChildPipe outputPipe;
    ChildPipe errorPipe;
    if (!outputPipe.Open() || !errorPipe.Open()) {
        run.startError = std::string("no pipe could be made: ") + std::strerror(errno);
        return run;
    }
    int failure = 0;
    const pid_t child = StartChild(ChildStart{.arguments = arguments,
                                              .environment = EnvironmentWithout({"SSH_ORIGINAL_COMMAND"}),
                                              .output = outputPipe.Writing(),
                                              .error = errorPipe.Writing(),
                                              .ownGroup = true},
                                   &failure);
    outputPipe.CloseWriting();
    errorPipe.CloseWriting();
    if (child < 0) {
        run.startError = arguments.front() + ": " + std::strerror(failure);
        return run;
    }

    const Clock::time_point deadline = begun + std::chrono::seconds(deadlineSeconds);
    Clock::time_point killAt{};
    bool outputOpen = true;
    bool errorOpen = true;
    // Readable once ssh has ended, so the end is seen at once rather than at
    // the next look; closed on exec by its nature.
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    for (;;) {
        pollfd waits[3] = {{.fd = outputOpen ? outputPipe.Reading() : -1, .events = POLLIN, .revents = 0},
                           {.fd = errorOpen ? errorPipe.Reading() : -1, .events = POLLIN, .revents = 0},
                           {.fd = ending, .events = POLLIN, .revents = 0}};
        if (::poll(waits, 3, ending >= 0 ? 250 : 20) > 0) {
            if (waits[0].revents)
                run.output += ReadSome(outputPipe.Reading(), outputOpen);
            if (waits[1].revents)
                run.errorOutput += ReadSome(errorPipe.Reading(), errorOpen);
        }
        // Seen ended but not yet reaped: until it is, its group's number
        // cannot be given to another group, so killing the group is safe.
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            Drain(outputPipe.Reading(), outputOpen, run.output);
            Drain(errorPipe.Reading(), errorOpen, run.errorOutput);
            // A proxy command it started goes with it; a shared master
            // connection has left the group by then.
            ::kill(-child, SIGKILL);
            const int status = WaitForChild(child);
            run.status = run.stopped ? -1 : status;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (!run.stopped && (now > deadline || g_stopSignal.load() != 0)) {
            run.stopped = true;
            run.signal = g_stopSignal.load();
            ::kill(-child, SIGTERM);
            killAt = now + std::chrono::seconds(2);
        } else if (run.stopped && now > killAt) {
            ::kill(-child, SIGKILL);
        }
    }
    if (ending >= 0)
        ::close(ending);
    run.seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    return run;
}

RemoteOutcome RunRemoteConsole(const RemoteInstance& target, const SshSettings& settings,
                               const std::vector<std::string>& consoleWords)
{
    std::vector<std::string> remoteWords = {"sorvcon"};
    remoteWords.insert(remoteWords.end(), consoleWords.begin(), consoleWords.end());
    std::string command;
    for (const std::string& word : remoteWords)
        command += (command.empty() ? "" : " ") + word;

    const SshRun run = RunSsh(SshArguments(target, settings, remoteWords), settings.deadlineSeconds);
    RemoteOutcome outcome;
    outcome.seconds = run.seconds;
    const bool ran =
        run.startError.empty() && !run.stopped && run.status != 255 && run.status != 126 && run.status != 127;
    if (ran) {
        outcome.status = run.status;
        outcome.output = run.output;
        outcome.errorOutput = run.errorOutput;
        return outcome;
    }
    SshFindings findings;
    if (run.status == 255 && run.errorOutput.find("host key is known for") != std::string::npos) {
        // ssh names no fingerprint for a host it does not know; asking
        // again, verbose and with every way of logging in turned off, shows
        // the key the host presents, while the check still refuses it.
        std::vector<std::string> probe = CommonArguments(settings);
        probe.insert(probe.end(), {"-v", "-N", "-o", "PubkeyAuthentication=no", "-o", "PasswordAuthentication=no", "-o",
                                   "KbdInteractiveAuthentication=no", "-o", "GSSAPIAuthentication=no", "-o",
                                   "HostbasedAuthentication=no"});
        AddDestination(probe, target);
        const std::string seen =
            SshLineWith(RunSsh(probe, settings.connectSeconds + 2).errorOutput, "Server host key:");
        if (!seen.empty())
            findings.hostKey = seen.substr(seen.find("Server host key:") + std::strlen("Server host key: "));
    }
    if (run.status == 255 && run.errorOutput.find("Permission denied") != std::string::npos)
        findings.keys = OfferedKeys(target, settings);
    outcome.message = DescribeSshFailure(target, command, settings, run, findings, &outcome.status);
    return outcome;
}
