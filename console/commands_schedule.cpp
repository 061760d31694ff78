// The console's schedules: schedule add writes a backup script's run on a
// calendar for the system's own timers (jobs/schedule_engine.h), list
// shows them with their next run (the engine's word) and last run (the
// history's), next shows the calendar's next runs, run starts the very
// command line the timer starts, and remove takes a schedule away.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bdf/backupdefinition.h"
#include "console/console.h"
#include "console/shown_text.h"
#include "jobs/child_process.h"
#include "jobs/joberror.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"
#include "jobs/schedule_engine.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

// Adds, lists, previews, starts and removes timed runs of backup scripts, held by the engines that
// EnginesHere gives. Schedules reads the words and options, checks which go together and sends
// each verb on its way; ScheduleRequest carries the options to AddSchedule. What AddSchedule
// stores is a whole run-backup command line, from which the listing later reads the script and
// instance back. FindSchedule looks a name up across the engines, so AddSchedule refuses one that
// is already held. The helpers report trouble by throwing ScheduleError, which Schedules turns
// into a failed command.
struct ScheduleRequest {
    std::optional<std::string> name;
    std::optional<std::string> script;
    std::optional<std::string> calendar;
    std::optional<std::string> keepLast;
    std::optional<std::string> keepDays;
    std::optional<std::string> notify;
    std::optional<std::string> engine;
    std::optional<std::string> count;
    bool testRestore = false;
};

namespace {

constexpr int kShownNextRuns = 3;
constexpr int kLargestCount = 100;
constexpr std::uint64_t kLargestScript = 64u << 20;

// A schedule found with the engine that holds it.
struct Found {
    std::unique_ptr<ScheduleEngine> engine;
    Schedule schedule;
};

// Asks the engines in the order EnginesHere gives them and returns the first match, moving engine
// and schedule out of lists that end with the loop. A name that none holds is thrown as a
// ScheduleError, so a caller that gets a result has an engine to act with.
Found FindSchedule(const std::string& name)
{
    for (std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
        for (Schedule& schedule : engine->List()) {
            if (schedule.name == name)
                return {std::move(engine), std::move(schedule)};
        }
    }
    throw ScheduleError("There is no schedule named " + OneLine(name) + ". schedule list shows the schedules.");
}

// Reads and parses the script when it is scheduled, so that one that cannot be parsed is refused
// now and not at the timer's first run. The tests go from cheap to dear: a regular file, a size
// within kLargestScript, then reading and parsing. A BackupScriptError is rethrown as a
// ScheduleError that names the path.
BackupDefinition ReadScriptToSchedule(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::is_regular_file(status))
        throw ScheduleError("The script '" + path +
                            "' is not a file that can be read. Give the file the backup "
                            "wizard (or the backup command) wrote.");
    if (fs::file_size(path, error) > kLargestScript)
        throw ScheduleError("The script '" + path + "' is far longer than a backup script.");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file)
        throw ScheduleError("The script '" + path + "' cannot be read.");
    try {
        return ReadBackupScript(bytes.str());
    } catch (const BackupScriptError& refused) {
        throw ScheduleError("The script '" + path + "' cannot be scheduled: " + refused.what() +
                            ". Write it again with the backup wizard.");
    }
}

// The console's own program, which the unit starts.
std::string ConsoleProgram()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw ScheduleError("The console cannot tell where its own program is (" + error.message() + ").");
    return program.string();
}

// What decides where a run writes its history and log, as this console has it.
std::vector<std::string> RunEnvironment()
{
    std::vector<std::string> environment;
    // A variable that is unset or empty is left out. A relative value is made absolute against
    // this console's working folder, since the timer's run may start in another: from /srv/ops,
    // ZUNDER_HOME=../data is stored as ZUNDER_HOME=/srv/data.
    for (const char* name : {"ZUNDER_HOME", "XDG_DATA_HOME"}) {
        if (const char* value = std::getenv(name); value && *value)
            environment.push_back(std::string(name) + "=" + fs::absolute(value).lexically_normal().string());
    }
    return environment;
}

// Checks the texts a schedule is made of before it is handed to an engine: the calendar, each word
// of the command and each variable. It has to run once the command is complete, and the command
// must not be empty, as its first word is taken as the program.
void CheckTexts(const Schedule& schedule)
{
    if (const std::string problem = CalendarTextProblem(schedule.calendar); !problem.empty())
        throw ScheduleError(problem);
    for (const std::string& word : schedule.command) {
        if (const std::string problem = UnitTextProblem(word); !problem.empty())
            throw ScheduleError("'" + OneLine(word) + "' cannot be scheduled: " + problem +
                                ". Rename the file or folder, and try again.");
    }
    for (const std::string& variable : schedule.environment) {
        if (const std::string problem = UnitTextProblem(variable); !problem.empty())
            throw ScheduleError("The run's setting " + OneLine(variable) + " cannot be scheduled: " + problem + ".");
    }
    // systemd refuses these in a program's path whatever the quoting.
    if (schedule.command.front().find_first_of("\"'\\") != std::string::npos)
        throw ScheduleError("The console's program '" + schedule.command.front() +
                            "' has a quote or a backslash in its path, which a systemd unit cannot start. Install "
                            "the console in another folder.");
}

