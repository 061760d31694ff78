// The systemd engine: sorv-backup-NAME.service (the run) and
// sorv-backup-NAME.timer (its calendar) in the user's unit folder. Both
// are checked by systemd-analyze in a scratch folder before either is
// written; each is written whole (a temporary file, synced, renamed, the
// folder synced), then the manager reloads and the timer is enabled and
// started. A step that fails takes back every step before it.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jobs/child_process.h"
#include "jobs/file_stream.h"
#include "jobs/schedule_calendar.h"
#include "jobs/schedule_engine.h"
#include "toolkit/failure_text.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened gives an empty text, not an error; ReadUnits then
// finds no keys in it, and List shows the schedule by its name alone.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A folder of the console's own for the checks, removed with everything in it.
class ScratchFolder {
public:
    // mkdtemp replaces the six X in the pattern itself, so the string holds the real path after
    // the call. If it fails the constructor throws, and no destructor runs on a folder that was
    // never made.
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorv-units-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw ScheduleError("No scratch folder could be made to check the units in: " +
                                std::string(std::strerror(errno)) + ". Check that TMPDIR (or /tmp) is writable.");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The error is taken and dropped, since a destructor that runs during another failure must
        // not throw.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Every unit path is built from m_folder and the schedule's name, and the files themselves are the
// record: List reads them back from the folder. Changes to the files are followed by a
// daemon-reload, without which the manager would go on with what it had loaded.
class SystemdEngine : public ScheduleEngine {
public:
    explicit SystemdEngine(std::string folder) : m_folder(std::move(folder)) {}

    const char* Name() const override { return "systemd"; }
    std::string Where() const override { return "systemd user units in " + m_folder; }

    std::vector<std::string> CheckCalendar(const std::string& calendar, int count, std::ostream& told) override
    {
        // There are three outcomes: a refusal by systemd-analyze throws, its approval brings the
        // next runs along, and where it is not installed the common forms are worked out here.
        const AnalyzerAnswer answer = AnalyzeCalendar(calendar, count);
        if (answer.installed && !answer.accepted)
            throw ScheduleError("systemd does not read the calendar '" + calendar + "': " + answer.said +
                                ". See systemd.time(7) for its forms, such as \"Mon..Fri 02:30\".");
        if (answer.installed)
            return answer.next;
        told << "systemd-analyze is not installed, so neither the calendar nor the units are checked before the "
                "timer is loaded; the user's manager checks them then.\n";
        if (const std::optional<CommonCalendar> common = ReadCommonCalendar(calendar))
            return CommonNextRuns(*common, std::time(nullptr), count);
        // Without systemd-analyze, a calendar outside the common forms is let through with no runs
        // to show, since it may still be one that systemd reads.
        return {};
    }

    // Everything that can be refused without a trace comes first: the name, then the units' text,
    // then the folder. From the first WriteUnit on, a failure goes through TakeBack.
    void Add(const Schedule& schedule, std::ostream& told) override
    {
        const std::string service = ServiceUnitName(schedule.name);
        const std::string timer = TimerUnitName(schedule.name);
        for (const std::string& unit : {service, timer}) {
            std::error_code error;
            // symlink_status looks at the name itself, so a link whose target is gone also counts
            // as taken.
            if (fs::exists(fs::symlink_status(m_folder + "/" + unit, error)))
                throw ScheduleError("A schedule named " + schedule.name + " exists already (" + m_folder + "/" + unit +
                                    "). Remove it first with schedule remove " + schedule.name +
                                    ", or give another --name.");
        }
        const UnitFiles units = RenderUnits(schedule);
        Verify(service, timer, units, told);
        // The call returns an errno value, 0 when the folder is there.
        if (const int error = TovUtility::MakePrivateFolders(m_folder))
            throw ScheduleError("The unit folder '" + m_folder + "' cannot be made: " + std::strerror(error) + ".");

        // Lists the units this call has put in place, so that TakeBack removes these and no
        // others.
        std::vector<std::string> written;
        bool enableTried = false;
        try {
            // The service comes before the timer, so that a timer file is not there without the
            // service it starts.
            for (const auto& [unit, text] : {std::pair{service, units.service}, std::pair{timer, units.timer}}) {
                WriteUnit(unit, text);
                written.push_back(unit);
            }
            RunEngineTool({"systemctl", "--user", "daemon-reload"});
            // Set before the call, since enable --now can make its link and then fail to start the
            // timer; that link must be taken back too.
            enableTried = true;
            RunEngineTool({"systemctl", "--user", "enable", "--now", timer});
        } catch (...) {
            // catch (...) names no exception, so its text is fetched here, before TakeBack runs
            // commands that may fail in their own way.
            const std::string failure = CurrentFailureText();
            TakeBack(timer, written, enableTried, told);
            throw ScheduleError("The schedule " + schedule.name + " was not made: " + Sentence(failure) +
                                " Nothing of it was left.");
        }
        told << "Wrote " << m_folder << "/" << service << " and " << timer << "; the timer is enabled and started.\n";
    }

