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
#include <regex>
#include <sstream>

#include "console/remote/child.h"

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

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The first line holding what, or empty.
std::string LineWith(const std::string& text, const std::string& what)
{
    for (const std::string& line : Lines(text)) {
        if (line.find(what) != std::string::npos)
            return line;
    }
    return {};
}

std::string SshSaid(const std::string& line) { return line.empty() ? "" : "\n  ssh said: " + line; }

// "Please contact..." and the banners say nothing a person needs twice;
// the last lines of an unknown failure are ssh's reason.
std::string LastLines(const std::string& text)
{
    const std::vector<std::string> lines = Lines(text);
    std::string shown;
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        shown += "\n  " + lines[i];
    return shown.empty() ? "\n  (ssh said nothing)" : shown;
}

std::string HostKeyChanged(const RemoteInstance& target, const std::string& said)
{
    std::string fingerprint;
    const std::vector<std::string> lines = Lines(said);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("The fingerprint for the", 0) == 0)
            fingerprint = lines[i] + (i + 1 < lines.size() ? " " + lines[i + 1] : "");
    }
    const std::string offending = LineWith(said, "Offending");
    return target.label + ": the host key of " + target.host +
           " has changed since it was recorded, so it was not contacted. A reinstalled host looks like this, and so "
           "does someone in between." +
           (fingerprint.empty() ? "" : "\n  " + fingerprint) + (offending.empty() ? "" : "\n  " + offending) +
           "\n  Compare it with the key read on the host itself (ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub "
           "there). Only if they agree, remove the old key (ssh-keygen -R " +
           target.host + ") and connect once with ssh " + target.host + " to record the new one.";
}

std::string HostKeyUnknown(const RemoteInstance& target, const std::string& said, const std::string& hostKey)
{
    return target.label + ": " + target.host +
           " is not known yet: its host key is not in known_hosts, so it was not contacted (the console never "
           "accepts a host key by itself)." +
           (hostKey.empty() ? std::string() : "\n  The host presents " + hostKey + ".") +
           "\n  Check that fingerprint against the key read on the host itself (ssh-keygen -lf "
           "/etc/ssh/ssh_host_ed25519_key.pub there); when they agree, record it by connecting once with ssh " +
           target.host + " and answering yes." + SshSaid(LineWith(said, "host key is known"));
}

