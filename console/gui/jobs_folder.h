#pragma once
// The navigator's Jobs folder: the schedules the system's timers hold (each
// with its calendar, next run and last result) and the history's runs and
// restores, newest first, with the commands on them. What it read last is
// kept here, so the details pane and the commands see the records the tree shows.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/gui/navigator.h"
#include "jobs/run_history.h"
#include "jobs/schedule_units.h"

#include <wx/defs.h>

// The Jobs folder's menu commands, as its menus send them.
enum : int {
    kJobsShowLog = wxID_HIGHEST + 200,
    kJobsRestoreRun,
    kJobsRunNow,
    kJobsRemoveSchedule,
    kJobsRefresh,
    kJobsScheduleScript,
};

struct NavigatorFrame::JobsRecords {
    struct Held {
        std::string engine; // "systemd" or "cron"
        Schedule schedule;
        std::string next;
        std::string last;
    };
    std::vector<Held> schedules;
    std::string schedulesProblem; // why they could not be read
    std::vector<RunEntry> runs;
    std::string runsProblem;

    const Held* ScheduleNamed(const std::string& name) const;
    const RunEntry* RunOf(const std::string& id) const;
};

// A run's line in the tree: "2027-01-01 02:30:12  backup  complete  12s  3.1 MB".
std::string RunLabel(const RunEntry& entry);
// A duration in milliseconds as a person reads it: "850 ms", "12 s", "3 min 4 s", "1 h 2 min".
std::string DurationText(long long ms);
// A size in bytes: "512 bytes", "3.1 MB".
std::string BytesText(std::uint64_t bytes);