    std::vector<Schedule> List() override
    {
        std::vector<Schedule> schedules;
        std::error_code error;
        // A folder that does not exist means that no schedule was made yet, which is not an error.
        if (!fs::is_directory(m_folder, error))
            return schedules;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
            const std::string file = entry.path().filename().string();
            // The 6 is the length of ".timer": sorv-backup-nightly.timer has 25 characters, less
            // 12 for the prefix and 6 for the ending leaves the 7 of nightly. Service files are
            // passed over, so each schedule is counted once, by its timer.
            if (file.starts_with(kUnitPrefix) && file.ends_with(".timer"))
                names.push_back(file.substr(kUnitPrefix.size(), file.size() - kUnitPrefix.size() - 6));
        }
        // If the folder cannot be opened the iterator starts at its end and the loop does nothing,
        // so the error is looked at here.
        if (error)
            throw ScheduleError("The unit folder '" + m_folder + "' cannot be read: " + error.message() + ".");
        // A folder gives its entries in no set order; sorting keeps the list the same from one
        // call to the next.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string timer = ReadText(m_folder + "/" + TimerUnitName(name));
            const std::string service = ReadText(m_folder + "/" + ServiceUnitName(name));
            std::optional<Schedule> schedule = ReadUnits(name, service, timer);
            // One edited by hand is still listed, to be removed.
            schedules.push_back(schedule ? std::move(*schedule) : Schedule{name, "", {}, {}});
        }
        return schedules;
    }

    std::map<std::string, std::string> NextRuns(const std::vector<Schedule>& schedules) override
    {
        std::map<std::string, std::string> next;
        // Without a unit name, systemctl show would print the manager's own properties.
        if (schedules.empty())
            return next;
        std::vector<std::string> argv = {"systemctl", "--user", "show", "-p", "Id", "-p", "NextElapseUSecRealtime"};
        for (const Schedule& schedule : schedules)
            argv.push_back(TimerUnitName(schedule.name));
        std::string shown;
        try {
            shown = RunEngineTool(argv);
        } catch (const ScheduleError&) {
            // A silent manager is no reason to fail: each schedule gets this text in place of a
            // time, and the list can still be shown.
            for (const Schedule& schedule : schedules)
                next[schedule.name] = "(the user's manager does not answer)";
            return next;
        }
        // Blocks of "Id=..." and "NextElapseUSecRealtime=...", one per unit.
        std::istringstream lines(shown);
        // The unit whose block is being read; an elapse line belongs to the last Id line above it.
        std::string unit;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("Id="))
                unit = line.substr(3);
            else if (line.starts_with("NextElapseUSecRealtime=") && unit.starts_with(kUnitPrefix) &&
                     unit.ends_with(".timer")) {
                // 23 is the length of "NextElapseUSecRealtime=".
                const std::string value = line.substr(23);
                next[unit.substr(kUnitPrefix.size(), unit.size() - kUnitPrefix.size() - 6)] =
                    value.empty() || value == "n/a" || value == "0" ? "(the timer is not active)" : value;
            }
        }
        return next;
    }

    // The timer is disabled while its unit file is still there to be read, then the files go, then
    // the manager reloads. The first and last steps may fail without stopping the others, so the
    // files are removed even where no manager runs.
    void Remove(const Schedule& schedule, std::ostream& told) override
    {
        const std::string timer = TimerUnitName(schedule.name);
        std::string disableProblem;
        try {
            RunEngineTool({"systemctl", "--user", "disable", "--now", timer});
        } catch (const ScheduleError& refused) {
            disableProblem = refused.what();
        }
        RemoveFiles(schedule.name);
        std::string reloadProblem;
        try {
            RunEngineTool({"systemctl", "--user", "daemon-reload"});
        } catch (const ScheduleError& refused) {
            reloadProblem = refused.what();
        }
        // The reload shows whether a manager is there at all. If it worked and disable did not, a
        // manager is running that may still hold the timer, so this is an error.
        if (!disableProblem.empty() && reloadProblem.empty())
            throw ScheduleError("The units of " + schedule.name + " are removed, but the timer could not be stopped: " +
                                Sentence(disableProblem) + " Stop it with systemctl --user stop " + timer + ".");
        // Here the reload has failed as well, which is taken to mean that no manager is running.
        if (!disableProblem.empty())
            told << "No user manager answers (" << reloadProblem << "), so nothing runs the timer; its units are "
                 << "removed.\n";
        else if (!reloadProblem.empty())
            told << "warning: the user's manager did not reload: " << Sentence(reloadProblem)
                 << " Run systemctl --user daemon-reload.\n";
    }

    // systemd starts the program itself without a shell, so the words and the environment go out
    // as they are.
    ScheduleLaunch LaunchOf(const Schedule& schedule) override { return {schedule.command, schedule.environment}; }

