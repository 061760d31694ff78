#pragma once
// Expiring old backups in a destination folder: --keep-last N keeps the N
// newest whole runs of the instance, --keep-days D the runs of the last D
// days and the newest one older than that, so that a run is always there
// to restore from, however long no run succeeded.
//
// Only a whole run folder of the instance counts, and only such a folder
// is ever removed: a folder (never a link) directly in the destination,
// named <INSTANCE>-<UTC stamp> (with the -N a second run in the same second
// gets), without .incomplete, without MANIFEST.partial, whose MANIFEST is
// a file that reads whole and names the instance. Everything else is left
// as it is, and named with the reason. A folder is first renamed to
// <name>.expiring, so that a removal cut short never leaves a folder that
// looks whole; the next expiry of the folder finishes such a removal.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct BackupResult;
struct BackupRunOptions;
class BackupLog;
class RunRecorder;

struct RetentionRule {
    enum class Kind { KeepLast, KeepDays };
    Kind kind = Kind::KeepLast;
    unsigned count = 0; // runs, or days
};

// "--keep-last 3", "--keep-days 7".
std::string DescribeRule(const RetentionRule& rule);
// The count of --keep-last or --keep-days as typed: 1 to 100000, digits only.
std::optional<unsigned> RetentionCount(const std::string& text);

enum class FolderFate {
    Kept,     // a whole run the rule keeps
    Expired,  // a whole run the rule removes
    Left,     // not a whole run of the instance: never touched
    Leftover, // a removal that was cut short (<run>.expiring): finished
};

struct FolderVerdict {
    std::string name; // inside the destination
    FolderFate fate = FolderFate::Left;
    std::string reason;
};

struct ExpiryPlan {
    std::string destination;
    std::string instance;
    RetentionRule rule;
    std::vector<FolderVerdict> folders; // by name
};

// Judges every entry of the destination; the run folder justMade (a
// path, or empty) is kept whatever the rule says. Raises JobError when
// the destination cannot be read.
ExpiryPlan PlanExpiry(const std::string& destination, const std::string& instance, const RetentionRule& rule,
                      std::time_t now, const std::string& justMade = "");

struct RemovalOutcome {
    std::string folder; // its path, as it was named before the removal
    bool removed = false;
    std::string problem;
};

// Removes the plan's expired folders, each checked again just before, and
// finishes the leftovers; said hears a line for each. Never raises.
std::vector<RemovalOutcome> CarryOutExpiry(const ExpiryPlan& plan, const std::function<void(const std::string&)>& said);

// After a run that ended complete and verified: applies the run's rule to
// its destination folder, never removing the run itself, every removal in
// the log and the history. A tape or a command is never expired. What
// failed, empty when nothing did; the run's status never changes, but its
// result line says what could not be removed.
std::string ExpireAfterRun(const BackupRunOptions& options, BackupResult& result, RunRecorder& history, BackupLog& log);