// The words as a person would type them at a shell.
std::string ShownCommand(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        // A word made of these characters alone is shown bare; any other, and an empty one, goes
        // into single quotes so that the shown line keeps the words apart.
        const bool plain =
            !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789_./:,+=@-") == std::string::npos;
        std::string quoted = "'";
        // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
        // quote added and the quoting opened again: it's becomes 'it'\''s'.
        for (const char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += (text.empty() ? "" : " ") + (plain ? word : quoted + "'");
    }
    return OneLine(text);
}

// Gives fallback when no text was given, and no value when the text is refused, either by
// RetentionCount or for being over kLargestCount: 100 passes and 101 does not.
std::optional<unsigned> Count(const std::optional<std::string>& text, int fallback)
{
    if (!text)
        return static_cast<unsigned>(fallback);
    const std::optional<unsigned> count = RetentionCount(*text);
    if (!count || *count > kLargestCount)
        return std::nullopt;
    return count;
}

// Looks up the latest run of this script on this instance recorded under the Timer trigger, so a
// run started with run-backup's default trigger does not show. A dash stands alike for no history,
// no script to look for and no such run.
std::string LastRun(RunHistory* history, const Schedule& schedule)
{
    const std::string script = CommandOption(schedule, "--script");
    const std::string instance = CommandOption(schedule, "--instance");
    if (!history || script.empty())
        return "-";
    const std::optional<RunEntry> last = history->LatestOf(script, instance, RunTrigger::Timer);
    if (!last)
        return "-";
    // Keeps the date and time to the second and puts a space for the character between them:
    // 2031-04-09T02:30:00Z becomes 2031-04-09 02:30:00. A shorter text is shown as it is.
    std::string started = last->record.started.substr(0, 19);
    if (started.size() == 19)
        started[10] = ' ';
    return started + " " + StatusName(last->status) + " (run " + std::to_string(last->record.id) + ")";
}

// Lays the rows out in columns as wide as their longest cell, two spaces apart. The first row sets
// the number of columns, so there must be one, and no later row may have more cells.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += (column ? "  " : "") + row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - row[column].size(), ' ');
        }
        out << line << '\n';
    }
}

