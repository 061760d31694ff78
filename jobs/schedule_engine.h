#pragma once
// The engines that run schedules, never a scheduler of our own: the
// user's systemd manager, with a service and a timer unit per schedule in
// the user's unit folder, or, where no user manager runs, the user's
// crontab, with SORV's lines in one marked block. One small type per
// engine behind this interface. A new schedule goes to the engine chosen
// (ChooseEngine); an existing one is found wherever it is, since both
// engines share one set of names.
//
// Every program is called by its name on PATH (systemctl, loginctl,
// crontab, systemd-analyze), with no shell between, and none of them is
// ever asked for privileges.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/schedule_units.h"

class ScheduleError : public std::runtime_error {
public:
    explicit ScheduleError(const std::string& text) : std::runtime_error(text) {}
};

// What the engine starts a run with: the program, its words and what it adds to the environment.
struct ScheduleLaunch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

class ScheduleEngine {
public:
    virtual ~ScheduleEngine() = default;

    // "systemd" or "cron".
    virtual const char* Name() const = 0;
    // Where it keeps its schedules, for the person.
    virtual std::string Where() const = 0;
    // Checks the calendar as this engine reads it and gives its next count
    // runs (none when they cannot be told, and told says why). Raises
    // ScheduleError saying what it does not read and what it would.
    virtual std::vector<std::string> CheckCalendar(const std::string& calendar, int count, std::ostream& told) = 0;
    // Writes the schedule and sets it going. When that fails, nothing of it
    // is left, and ScheduleError says why.
    virtual void Add(const Schedule& schedule, std::ostream& told) = 0;
    // The schedules it holds, by name. Raises ScheduleError when they cannot be read.
    virtual std::vector<Schedule> List() = 0;
    // What the engine says of each schedule's next run, by name.
    virtual std::map<std::string, std::string> NextRuns(const std::vector<Schedule>& schedules) = 0;
    // Stops and removes the schedule. Raises ScheduleError when it may still run.
    virtual void Remove(const Schedule& schedule, std::ostream& told) = 0;
    // The command line the engine runs for the schedule (one it holds, as List gave it).
    virtual ScheduleLaunch LaunchOf(const Schedule& schedule) = 0;
};

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
std::string UserUnitFolder();
std::unique_ptr<ScheduleEngine> MakeSystemdEngine(const std::string& unitFolder);
std::unique_ptr<ScheduleEngine> MakeCronEngine();

// The engine a new schedule goes to: the one named ("systemd", "cron"),
// else systemd where the user's manager answers, else cron where crontab
// is installed; told says which and why. Raises ScheduleError when none can be used.
std::unique_ptr<ScheduleEngine> ChooseEngine(const std::optional<std::string>& named, std::ostream& told);
// Every engine that may hold schedules here: systemd always (its units are
// files), cron where crontab is installed.
std::vector<std::unique_ptr<ScheduleEngine>> EnginesHere();

// Why the user's systemd manager cannot be used; empty when it answers.
std::string UserManagerProblem();
// What a user timer needs to run while nobody is logged in, when the
// user's manager does not linger; empty when it does.
std::string LingerNote();

// The text as a sentence: a full stop at its end.
std::string Sentence(std::string text);

// Runs one of the engines' tools: its output, or ScheduleError with the
// command line and what the tool said.
std::string RunEngineTool(const std::vector<std::string>& argv, const std::string& input = "");
