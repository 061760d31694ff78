// The console's commands for instances on other hosts: the registry's
// listing, the listings run over ssh, and the gate a restricted key runs.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <ostream>
#include <sstream>

#include "console/console.h"
#include "console/remote/child.h"
#include "console/remote/gate.h"
#include "console/remote/registry.h"
#include "console/remote/ssh_client.h"
#include "console/shown_text.h"
#include "console/version.h"
#include "lumsql/luminstance.h"
#include "toolkit/failure_text.h"
#include "tov/tovutility.h"

namespace {

// The listings that run on an instance of another host; every other
// command waits for the host's history of runs.
bool RunsRemotely(const std::string& command) { return command == "groups" || command == "tablespaces"; }

// Called once the remote answer is in, so the heading's time is when the listing came back, by
// this host's clock.
std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// Every line of text, shown safely, after prefix.
void PrintLines(std::ostream& out, const std::string& prefix, const std::string& text)
{
    std::istringstream lines(ShownLines(text));
    for (std::string line; std::getline(lines, line);)
        out << prefix << line << '\n';
}

// Gives the place part of a listing line. A remote entry with host db1, instance PROD, user ops
// and port 2222 reads "on db1 as PROD, user ops, port 2222"; an empty user or port is left out.
std::string Where(const RegistryEntry& entry)
{
    if (!entry.Remote())
        return "local, " + OneLine(entry.folder);
    const RemoteInstance& remote = entry.remote;
    return "on " + remote.host + " as " + remote.instance + (remote.user.empty() ? "" : ", user " + remote.user) +
           (remote.port.empty() ? "" : ", port " + remote.port);
}

struct EntryStatus {
    bool ok = false;
    std::string text;
};

// Asks whether the instance exists before opening it, so a folder without one gives a plain
// status. What Open throws is not caught here; statusOf in Instances turns it into text.
EntryStatus LocalStatus(const std::string& folder)
{
    if (!LumInstance::Exists(folder))
        return {false, "no instance in this folder"};
    auto instance = LumInstance::Open(folder);
    return {true, "ok: instance " + OneLine(instance->Name()) + ", " + std::to_string(instance->LogGroups().size()) +
                      " redo log groups, " + std::to_string(instance->Tablespaces().size()) + " tablespaces"};
}

// Runs groups on the other host and sums its output up in one line. The outcome is tested in
// order: a message is passed on as it is, a nonzero status is reported with the error output, and
// only then is the listing counted.
EntryStatus RemoteStatus(const RemoteInstance& target, const SshSettings& settings)
{
    const RemoteOutcome outcome = RunRemoteConsole(target, settings, {"--instance", target.instance, "groups"});
    if (!outcome.message.empty())
        return {false, outcome.message};
    if (outcome.status != 0)
        return {false,
                "the console there failed (status " + std::to_string(outcome.status) + "): " + outcome.errorOutput};
    std::istringstream lines(outcome.output);
    size_t groups = 0;
    // Only a line that begins with two spaces and the word group counts, so this depends on how
    // the groups command words its listing; rfind with position 0 tests the start alone.
    for (std::string line; std::getline(lines, line);)
        groups += line.rfind("  group ", 0) == 0 ? 1 : 0;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", outcome.seconds);
    return {true, "ok: " + std::to_string(groups) + " redo log groups (answered in " + seconds + ")"};
}

} // namespace

// Settles which instance the words are for. No value means a local instance: m_instanceFolder now
// holds its folder and the command is still to be run. A value is the exit status of a command
// already refused or finished here.
std::optional<int> Console::UseNamedInstance(const std::vector<std::string>& words)
{
    const InstanceChoice choice = ChooseInstance(m_instanceFolder, LoadRegistry());
    if (!choice.problem.empty())
        return Fail(choice.problem);
    if (!choice.remote) {
        m_instanceFolder = choice.folder;
        return std::nullopt;
    }
    const RemoteInstance& target = choice.target;
    // Asking how a command is used needs no host.
    if (!words.empty() && (words[0] == "help" || std::find(words.begin(), words.end(), "--help") != words.end()))
        return RunCommand(words);
    if (words.empty() || !RunsRemotely(words[0]))
        return Fail(target.label + " is an instance on " + target.host + ", where only groups and tablespaces run " +
                    "from this console so far" + (words.empty() ? " (the prompt is for this host's instances)." : "."));
    // RunsRemotely has let only groups and tablespaces through, so Commands() must hold both for
    // found to be usable.
    const auto found = Commands().find(words[0]);
    m_usage = found->second.usage;
    CommandArguments args(std::vector<std::string>(words.begin() + 1, words.end()));
    const bool json = args.Flag("json");
    if (const int bad = CheckArguments(args))
        return bad;

    // The command line is built afresh from the target's instance name and the checked words, so
    // nothing else typed here is passed on.
    std::vector<std::string> remoteWords = {"--instance", target.instance, words[0]};
    if (json)
        remoteWords.push_back("--json");
    const SshStopOnSignals stopOnSignals;
    const RemoteOutcome outcome = RunRemoteConsole(target, DefaultSshSettings(), remoteWords);
    PrintLines(m_err, target.label + ": ", outcome.errorOutput);
    if (!outcome.message.empty()) {
        m_err << "error: " << ShownLines(outcome.message) << '\n';
        return outcome.status;
    }
    // Standard output holds a --json document alone.
    if (!json && outcome.status == 0)
        m_out << "On " << target.host << " (" << target.label << "), as listed at " << UtcNow() << ":\n";
    m_out << ShownLines(outcome.output);
    return outcome.status;
}