// Starts the launch in the console's own process group, so that Ctrl-C
// reaches the run, which puts its states back; the console waits, as a
// shell would, until the run has ended. Its exit status.
int RunInForeground(const ScheduleLaunch& launch, std::ostream& out)
{
    // What is still buffered goes out first; the child writes to the descriptors directly, and its
    // lines could otherwise come before the console's own.
    out << std::flush;
    std::cerr << std::flush;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction interrupt {};
    struct sigaction quit {};
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    int status = 0;
    try {
        const pid_t child = StartChild(launch.argv, WithVariables(ChildEnvironment(), launch.environment),
                                       {.input = -1, .output = STDOUT_FILENO, .error = STDERR_FILENO},
                                       launch.argv.front() + " could not be started", false);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    } catch (...) {
        sigaction(SIGINT, &interrupt, nullptr);
        sigaction(SIGQUIT, &quit, nullptr);
        throw;
    }
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    // As shells report it: an exit gives its own status, a death by signal 128 plus the signal's
    // number, so SIGTERM, which is 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int Console::Schedules(CommandArguments& args)
{
    const std::optional<std::string> verb = args.Word();
    ScheduleRequest request;
    request.name = args.Value("name");
    request.script = args.Value("script");
    request.calendar = args.Value("on-calendar");
    request.keepLast = args.Value("keep-last");
    request.keepDays = args.Value("keep-days");
    request.notify = args.Value("notify");
    request.engine = args.Value("engine");
    request.count = args.Value("count");
    request.testRestore = args.Flag("test-restore");
    // add and list take no name, so a second word after them is not read here and is still in args
    // when CheckArguments looks.
    const std::optional<std::string> named = verb && *verb != "add" && *verb != "list" ? args.Word() : std::nullopt;
    if (const int bad = CheckArguments(args))
        return bad;
    if (!verb)
        return Fail("Say what to do with schedules: add, list, next, run or remove. Usage: " + std::string(m_usage));
    const bool adding = *verb == "add";
    // Without this an option that only add uses would be ignored, and a person could believe that
    // schedule list --name X had narrowed the list.
    if (!adding && (request.name || request.script || request.calendar || request.keepLast || request.keepDays ||
                    request.notify || request.engine || request.testRestore))
        return Fail("Only schedule add takes --name, --script, --on-calendar, --keep-last, --keep-days, --notify, "
                    "--test-restore and --engine. Usage: " +
                    std::string(m_usage));
    if (request.count && *verb != "next")
        return Fail("Only schedule next takes --count. Usage: " + std::string(m_usage));
    try {
        if (adding)
            return AddSchedule(request);
        if (*verb == "list")
            return ListSchedules();
        // The verb is tested before the name is asked for and looked up, so a misspelt verb is
        // reported as the mistake. Past this line it is next, run or remove; the first two return
        // from their own branches, which leaves remove for the end.
        if (*verb != "next" && *verb != "run" && *verb != "remove")
            return Fail("The word " + OneLine(*verb) + " was not understood. Usage: " + m_usage);
        if (!named)
            return Fail("Give the schedule's name: schedule " + *verb + " NAME (schedule list shows them).");
        Found found = FindSchedule(*named);
        if (*verb == "next") {
            const std::optional<unsigned> count = Count(request.count, 5);
            if (!count)
                return Fail("--count takes a number of 1 to 100, not '" + OneLine(*request.count) + "'.");
            const std::vector<std::string> runs =
                found.engine->CheckCalendar(found.schedule.calendar, static_cast<int>(*count), m_out);
            m_out << "Next runs of " << found.schedule.name << " (" << OneLine(found.schedule.calendar) << ", "
                  << found.engine->Name() << "):\n";
            for (const std::string& run : runs)
                m_out << "  " << run << '\n';
            return 0;
        }
        if (*verb == "run") {
            if (found.schedule.command.empty())
                return Fail("The schedule " + *named +
                            " was changed by hand, and its command line cannot be read; remove it and add it again.");
            const ScheduleLaunch launch = found.engine->LaunchOf(found.schedule);
            m_out << "Running " << found.schedule.name << " now, as its timer would: " << ShownCommand(launch.argv)
                  << '\n';
            // The run reports its own outcome; its status is the runner's.
            return RunInForeground(launch, m_out);
        }
        found.engine->Remove(found.schedule, m_out);
        m_out << "Removed the schedule " << found.schedule.name << " (" << found.engine->Where() << ").\n";
        return 0;
    } catch (const ScheduleError& refused) {
        return Fail(refused.what());
    } catch (const JobError& refused) {
        return Fail(refused.what());
    }
}

// Checks the options, script, instance, name, notifier, texts and calendar before it calls the
// engine's Add, so a refusal on the way leaves no schedule written. Some refusals are returned
// through Fail and others thrown, for Schedules to catch.
int Console::AddSchedule(const ScheduleRequest& request)
{
    if (!request.script || !request.calendar)
        return Fail("Give the script with --script FILE and its calendar with --on-calendar EXPR. Usage: " +
                    std::string(m_usage));
    if (request.keepLast && request.keepDays)
        return Fail("Give --keep-last N or --keep-days D, not both.");
    // Holds the option and its value as two words, or nothing. The number goes into the stored
    // command as it was typed, so the run reads and checks it again.
    std::vector<std::string> keep;
    if (const std::optional<std::string>& given = request.keepLast ? request.keepLast : request.keepDays) {
        if (!RetentionCount(*given))
            return Fail(std::string(request.keepLast ? "--keep-last" : "--keep-days") +
                        " takes a number of 1 to 100000, not '" + OneLine(*given) + "'.");
        keep = {request.keepLast ? "--keep-last" : "--keep-days", *given};
    }
    const std::string script = fs::absolute(*request.script).lexically_normal().string();
    const BackupDefinition definition = ReadScriptToSchedule(script);
    if (!keep.empty() && definition.procedure != CopyProcedure::ToDirectory)
        return Fail("The script copies to " +
                    std::string(definition.procedure == CopyProcedure::ToTape ? "a tape" : "a command") +
                    ", whose backups the console never expires; " + keep.front() +
                    " applies to run folders. Leave it out.");
    const std::string instanceFolder = fs::absolute(m_instanceFolder).lexically_normal().string();
    // Compares the name in the script with that of the instance the folder really holds, so a
    // mismatch shows up now and not at each timed run.
    if (Instance().Name() != definition.instance)
        return Fail("The script is for the instance " + OneLine(definition.instance) + ", but the instance in " +
                    instanceFolder + " is " + Instance().Name() +
                    "; its runs would be refused. Give that instance with --instance FOLDER.");
    // A name made from the script's path goes through the same test as a given one; the hint at
    // --name is added only when the person did not choose it.
    const std::string name = request.name.value_or(ScheduleNameFor(script));
    if (const std::string problem = ScheduleNameProblem(name); !problem.empty())
        return Fail(problem + (request.name ? "" : " Give a name with --name NAME."));

    ::Schedule schedule{
        name,
        *request.calendar,
        {ConsoleProgram(), "--instance", instanceFolder, "run-backup", "--script", script, "--trigger", "timer"},
        RunEnvironment()};
    schedule.command.insert(schedule.command.end(), keep.begin(), keep.end());
    if (request.testRestore)
        schedule.command.push_back("--test-restore");
    if (request.notify) {
        std::vector<std::string> words;
        try {
            // The split words serve only to test the command and find its program; the schedule
            // stores the text as it was typed, as a single word after --notify, and run-backup
            // splits it again.
            words = SplitCommandWords(*request.notify);
        } catch (const BackupScriptError& refused) {
            return Fail("--notify takes a command, as the copy command is written: " + refused.Reason() + ".");
        }
        if (words.empty())
            return Fail("--notify takes a command, such as --notify \"notify-send {SORV backup failed}\".");
        if (FindProgram(words.front()).empty())
            return Fail("The notifier's program " + OneLine(words.front()) +
                        " is not found on PATH; give its full path, since the timer's PATH may be shorter.");
        schedule.command.insert(schedule.command.end(), {"--notify", *request.notify});
    }
    CheckTexts(schedule);
    // The engines are all searched, not just the one about to be chosen, because next, run and
    // remove know a schedule by its name alone.
    for (std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
        for (const ::Schedule& held : engine->List()) {
            if (held.name == name)
                return Fail("A schedule named " + name + " exists already (" + engine->Where() +
                            "). Remove it first with schedule remove " + name + ", or give another --name.");
        }
    }

    const std::unique_ptr<ScheduleEngine> engine = ChooseEngine(request.engine, m_out);
    // Asked before Add, so a calendar the engine throws out ends the command with no schedule
    // added. An empty answer is not an error; only the heading and its lines are left out.
    const std::vector<std::string> next = engine->CheckCalendar(schedule.calendar, kShownNextRuns, m_out);
    if (!next.empty()) {
        m_out << "Next runs of " << OneLine(schedule.calendar) << ":\n";
        for (const std::string& run : next)
            m_out << "  " << run << '\n';
    }
    engine->Add(schedule, m_out);
    m_out << "Schedule " << name << " runs " << script << " on " << instanceFolder << ", " << OneLine(schedule.calendar)
          << (keep.empty() ? "" : ", then " + keep[0] + " " + keep[1])
          << (request.testRestore ? ", each complete run restored into a scratch folder to prove it restores" : "")
          << (request.notify ? ", with notice of a run that does not end complete" : "") << ".\n";
    if (std::string(engine->Name()) == "systemd") {
        if (const std::string note = LingerNote(); !note.empty())
            m_out << note << '\n';
    }
    return 0;
}

int Console::ListSchedules()
{
    std::unique_ptr<RunHistory> history;
    // A history that cannot be read costs only the LAST column: history stays null, LastRun gives
    // a dash for each schedule, and the rest is listed as usual.
    try {
        history = RunHistory::OpenForReading(DefaultHistoryPath());
    } catch (const HistoryError& unreadable) {
        m_err << "warning: " << unreadable.what() << " The last runs are not shown.\n";
    }
    std::vector<std::vector<std::string>> rows = {{"NAME", "ENGINE", "CALENDAR", "NEXT", "LAST", "SCRIPT"}};
    std::vector<std::string> places;
    for (const std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
        places.push_back(engine->Where());
        const std::vector<::Schedule> schedules = engine->List();
        const std::map<std::string, std::string> next = engine->NextRuns(schedules);
        for (const ::Schedule& schedule : schedules) {
            const auto nextRun = next.find(schedule.name);
            const std::string script = CommandOption(schedule, "--script");
            // A question mark stands for an empty calendar, a dash in NEXT for a schedule that
            // NextRuns gave nothing for. A command without --script still gets its row, so that a
            // schedule edited by hand can be seen and removed by name.
            rows.push_back({schedule.name, engine->Name(), schedule.calendar.empty() ? "?" : OneLine(schedule.calendar),
                            nextRun == next.end() ? "-" : OneLine(nextRun->second), LastRun(history.get(), schedule),
                            script.empty() ? "(changed by hand; cannot be read)" : OneLine(script)});
        }
    }
    if (rows.size() == 1) {
        std::string where;
        for (const std::string& place : places)
            where += (where.empty() ? "" : " or ") + place;
        m_out << "No schedule is set up (in " << where << ").\n";
        return 0;
    }
    PrintTable(m_out, rows);
    return 0;
}
