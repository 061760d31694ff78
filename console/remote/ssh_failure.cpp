/*
 * Turns a failed ssh run into the text a person reads and the exit status the console ends with.
 * DescribeSshFailure tests the run's own facts first (not started, interrupted, out of time,
 * status 126 or 127), then searches standard error for known ssh phrases. The helpers word the
 * longer answers and quote ssh through SshLineWith and SshOutputLines. No state is kept between
 * calls; where several tests would match, their order decides the answer.
 */
#include "console/remote/ssh_failure.h"

#include <cstring>
#include <regex>
#include <sstream>

namespace {

// An empty line gives an empty string, so a caller can append what SshLineWith returned without
// asking whether it found anything.
std::string SshSaid(const std::string& line) { return line.empty() ? "" : "\n  ssh said: " + line; }

// "Please contact..." and the banners say nothing a person needs twice;
// the last lines of an unknown failure are ssh's reason.
std::string LastLines(const std::string& text)
{
    // size() is unsigned, so the subtraction is made only above three lines. Five lines start at
    // index 2 and show 2, 3 and 4; two lines start at 0 and show both.
    const std::vector<std::string> lines = SshOutputLines(text);
    std::string shown;
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        shown += "\n  " + lines[i];
    return shown.empty() ? "\n  (ssh said nothing)" : shown;
}

std::string HostKeyChanged(const RemoteInstance& target, const std::string& said)
{
    // ssh puts the fingerprint on the line after its heading, so the two are joined. With several
    // headings the last wins, and a heading that ends the text is shown alone.
    std::string fingerprint;
    const std::vector<std::string> lines = SshOutputLines(said);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("The fingerprint for the", 0) == 0)
            fingerprint = lines[i] + (i + 1 < lines.size() ? " " + lines[i + 1] : "");
    }
    const std::string offending = SshLineWith(said, "Offending");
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
           target.host + " and answering yes." + SshSaid(SshLineWith(said, "host key is known"));
}

std::string KeyRefused(const RemoteInstance& target, const std::string& said, const std::vector<std::string>& keys)
{
    const std::string line = SshLineWith(said, "Permission denied");
    // "sorv@db1: Permission denied (publickey)." names the user ssh logged in as.
    std::string user = target.user;
    // The part before '@' counts only ahead of the first colon: in "sorv@db1: Permission denied
    // (publickey)." '@' is at 4 and ':' at 8, so user becomes "sorv". A line without '@' keeps
    // target.user, which may be empty.
    if (const size_t at = line.find('@'); at != std::string::npos && at < line.find(':'))
        user = line.substr(0, at);
    const std::string who = user.empty() ? "the user" : "user " + user;
    std::string offered;
    for (const std::string& key : keys)
        offered += (offered.empty() ? "" : ", ") + key;
    // With no user known the path reads ~/.ssh/authorized_keys, still a valid way to write it. The
    // hint names the first offered key's .pub file, or tells how to list the keys when none were
    // found.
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

std::string Refused(const RemoteInstance& target, const std::string& command, const std::string& said)
{
    // Status 126 alone does not show who refused. The marker line is the gate's own answer;
    // without it the host could not run the command, and ssh's last lines are shown instead.
    const std::string marker = "sorvcon gate: refused: ";
    const std::string line = SshLineWith(said, marker);
    if (line.empty())
        return target.label + ": the host could not run " + command + " (status 126)." + LastLines(said);
    std::string reason = line.substr(line.find(marker) + marker.size());
    std::string version = "of unknown version";
    // Cuts a version off the end of the reason. In "drop not allowed (sorvcon 2)" open is 16 and
    // the size 28, so 9 characters from 18 give "sorvcon 2" and the reason shrinks to "drop not
    // allowed". The version must be copied before the erase. An empty reason has no match, so
    // back() is not reached.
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
    // Tested first because such a line often holds "closed by" or "reset by" too, and would then
    // be told as a link lost during the command, though no login had happened.
    if (!SshLineWith(said, "kex_exchange_identification").empty())
        return target.label + ": " + target.host +
               " closed the connection before the login (its sshd turned it away: too many connections at once, or "
               "a filter). Try again later." +
               SshSaid(SshLineWith(said, "kex_exchange_identification"));
    // The phrases are tried in this order, wherever they stand in the text, and the first one
    // found is quoted.
    std::string line = SshLineWith(said, "not responding");
    for (const char* what : {"closed by", "reset by", "Broken pipe", "Connection closed"})
        line = line.empty() ? SshLineWith(said, what) : line;
    // The command may have been carried out before the link died, so the text claims neither
    // success nor failure.
    return target.label + ": the connection to " + target.host + " was lost during " + command +
           "; the result is unknown. Run it again once the host answers." + SshSaid(line);
}

} // namespace