private:
    void Verify(const std::string& service, const std::string& timer, const UnitFiles& units, std::ostream& told)
    {
        // Lives until Verify returns or throws, so the files are there as long as the analyzer
        // reads them and are gone afterwards.
        const ScratchFolder scratch;
        const std::string runtime = scratch.Path() + "/runtime";
        if (mkdir(runtime.c_str(), 0700) != 0)
            throw ScheduleError("The units could not be checked: " + std::string(std::strerror(errno)) + ".");
        std::vector<std::string> files;
        for (const auto& [unit, text] : {std::pair{service, units.service}, std::pair{timer, units.timer}}) {
            // The copies keep their real names and share one folder, since systemd tells a unit's
            // type by its ending and a timer finds its service by name.
            files.push_back(scratch.Path() + "/" + unit);
            // The stream is a temporary that closes at the end of this statement, so the text is
            // on file before VerifyUnits reads it.
            std::ofstream(files.back(), std::ios::binary) << text;
        }
        const AnalyzerAnswer answer = VerifyUnits(files, runtime);
        // A missing analyzer is not a refusal, and Add goes on; CheckCalendar is what tells the
        // person about it.
        if (!answer.installed)
            return;
        if (!answer.accepted)
            throw ScheduleError("systemd-analyze --user verify refuses the units, so nothing was written:\n" +
                                answer.said);
        told << "systemd-analyze --user verify accepts the units.\n";
    }

    void WriteUnit(const std::string& unit, const std::string& text)
    {
        try {
            WriteNewFile(m_folder + "/" + unit, text);
        } catch (const JobError& unwritten) {
            // The rest of the engine, and those who call it, deal in ScheduleError, so the
            // JobError of the file helpers is turned into one.
            throw ScheduleError(std::string(unwritten.what()) + ".");
        }
    }

    // What enable made, and the files; a failure here is told, since the
    // schedule's own failure is what the person must hear first.
    void TakeBack(const std::string& timer, const std::vector<std::string>& written, bool enableTried,
                  std::ostream& told)
    {
        // Disabled before the files go, because systemctl reads the unit file to know which links
        // to remove.
        if (enableTried) {
            try {
                RunEngineTool({"systemctl", "--user", "disable", "--now", timer});
            } catch (const ScheduleError&) {
                // Enable may have made nothing to take back.
            }
        }
        for (const std::string& unit : written) {
            // A file that is already gone is what was wanted. Any other error is told and the loop
            // goes on, so one stuck file does not keep the other.
            if (unlink((m_folder + "/" + unit).c_str()) != 0 && errno != ENOENT)
                told << "warning: " << m_folder << "/" << unit << " could not be removed: " << std::strerror(errno)
                     << ". Remove it by hand.\n";
        }
        try {
            // Makes the removal last through a power cut, as the writing was.
            if (!written.empty())
                SyncFolder(m_folder);
        } catch (const JobError& unsynced) {
            told << "warning: " << unsynced.what() << ".\n";
        }
        // With no file written, the manager has loaded nothing new and needs no reload.
        if (written.empty())
            return;
        try {
            RunEngineTool({"systemctl", "--user", "daemon-reload"});
        } catch (const ScheduleError&) {
            // A manager that did not load them has nothing to forget.
        }
    }

    void RemoveFiles(const std::string& name)
    {
        const std::string wanted = m_folder + "/timers.target.wants/" + TimerUnitName(name);
        std::error_code error;
        // Enable's link, should disable not have reached the manager.
        if (fs::is_symlink(fs::symlink_status(wanted, error)))
            fs::remove(wanted, error);
        // The timer goes first: if the service then cannot be removed, no timer is left that would
        // start it. A file already missing is no error, so a Remove that stopped halfway can be
        // run again.
        for (const std::string& unit : {TimerUnitName(name), ServiceUnitName(name)}) {
            const std::string path = m_folder + "/" + unit;
            if (unlink(path.c_str()) != 0 && errno != ENOENT)
                throw ScheduleError(path + " could not be removed: " + std::strerror(errno) + ".");
        }
        try {
            SyncFolder(m_folder);
        } catch (const JobError& unsynced) {
            throw ScheduleError(std::string(unsynced.what()) + ".");
        }
    }

    std::string m_folder;
};

} // namespace

std::unique_ptr<ScheduleEngine> MakeSystemdEngine(const std::string& unitFolder)
{
    return std::make_unique<SystemdEngine>(unitFolder);
}