int Console::Instances(CommandArguments& args)
{
    if (const int bad = CheckArguments(args))
        return bad;
    const Registry registry = LoadRegistry();
    if (!registry.exists) {
        m_out << "No instances are registered: " << registry.path << " does not exist.\n"
              << "Write one [NAME] section per instance there (sorvcon(1), INSTANCES).\n";
        return 0;
    }
    if (!registry.problem.empty())
        return Fail(registry.problem);
    if (registry.entries.empty()) {
        m_out << "No instances are registered in " << registry.path << ".\n";
        return 0;
    }
    // The hosts are asked all at once, each within the deadline, so the
    // listing takes as long as the slowest host and no longer.
    const SshSettings settings = DefaultSshSettings();
    const SshStopOnSignals stopOnSignals;
    // Catches everything, so a failure in one entry becomes that entry's text and the others are
    // still listed.
    const auto statusOf = [&settings](const RegistryEntry& entry) -> EntryStatus {
        try {
            if (!entry.problem.empty())
                return {false, entry.problem};
            return entry.Remote() ? RemoteStatus(entry.remote, settings) : LocalStatus(entry.folder);
        } catch (...) {
            return {false, CurrentFailureText()};
        }
    };
    // Declared after settings so that it is destroyed first: a future from std::async waits for
    // its thread when destroyed, and the threads use settings by reference. registry.entries must
    // not change meanwhile either, since std::cref hands each task the entry itself.
    std::vector<std::future<EntryStatus>> statuses;
    for (const RegistryEntry& entry : registry.entries)
        statuses.push_back(
            std::async(entry.Remote() ? std::launch::async : std::launch::deferred, statusOf, std::cref(entry)));
    m_out << "Instances in " << registry.path << ":\n";
    bool allOk = true;
    for (size_t i = 0; i < registry.entries.size(); ++i) {
        // A local one is opened here, on the console's own thread.
        const EntryStatus status = statuses[i].get();
        allOk = allOk && status.ok;
        m_out << "  " << registry.entries[i].name << "  " << Where(registry.entries[i]) << '\n';
        PrintLines(m_out, "      ", status.text);
    }
    // One entry that is not ok makes the status 1, though all of them have been listed; an empty
    // or absent registry has ended with 0 above.
    return allOk ? 0 : 1;
}

// Runs one command asked for over ssh, if PlanGate allows it. The gate's own words come from the
// authorized_keys line and the wanted command from SSH_ORIGINAL_COMMAND; PlanGate weighs them with
// the registry and gives either a refusal or the arguments to start. The gate waits for that child
// and passes its status on.
int Console::Gate(CommandArguments& args)
{
    const auto refuse = [&](const std::string& why) {
        m_err << "sorvcon gate: refused: " << why << " (sorvcon " << kSorvVersion << ")\n";
        return kGateRefused;
    };
    GateHost host;
    host.readOnly = args.Flag("read-only");
    if (const std::string word = args.Unread(); !word.empty())
        return refuse("the authorized_keys line gives the gate a word it does not take: " + OneLine(word));
    std::error_code error;
    host.sorvcon = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return refuse("the gate cannot find its own program: " + error.message());
    host.registry = LoadRegistry();
    host.home = TovUtility::GetZunderHome().str();
    host.holdsInstance = [](const std::string& folder) { return LumInstance::Exists(folder); };

    // sshd sets this to what the client asked for when a forced command runs instead; it is unset
    // when the client named no command, and PlanGate then gets an empty text.
    const char* line = std::getenv("SSH_ORIGINAL_COMMAND");
    const GatePlan plan = PlanGate(line ? line : "", host);
    if (!plan.refusal.empty())
        return refuse(plan.refusal);
    int failure = 0;
    const pid_t child = StartChild(
        ChildStart{.arguments = plan.arguments, .environment = EnvironmentWithout({"SSH_ORIGINAL_COMMAND"})}, &failure);
    if (child < 0)
        return Fail("The gate cannot start " + plan.arguments.front() + ": " + std::strerror(failure) + ".");
    const int status = WaitForChild(child);
    if (status < 0)
        return Fail("The gate lost its command " + plan.arguments.front() + ".");
    // 255 is ssh's own failure: the other side must never mistake the command's status for it.
    return status == 255 ? 1 : status;
}
