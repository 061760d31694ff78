#pragma once
// The history of backup runs: one record per run in a small SQLite file,
// <home>/sysman/history.db, written by the runner itself when a run begins
// and again when it ends, and read by the consoles. Runs of several
// instances write the one file at once (WAL, a busy timeout, a
// transaction per write). The file and the folder it makes are for its
// user alone.
//
// A record with no end is judged when it is read: running while the
// process that began it still runs, killed once that process is gone. The
// process is known by its number and its start time, so a number given to
// another program since does not keep a dead run "running".

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// What started a run.
enum class RunTrigger { CommandLine, Window, Timer };

// "command-line", "window", "timer": the names stored and shown.
const char* TriggerName(RunTrigger trigger);
std::optional<RunTrigger> TriggerNamed(std::string_view name);

// What a record is of: a backup run or a restore.
enum class RunKind { Backup, Restore };
// "backup", "restore".
const char* KindName(RunKind kind);

// Whether a complete backup run was restored into a scratch folder after
// it (run-backup --test-restore): not asked, restored with every file's
// digest as recorded, failed, or not tried (a run through a command has
// nothing to fetch its files back with).
enum class TestRestore { NotAsked, Restored, Failed, NotTried };
// "", "restored", "failed", "not-tried".
const char* TestRestoreName(TestRestore state);

enum class RunStatus { Running, Complete, Refused, Failed, Killed };
// "running", "complete", "refused", "failed", "killed".
const char* StatusName(RunStatus status);

struct RunRecord {
    long long id = 0;
    RunKind kind = RunKind::Backup;
    std::string started; // UTC, "2026-12-24T02:30:12.345Z"
    std::string ended;   // empty while no end is recorded
    RunTrigger trigger = RunTrigger::CommandLine;
    std::string script; // empty for a restore
    std::string instanceFolder;
    // Known once the script was read: its SHA-256, the instance it names,
    // its mode (up-online, up-offline, down), its procedure (directory,
    // tape, command) and destination (the folder, the device or the command).
    std::string scriptSha256;
    std::string instance;
    std::string mode;
    std::string procedure;
    std::string destination;
    // For a restore: procedure is the kind of backup restored from, mode
    // that backup's, destination the folder restored into (empty: the
    // instance itself) and runFolder the backup (its folder, tape or
    // manifest).
    std::vector<std::string> tablespaces; // the script's, or those restored
    // Known once the run was planned: the files it set out to copy.
    std::optional<std::uint64_t> files;
    std::optional<std::uint64_t> bytes;
    // Known at the end: the runner's exit status (0, 1 or 2) and result line.
    std::optional<int> exitStatus;
    std::string result;
    std::string runFolder; // the run folder, the tape, or the manifest beside the log
    std::string log;
    long long process = 0;
    std::string processStart; // what tells this process from a later one with its number
    TestRestore testRestore = TestRestore::NotAsked;
    std::string testRestoreReason; // what the test restore found, or why it was not tried
};

// A run folder expired: after a run (runId), or by hand with sorvcon expire.
struct RemovalRecord {
    long long id = 0;
    std::optional<long long> runId; // none for an expiry by hand
    std::string at;                 // as RunRecord::started
    std::string instance;
    std::string destination;
    std::string folder; // the run folder's path, as it was named
    std::string rule;   // "--keep-last 3"
    bool removed = false;
    std::string problem; // why it could not be removed
    std::string log;     // the log that tells of it
};

struct RunEntry {
    RunRecord record;
    RunStatus status = RunStatus::Running;
    std::optional<long long> durationMs; // from start to end, when both are known
};

class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const std::string& text) : std::runtime_error(text) {}
};

class RunHistory {
public:
    // Opens the history at path for writing, making the file (0600) and
    // its missing folders (0700) first. Raises HistoryError saying why not.
    static std::unique_ptr<RunHistory> OpenForWriting(const std::string& path);
    // Opens an existing history; nullptr when there is no file at path (no
    // run was recorded yet). Raises HistoryError when it cannot be read.
    static std::unique_ptr<RunHistory> OpenForReading(const std::string& path);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    const std::string& Path() const { return m_path; }

    // Inserts the record and gives it its id. Raises HistoryError.
    void Insert(RunRecord& record);
    // Writes every field of the record again. Raises HistoryError.
    void Update(const RunRecord& record);

    // The layout the file has (after OpenForWriting: the newest).
    int Layout() const { return m_layout; }

    // The newest runs and restores first, at most limit of them.
    std::vector<RunEntry> Latest(std::size_t limit);
    std::optional<RunEntry> Find(long long id);
    // The newest run of the script on the instance folder with that trigger.
    std::optional<RunEntry> LatestOf(const std::string& script, const std::string& instanceFolder, RunTrigger trigger);

    // Records a removal and gives it its id. Raises HistoryError.
    void InsertRemoval(RemovalRecord& removal);
    // The removals after the run, in their order.
    std::vector<RemovalRecord> RemovalsAfter(long long runId);

private:
    RunHistory(std::string path, sqlite3* db);
    void Prepare();
    std::string Columns() const; // as the file's layout has them
    std::vector<RunEntry> Select(const char* sql, long long value);

    std::string m_path;
    sqlite3* m_db;
    int m_layout = 0; // as found or brought up to
};

// <home>/sysman/history.db.
std::string DefaultHistoryPath();
// The time now as RunRecord keeps it.
std::string HistoryTimeNow();
// This process's start, as RunRecord::processStart keeps it ("" when the
// system does not tell).
std::string ProcessStartOf(long long process);
// The status of a record as read now.
RunStatus StatusOf(const RunRecord& record);
