#pragma once
// Runs one console command on another host with the user's own ssh: an
// argument list and no shell, no terminal, no question ssh could ask
// (BatchMode), a host key checked strictly and never accepted on the way,
// a bounded connect, keepalives for a link that dies, and a deadline of
// our own for a command that hangs while the link still answers. Its
// failures are told as ssh_failure.h says.

#include <string>
#include <vector>

#include "console/remote/registry.h"

struct SshSettings {
    int connectSeconds = 10;
    int deadlineSeconds = 60; // the whole command, the connection included
    int aliveSeconds = 5;
    int aliveCount = 3;
    std::string controlFolder; // where shared connections live; empty: none is shared
};

// The defaults, with SORV_REMOTE_TIMEOUT (seconds) as the deadline and a
// shared connection in $XDG_RUNTIME_DIR/sorv/ssh when that folder is the
// user's alone.
SshSettings DefaultSshSettings();

// ssh's words for running remoteWords on target, as a person would type them there.
std::vector<std::string> SshArguments(const RemoteInstance& target, const SshSettings& settings,
                                      const std::vector<std::string>& remoteWords);

struct SshRun {
    int status = -1;         // ssh's exit status; -1 when it did not end by itself
    bool stopped = false;    // the deadline passed and it was stopped
    int signal = 0;          // the signal this console was sent, when that stopped it
    std::string startError;  // why ssh could not be started
    std::string output;      // the remote command's standard output
    std::string errorOutput; // ssh's and the remote command's standard error
    double seconds = 0;
};

// While one lives, Ctrl-C, SIGTERM and SIGHUP stop every ssh the console
// runs, with whatever it started: in a process group of its own, ssh would
// not hear the terminal's signal and would outlive the console. The earlier
// handlers come back afterwards.
class SshStopOnSignals {
public:
    SshStopOnSignals();
    ~SshStopOnSignals();
    SshStopOnSignals(const SshStopOnSignals&) = delete;
    SshStopOnSignals& operator=(const SshStopOnSignals&) = delete;

private:
    struct Saved;
    Saved* m_saved;
};

// Runs ssh with these words; stops its process group once deadlineSeconds
// pass, or when a signal reaches an SshStopOnSignals.
SshRun RunSsh(const std::vector<std::string>& arguments, int deadlineSeconds);

// The remote command's result as the console shows it.
struct RemoteOutcome {
    int status = 0;          // the console's exit status
    std::string output;      // the listing, on success
    std::string message;     // what went wrong, for a person; empty on success
    std::string errorOutput; // the remote side's own standard error, when it ran
    double seconds = 0;
};

// Console exit statuses of a remote command that never gave its result.
inline constexpr int kRemoteNotReached = 4;

// Runs "sorvcon WORDS..." on target.
RemoteOutcome RunRemoteConsole(const RemoteInstance& target, const SshSettings& settings,
                               const std::vector<std::string>& consoleWords);
