/*
 * Decides which engine takes a new schedule and which may hold existing ones, and gives the
 * engines shared helpers for running tools and wording messages. ChooseEngine follows the name it
 * is given, or else probes with UserManagerProblem and falls back to crontab. RunEngineTool turns
 * a tool that cannot start or exits with a failure into a ScheduleError. UserManagerProblem and
 * LingerNote catch that error and return it as text, so the probing does not end the caller's
 * work.
 */
#include "jobs/schedule_engine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "jobs/child_process.h"
#include "jobs/joberror.h"

namespace {

constexpr int kToolSeconds = 60;

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The account of the effective user comes first; USER is only a fallback, as the environment may
// name someone else. With neither, the number serves as the name.
std::string UserName()
{
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name)
        return user->pw_name;
    const char* name = std::getenv("USER");
    return name ? name : std::to_string(geteuid());
}

// Here the environment comes first, so a HOME set by the user wins over the account's folder. An
// empty HOME counts as unset.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir)
        return user->pw_dir;
    return "";
}

} // namespace

// Trailing blanks and line ends go first, so a tool's "refused\n" becomes "refused." and a text
// that already ends in a full stop gets no second one. An empty text stays empty.
std::string Sentence(std::string text)
{
    text = Trimmed(std::move(text));
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

std::string RunEngineTool(const std::vector<std::string>& argv, const std::string& input)
{
    ToolRun run;
    try {
        run = RunTool(argv, input, kToolSeconds);
    } catch (const JobError& unstarted) {
        // JobError is turned into ScheduleError so that callers such as LingerNote need to catch
        // one type only.
        throw ScheduleError(std::string(unstarted.what()) + ".");
    }
    if (run.status != 0) {
        // The error text is preferred, and the output is used only when there is none. With
        // neither, the message ends at the exit status.
        const std::string said = Trimmed(run.error.empty() ? run.output : run.error);
        throw ScheduleError(Joined(argv) + " failed (exit status " + std::to_string(run.status) + ")" +
                            (said.empty() ? "" : ": " + said));
    }
    return run.output;
}

std::string UserUnitFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative path.
    if (config && config[0] == '/')
        return std::string(config) + "/systemd/user";
    return HomeFolder() + "/.config/systemd/user";
}

std::string UserManagerProblem()
{
    if (FindProgram("systemctl").empty())
        return "systemctl is not installed";
    try {
        // The answer itself is dropped. The request matters because it succeeds only when the
        // user's manager can be reached, which an installed systemctl alone does not show.
        RunEngineTool({"systemctl", "--user", "show-environment"});
        return "";
    } catch (const ScheduleError& refused) {
        return refused.what();
    }
}

// Returns empty only for a clear "yes". A "no", a missing loginctl and a failed question each get
// their own explanation, all ending with the command the administrator can run.
std::string LingerNote()
{
    const std::string user = UserName();
    const std::string need = "To run the timers while nobody is logged in, the administrator can run: loginctl "
                             "enable-linger " +
                             user + " (this console never asks for that right itself).";
    if (FindProgram("loginctl").empty())
        return "loginctl is not installed, so whether the user's manager lingers could not be told. " + need;
    try {
        const std::string linger = Trimmed(RunEngineTool({"loginctl", "show-user", user, "-p", "Linger", "--value"}));
        if (linger == "yes")
            return "";
        return "The user's manager does not linger (Linger=" + linger + "): the timers run only while " + user +
               " is logged in. " + need;
    } catch (const ScheduleError& unknown) {
        return "Whether the user's manager lingers could not be told (" + std::string(unknown.what()) + "). " + need;
    }
}

std::unique_ptr<ScheduleEngine> ChooseEngine(const std::optional<std::string>& named, std::ostream& told)
{
    // An engine asked for by name is made without probing, so a manager that does not answer is
    // not noticed here.
    if (named && *named == "systemd") {
        told << "Engine: systemd user timers, as --engine says.\n";
        return MakeSystemdEngine(UserUnitFolder());
    }
    if (named && *named == "cron") {
        told << "Engine: the user's crontab, as --engine says.\n";
        return MakeCronEngine();
    }
    if (named)
        throw ScheduleError("--engine takes systemd or cron, not '" + *named + "'.");
    // Kept for later, as both the fallback message and the final error quote why systemd was
    // passed over.
    const std::string problem = UserManagerProblem();
    if (problem.empty()) {
        told << "Engine: systemd user timers (the user's service manager answers).\n";
        return MakeSystemdEngine(UserUnitFolder());
    }
    if (!FindProgram("crontab").empty()) {
        told << "Engine: the user's crontab, since no systemd user manager answers (" << problem << ").\n";
        return MakeCronEngine();
    }
    throw ScheduleError("No systemd user manager answers (" + problem +
                        "), and crontab is not installed, so nothing here can run a schedule. Log in to a session "
                        "with a user manager, or install cron.");
}

// Unlike ChooseEngine, this does not ask whether the manager answers, so schedules kept as unit
// files are still found while it is not running.
std::vector<std::unique_ptr<ScheduleEngine>> EnginesHere()
{
    std::vector<std::unique_ptr<ScheduleEngine>> engines;
    engines.push_back(MakeSystemdEngine(UserUnitFolder()));
    if (!FindProgram("crontab").empty())
        engines.push_back(MakeCronEngine());
    return engines;
}