std::string KeyRefused(const RemoteInstance& target, const std::string& said, const std::vector<std::string>& keys)
{
    const std::string line = LineWith(said, "Permission denied");
    // "sorv@db1: Permission denied (publickey)." names the user ssh logged in as.
    std::string user = target.user;
    if (const size_t at = line.find('@'); at != std::string::npos && at < line.find(':'))
        user = line.substr(0, at);
    const std::string who = user.empty() ? "the user" : "user " + user;
    std::string offered;
    for (const std::string& key : keys)
        offered += (offered.empty() ? "" : ", ") + key;
    return target.label + ": " + target.host + " did not accept the key for " + who +
           " (or there is no such user there)." + "\n  The host's ~" + user +
           "/.ssh/authorized_keys needs the console's public key on a line such as" +
           "\n    command=\"sorvcon gate --read-only\",restrict ssh-ed25519 AAAA..." +
           (keys.empty()
                ? "\n  ssh offers the keys its configuration names for " + target.host + " (ssh -G " + target.host +
                      " | grep identityfile lists them)."
                : "\n  ssh offered " + offered + ": the line takes the public key of one (" + keys.front() + ".pub).") +
           SshSaid(line);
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
    for (const std::string& line : Lines(shown.output)) {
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

std::string Refused(const RemoteInstance& target, const std::string& command, const std::string& said)
{
    const std::string marker = "sorvcon gate: refused: ";
    const std::string line = LineWith(said, marker);
    if (line.empty())
        return target.label + ": the host could not run " + command + " (status 126)." + LastLines(said);
    std::string reason = line.substr(line.find(marker) + marker.size());
    std::string version = "of unknown version";
    if (const size_t open = reason.rfind(" (sorvcon "); open != std::string::npos && reason.back() == ')') {
        version = reason.substr(open + 2, reason.size() - open - 3);
        reason.erase(open);
    }
    const bool unknownThere = reason.find("not allowed") != std::string::npos;
    return target.label + ": the console on " + target.host + " (" + version + ") refused " + command + ": " + reason +
           "." +
           (unknownThere ? "\n  An older console may not know the command yet: update it there, or give a command it "
                           "allows."
                         : "");
}

std::string ConnectionLost(const RemoteInstance& target, const std::string& command, const std::string& said)
{
    if (!LineWith(said, "kex_exchange_identification").empty())
        return target.label + ": " + target.host +
               " closed the connection before the login (its sshd turned it away: too many connections at once, or "
               "a filter). Try again later." +
               SshSaid(LineWith(said, "kex_exchange_identification"));
    std::string line = LineWith(said, "not responding");
    for (const char* what : {"closed by", "reset by", "Broken pipe", "Connection closed"})
        line = line.empty() ? LineWith(said, what) : line;
    return target.label + ": the connection to " + target.host + " was lost during " + command +
           "; the result is unknown. Run it again once the host answers." + SshSaid(line);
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

std::string DescribeSshFailure(const RemoteInstance& target, const std::string& command, const SshSettings& settings,
                               const SshRun& run, const SshFindings& findings, int* status)
{
    const std::string& said = run.errorOutput;
    auto has = [&](const char* what) { return said.find(what) != std::string::npos; };
    *status = kRemoteNotReached;
    if (!run.startError.empty()) {
        *status = 1;
        return "ssh cannot be started (" + run.startError + "); install the ssh client (Debian's openssh-client).";
    }
    if (run.stopped && run.signal != 0) {
        *status = 128 + run.signal;
        return target.label + ": " + command + " was interrupted (" + strsignal(run.signal) +
               ") and stopped; the result is unknown.";
    }
    if (run.stopped)
        return target.label + ": " + command + " gave no result within " + std::to_string(settings.deadlineSeconds) +
               " s, so it was stopped. The link answered, but the console on " + target.host +
               " did not finish; the result is unknown (SORV_REMOTE_TIMEOUT sets the time allowed).";
    if (run.status == 126) {
        *status = 1;
        return Refused(target, command, said);
    }
    if (run.status == 127)
        return target.label + ": " + target.host +
               " has no sorvcon to run (install the console there, or give its full path in the authorized_keys "
               "line)." +
               LastLines(said);
    if (has("REMOTE HOST IDENTIFICATION HAS CHANGED") || has("has changed and you have requested strict checking"))
        return HostKeyChanged(target, said);
    if (has("host key is known for"))
        return HostKeyUnknown(target, said, findings.hostKey);
    if (has("Host key verification failed"))
        return target.label + ": the host key of " + target.host + " could not be verified, so it was not contacted." +
               LastLines(said);
    if (has("Could not resolve hostname"))
        return target.label + ": the name " + target.host +
               " is not found; check host = in the registry, or the alias in ~/.ssh/config." +
               SshSaid(LineWith(said, "Could not resolve hostname"));
    if (has("Connection refused")) {
        const std::string line = LineWith(said, "Connection refused");
        std::smatch port;
        const std::string number = std::regex_search(line, port, std::regex("port ([0-9]+)")) ? port[1].str() : "22";
        return target.label + ": nothing answers on port " + number + " of " + target.host +
               " (is sshd running there?)." + SshSaid(line);
    }
    if (has("Connection timed out") || has("Operation timed out"))
        return target.label + ": no answer from " + target.host + " in " + std::to_string(settings.connectSeconds) +
               " s (the host is down, or a firewall drops the connection)." + SshSaid(LineWith(said, "timed out"));
    if (has("No route to host") || has("Network is unreachable"))
        return target.label + ": no route to " + target.host +
               " (the host is down, or its network cannot be reached)." +
               SshSaid(LineWith(said, "unreachable").empty() ? LineWith(said, "No route")
                                                             : LineWith(said, "unreachable"));
    if (has("Permission denied"))
        return KeyRefused(target, said, findings.keys);
    if (has("not responding") || has("closed by") || has("reset by") || has("Broken pipe") || has("Connection closed"))
        return ConnectionLost(target, command, said);
    return target.label + ": ssh could not run " + command + " on " + target.host + " (status " +
           std::to_string(run.status) + ")." + LastLines(said);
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
        const std::string seen = LineWith(RunSsh(probe, settings.connectSeconds + 2).errorOutput, "Server host key:");
        if (!seen.empty())
            findings.hostKey = seen.substr(seen.find("Server host key:") + std::strlen("Server host key: "));
    }
    if (run.status == 255 && run.errorOutput.find("Permission denied") != std::string::npos)
        findings.keys = OfferedKeys(target, settings);
    outcome.message = DescribeSshFailure(target, command, settings, run, findings, &outcome.status);
    return outcome;
}