std::vector<std::string> SshOutputLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The carriage return goes before the test for emptiness, so a line holding nothing else
        // is dropped too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::string SshLineWith(const std::string& text, const std::string& what)
{
    for (const std::string& line : SshOutputLines(text)) {
        if (line.find(what) != std::string::npos)
            return line;
    }
    return {};
}

std::string DescribeSshFailure(const RemoteInstance& target, const std::string& command, const SshSettings& settings,
                               const SshRun& run, const SshFindings& findings, int* status)
{
    const std::string& said = run.errorOutput;
    // A case-sensitive search of the whole text: a phrase must be spelled as ssh prints it, or the
    // run falls through to the general answer at the end.
    auto has = [&](const char* what) { return said.find(what) != std::string::npos; };
    *status = kRemoteNotReached;
    // A run that never started has no exit status to read, so this precedes the status tests. It
    // ends with 1, as the fault is on this machine.
    if (!run.startError.empty()) {
        *status = 1;
        return "ssh cannot be started (" + run.startError + "); install the ssh client (Debian's openssh-client).";
    }
    // Must precede the deadline's answer, which asks for stopped alone. The status follows the
    // shell's custom: SIGINT is 2 and gives 130.
    if (run.stopped && run.signal != 0) {
        *status = 128 + run.signal;
        return target.label + ": " + command + " was interrupted (" + strsignal(run.signal) +
               ") and stopped; the result is unknown.";
    }
    if (run.stopped)
        return target.label + ": " + command + " gave no result within " + std::to_string(settings.deadlineSeconds) +
               " s, so it was stopped. The link answered, but the console on " + target.host +
               " did not finish; the result is unknown (SORV_REMOTE_TIMEOUT sets the time allowed).";
    // By shell custom 126 means a command that could not be run and 127 one that was not found. A
    // refusal ends with 1, while 127 keeps kRemoteNotReached.
    if (run.status == 126) {
        *status = 1;
        return Refused(target, command, said);
    }
    if (run.status == 127)
        return target.label + ": " + target.host +
               " has no sorvcon to run (install the console there, or give its full path in the authorized_keys "
               "line)." +
               LastLines(said);
    // The host key tests go from specific to general: ssh also prints "Host key verification
    // failed" after a changed or unknown key, so testing that first would hide the advice for
    // those two.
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
               SshSaid(SshLineWith(said, "Could not resolve hostname"));
    if (has("Connection refused")) {
        const std::string line = SshLineWith(said, "Connection refused");
        std::smatch port;
        // "connect to host db1 port 2222: Connection refused" gives 2222; a line naming no port
        // gives 22, ssh's default.
        const std::string number = std::regex_search(line, port, std::regex("port ([0-9]+)")) ? port[1].str() : "22";
        return target.label + ": nothing answers on port " + number + " of " + target.host +
               " (is sshd running there?)." + SshSaid(line);
    }
    if (has("Connection timed out") || has("Operation timed out"))
        return target.label + ": no answer from " + target.host + " in " + std::to_string(settings.connectSeconds) +
               " s (the host is down, or a firewall drops the connection)." + SshSaid(SshLineWith(said, "timed out"));
    if (has("No route to host") || has("Network is unreachable"))
        return target.label + ": no route to " + target.host +
               " (the host is down, or its network cannot be reached)." +
               SshSaid(SshLineWith(said, "unreachable").empty() ? SshLineWith(said, "No route")
                                                                : SshLineWith(said, "unreachable"));
    if (has("Permission denied"))
        return KeyRefused(target, said, findings.keys);
    // A connection turned away before the login comes here as well, through "closed by" or "reset
    // by"; ConnectionLost tells the two apart.
    if (has("not responding") || has("closed by") || has("reset by") || has("Broken pipe") || has("Connection closed"))
        return ConnectionLost(target, command, said);
    // Wording that no test knows ends here with ssh's own status and last lines, so nothing is
    // lost when a message is new.
    return target.label + ": ssh could not run " + command + " on " + target.host + " (status " +
           std::to_string(run.status) + ")." + LastLines(said);
}
