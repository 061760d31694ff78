/*
 * Keeps the records of backup and restore runs, and of removed run folders, in an SQLite file.
 * OpenForWriting makes the file if needed and brings its tables up to date; OpenForReading leaves
 * an older layout as it is, and the queries adapt to it. Insert gives a record its id, which
 * Update later needs to write the same row again. Whether a run is still running is not stored:
 * each read works it out from the exit status and the recorded process. Failures of SQLite are
 * raised as HistoryError with its message.
 */
#include "jobs/run_history.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// A new layout appends a step; a file is brought up to date when it is
// opened for writing, in one transaction. Layout N is what the first N
// steps make.
constexpr const char* kFirstLayout = R"(
CREATE TABLE run (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started TEXT NOT NULL,
    ended TEXT,
    started_by TEXT NOT NULL CHECK (started_by IN ('command-line', 'window', 'timer')),
    script TEXT NOT NULL,
    instance_folder TEXT NOT NULL,
    script_sha256 TEXT,
    instance TEXT,
    mode TEXT,
    procedure TEXT,
    destination TEXT,
    files INTEGER,
    bytes INTEGER,
    exit_status INTEGER CHECK (exit_status IN (0, 1, 2)),
    result TEXT,
    run_folder TEXT,
    log TEXT,
    process INTEGER NOT NULL,
    process_start TEXT
);
)";

// The run folders expired, after a run or by hand.
constexpr const char* kRemovals = R"(
CREATE TABLE removal (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    run_id INTEGER REFERENCES run(id),
    at TEXT NOT NULL,
    instance TEXT NOT NULL,
    destination TEXT NOT NULL,
    folder TEXT NOT NULL,
    rule TEXT NOT NULL,
    removed INTEGER NOT NULL CHECK (removed IN (0, 1)),
    problem TEXT,
    log TEXT
);
CREATE INDEX removal_after_run ON removal (run_id);
)";

// Restores in the same table (their ids and order shared with the runs),
// the tablespaces of each record, and what a test restore after a run found.
constexpr const char* kRestores = R"(
ALTER TABLE run ADD COLUMN kind TEXT NOT NULL DEFAULT 'backup' CHECK (kind IN ('backup', 'restore'));
ALTER TABLE run ADD COLUMN tablespaces TEXT;
ALTER TABLE run ADD COLUMN test_restore TEXT CHECK (test_restore IN ('restored', 'failed', 'not-tried'));
ALTER TABLE run ADD COLUMN test_restore_reason TEXT;
)";

// The index of a step is the layout it starts from: a file of layout 1 gets kRemovals and
// kRestores. Steps already applied are not run again, so a change to an old one would not reach
// existing files, and their order must stay.
constexpr const char* kLayoutSteps[] = {kFirstLayout, kRemovals, kRestores};
// Follows the number of steps, 3 here, so appending a step raises the layout by itself.
constexpr int kLayout = static_cast<int>(std::size(kLayoutSteps));

// Another run may be writing its record; a write waits this long for it.
constexpr int kBusyMilliseconds = 5000;

// ReadRecord reads these by position, so the order here and there must change together.
constexpr const char* kColumns = "id, started, ended, started_by, script, instance_folder, script_sha256, instance, "
                                 "mode, procedure, destination, files, bytes, exit_status, result, run_folder, log, "
                                 "process, process_start";
// What the third layout added; a file of an earlier one reads as backups without them.
constexpr const char* kRestoreColumns = ", kind, tablespaces, test_restore, test_restore_reason";
// Fills the same four positions, with the values the third step gives to existing rows, so
// ReadRecord needs no case for older files. The leading comma continues kColumns.
constexpr const char* kRestoreColumnsBefore = ", 'backup', NULL, NULL, NULL";

// NotAsked is missing because its name is empty and it is stored as NULL; there is no text to
// recognise it by.
constexpr TestRestore kTestRestores[] = {TestRestore::Restored, TestRestore::Failed, TestRestore::NotTried};

// The tablespaces as stored: one name a line.
std::string JoinedNames(const std::vector<std::string>& names)
{
    // {"A", "B"} becomes "A\nB". A name must not hold a line break itself, or SplitNames would
    // give it back as two.
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "\n") + name;
    return joined;
}

std::vector<std::string> SplitNames(const std::string& joined)
{
    // An empty text gives no names, as getline fails at once, so a NULL column comes back as an
    // empty list.
    std::vector<std::string> names;
    std::istringstream lines(joined);
    for (std::string name; std::getline(lines, name);)
        names.push_back(name);
    return names;
}

// TriggerNamed knows only the triggers listed here. A new one also needs a name in TriggerName and
// a place in the CHECK of started_by, which takes a new layout step.
constexpr RunTrigger kTriggers[] = {RunTrigger::CommandLine, RunTrigger::Window, RunTrigger::Timer};

// Owns one prepared statement from construction to destruction. Parameters are numbered from 1 but
// result columns from 0, as SQLite does. It must be gone before its connection is closed for good,
// and it cannot be copied, since two owners would finalize the same statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::string& path) : m_db(db), m_path(path)
    {
        // When this raises, the destructor does not run, but nothing leaks: SQLite leaves the
        // statement null on an error.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            Fail("cannot be read");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Keeps an empty text as an empty text, which the NOT NULL columns need. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, so the value may be a temporary.
    void Exact(int index, const std::string& value)
    {
        sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    // An empty text is stored as NULL: not known (yet).
    void Text(int index, const std::string& value)
    {
        if (value.empty())
            sqlite3_bind_null(m_stmt, index);
        else
            Exact(index, value);
    }
    // No value is stored as NULL, so that an unknown number stays distinct from 0.
    void Number(int index, std::optional<long long> value)
    {
        if (value)
            sqlite3_bind_int64(m_stmt, index, *value);
        else
            sqlite3_bind_null(m_stmt, index);
    }
    // True when a row is ready to be read, false when the statement has finished. Every other
    // answer raises, including a lock that outlasted the busy wait.
    bool Step(const char* doing)
    {
        const int stepped = sqlite3_step(m_stmt);
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
            Fail(doing);
        return stepped == SQLITE_ROW;
    }
    std::string TextAt(int column) const
    {
        // The text belongs to SQLite and lasts only until the next step, so it is copied. NULL
        // becomes an empty text, which reverses what Text stores.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::optional<long long> NumberAt(int column) const
    {
        // Asked first because sqlite3_column_int64 would give 0 for a NULL.
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(m_stmt, column);
    }
    // The message is that of the connection's latest failure, so this must be called before any
    // other use of the connection.
    [[noreturn]] void Fail(const char* doing) const
    {
        throw HistoryError("The history of backup runs '" + m_path + "' " + doing + ": " + sqlite3_errmsg(m_db) + ".");
    }

private:
    sqlite3* m_db;
    // A reference, not a copy: the path given to the constructor must outlive the statement.
    const std::string& m_path;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs one or more statements that give no rows the caller needs.
void Exec(sqlite3* db, const char* sql, const std::string& path, const char* doing)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return;
    // SQLite may fail without giving a message of its own. The text is copied before it is freed.
    const std::string reason = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw HistoryError("The history of backup runs '" + path + "' " + doing + ": " + reason + ".");
}

// A value the kernel makes anew at each boot. Clock ticks count from the boot, so without it a
// process number and start time could match by chance after a restart.
std::string BootId()
{
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return id;
}

// Binds the fields in the column order that the INSERT and UPDATE statements share, and gives the
// last number used, 22, so that Update can place the id after it. Exact is used for the columns
// that are NOT NULL, Text for those that may be unknown.
int Bind(Statement& statement, const RunRecord& record)
{
    int at = 0;
    statement.Exact(++at, record.started);
    statement.Text(++at, record.ended);
    statement.Exact(++at, TriggerName(record.trigger));
    statement.Exact(++at, record.script);
    statement.Exact(++at, record.instanceFolder);
    statement.Text(++at, record.scriptSha256);
    statement.Text(++at, record.instance);
    statement.Text(++at, record.mode);
    statement.Text(++at, record.procedure);
    statement.Text(++at, record.destination);
    statement.Number(++at, record.files);
    statement.Number(++at, record.bytes);
    statement.Number(++at, record.exitStatus);
    statement.Text(++at, record.result);
    statement.Text(++at, record.runFolder);
    statement.Text(++at, record.log);
    statement.Number(++at, record.process);
    statement.Text(++at, record.processStart);
    statement.Exact(++at, KindName(record.kind));
    statement.Text(++at, JoinedNames(record.tablespaces));
    // NotAsked has an empty name and so becomes NULL, which the column's CHECK lets through; an
    // empty text would be refused.
    statement.Text(++at, TestRestoreName(record.testRestore));
    statement.Text(++at, record.testRestoreReason);
    return at;
}

// A negative number counts as unknown. Cast as it is, -1 would read as 18446744073709551615.
std::optional<std::uint64_t> Unsigned(std::optional<long long> value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

// The row must come from a SELECT of Columns(), whose 23 columns are taken here strictly in order;
// a read left out would shift all that follow.
RunRecord ReadRecord(const Statement& row)
{
    RunRecord record;
    int at = 0;
    record.id = row.NumberAt(at++).value_or(0);
    record.started = row.TextAt(at++);
    record.ended = row.TextAt(at++);
    // A name that is not known is read as the command line rather than making the whole history
    // unreadable.
    record.trigger = TriggerNamed(row.TextAt(at++)).value_or(RunTrigger::CommandLine);
    record.script = row.TextAt(at++);
    record.instanceFolder = row.TextAt(at++);
    record.scriptSha256 = row.TextAt(at++);
    record.instance = row.TextAt(at++);
    record.mode = row.TextAt(at++);
    record.procedure = row.TextAt(at++);
    record.destination = row.TextAt(at++);
    record.files = Unsigned(row.NumberAt(at++));
    record.bytes = Unsigned(row.NumberAt(at++));
    if (const auto status = row.NumberAt(at++))
        record.exitStatus = static_cast<int>(*status);
    record.result = row.TextAt(at++);
    record.runFolder = row.TextAt(at++);
    record.log = row.TextAt(at++);
    // With no exit status, 0 makes StatusOf judge the run as killed.
    record.process = row.NumberAt(at++).value_or(0);
    record.processStart = row.TextAt(at++);
    record.kind = row.TextAt(at++) == "restore" ? RunKind::Restore : RunKind::Backup;
    record.tablespaces = SplitNames(row.TextAt(at++));
    const std::string tested = row.TextAt(at++);
    // A text that matches none, as NULL does, leaves the field as RunRecord sets it up.
    for (const TestRestore state : kTestRestores) {
        if (tested == TestRestoreName(state))
            record.testRestore = state;
    }
    record.testRestoreReason = row.TextAt(at++);
    return record;
}

// Milliseconds since the epoch of a time as RunRecord keeps it.
std::optional<long long> Milliseconds(const std::string& time)
{
    // "1970-01-02T00:00:01.250Z" gives 86401 seconds, so 86401250. An empty time, such as the end
    // of a run still going, fills fewer than seven fields and gives nothing.
    std::tm utc{};
    int millis = 0;
    if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &millis) != 7)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: 2024-01 becomes 124 and 0. timegm then
    // takes the fields as UTC, where mktime would apply the local time zone.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<long long>(timegm(&utc)) * 1000 + millis;
}

// Adds what is worked out at reading time: the status and the duration. The record is moved into
// the entry last, because both are taken from it.
RunEntry Judged(RunRecord record)
{
    RunEntry entry;
    entry.status = StatusOf(record);
    const auto started = Milliseconds(record.started);
    const auto ended = Milliseconds(record.ended);
    // Both times are needed. As HistoryTimeNow follows the system clock, a clock set back during a
    // run can make the duration negative.
    if (started && ended)
        entry.durationMs = *ended - *started;
    entry.record = std::move(record);
    return entry;
}

// The layout is kept in SQLite's user_version, which is 0 in a new file until Prepare sets it.
int LayoutOf(sqlite3* db, const std::string& path)
{
    Statement version(db, "PRAGMA user_version", path);
    version.Step("cannot be read");
    return static_cast<int>(version.NumberAt(0).value_or(0));
}

// Opens an existing file only: without SQLITE_OPEN_CREATE a missing one is an error. The caller
// owns the connection.
sqlite3* OpenDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    // No link is followed: the file is the user's own, where it is named.
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        // Even a failed open usually gives a connection, which holds the message and must still be
        // closed. It is null only when there was no memory for it.
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw HistoryError("The history of backup runs '" + path + "' cannot be opened: " + reason + ".");
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    return db;
}

} // namespace

// These names are stored in the file and checked by its started_by column, so changing one would
// break both writing and the reading of old rows.
const char* TriggerName(RunTrigger trigger)
{
    switch (trigger) {
    case RunTrigger::Window:
        return "window";
    case RunTrigger::Timer:
        return "timer";
    case RunTrigger::CommandLine:
        break;
    }
    return "command-line";
}

// The reverse of TriggerName, by comparing with each name, so that the texts stand in one place.
std::optional<RunTrigger> TriggerNamed(std::string_view name)
{
    for (const RunTrigger trigger : kTriggers) {
        if (name == TriggerName(trigger))
            return trigger;
    }
    return std::nullopt;
}

// ReadRecord and the CHECK of the kind column rely on these exact words.
const char* KindName(RunKind kind) { return kind == RunKind::Restore ? "restore" : "backup"; }

const char* TestRestoreName(TestRestore state)
{
    switch (state) {
    case TestRestore::Restored:
        return "restored";
    case TestRestore::Failed:
        return "failed";
    case TestRestore::NotTried:
        return "not-tried";
    case TestRestore::NotAsked:
        break;
    }
    return "";
}

const char* StatusName(RunStatus status)
{
    switch (status) {
    case RunStatus::Complete:
        return "complete";
    case RunStatus::Refused:
        return "refused";
    case RunStatus::Failed:
        return "failed";
    case RunStatus::Killed:
        return "killed";
    case RunStatus::Running:
        break;
    }
    return "running";
}

std::string DefaultHistoryPath() { return TovUtility::GetZunderHome().str() + "/sysman/history.db"; }

// UTC with milliseconds cut off, not rounded: 678901234 nanoseconds give ".678". Milliseconds
// reads this same form back.
std::string HistoryTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[40];
    // strftime gives the length it wrote, which is where the fraction is appended.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

// Identifies a process beyond its number, which the system reuses: the boot's id, "/" and the
// start time in clock ticks. Empty when there is no such process or it has ended.
std::string ProcessStartOf(long long process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::string stat;
    if (!std::getline(file, stat))
        return "";
    // The program's name (field 2) is in parentheses and may hold anything;
    // the fields after the last parenthesis are plain numbers.
    const size_t named = stat.rfind(')');
    // From "42 (a) b) S 1 ..." the last parenthesis leaves " S 1 ...", so the first field read is
    // the state, field 3.
    if (named == std::string::npos)
        return "";
    std::istringstream fields(stat.substr(named + 1));
    std::string state;
    fields >> state;
    // A process that has ended but not been reaped yet runs no more.
    if (state == "Z" || state == "X")
        return "";
    std::string field;
    // Counting goes on at field 4, right after the state; field 22 is the start time.
    for (int number = 4; number <= 22 && fields >> field; ++number) {
        if (number == 22)
            return BootId() + "/" + field; // clock ticks after the boot
    }
    return "";
}

// A recorded exit status settles it. Without one the run either still goes on or ended before it
// could record its end, and the process decides which.
RunStatus StatusOf(const RunRecord& record)
{
    if (record.exitStatus) {
        switch (*record.exitStatus) {
        case 0:
            return RunStatus::Complete;
        case 1:
            return RunStatus::Refused;
        default:
            return RunStatus::Failed;
        }
    }
    // kill() takes 0 and negative numbers as process groups, so 0 would find the caller's own
    // group and the run would seem to be running.
    if (record.process <= 0)
        return RunStatus::Killed;
    // A different start time means that the number now belongs to another process; an empty one,
    // that the process is gone.
    if (!record.processStart.empty())
        return ProcessStartOf(record.process) == record.processStart ? RunStatus::Running : RunStatus::Killed;
    // With no start time recorded, only the number is left to go by. Signal 0 sends nothing and
    // just checks; EPERM means that the process exists but belongs to another user.
    const bool exists = kill(static_cast<pid_t>(record.process), 0) == 0 || errno == EPERM;
    return exists ? RunStatus::Running : RunStatus::Killed;
}

// Takes over the connection, which the destructor closes.
RunHistory::RunHistory(std::string path, sqlite3* db) : m_path(std::move(path)), m_db(db) {}

RunHistory::~RunHistory() { sqlite3_close_v2(m_db); }

std::unique_ptr<RunHistory> RunHistory::OpenForWriting(const std::string& path)
{
    // A bare file name has no folder part, and then there is nothing to make.
    const std::string folder = fs::path(path).parent_path().string();
    if (const int error = folder.empty() ? 0 : TovUtility::MakePrivateFolders(folder))
        throw HistoryError("The folder '" + folder + "' of the history of backup runs cannot be made: " +
                           std::strerror(error) + ". Check that the console's home is writable.");
    // Made here rather than by SQLite, so that it is the user's alone from
    // the first byte; its -wal and -shm files take its permissions.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        throw HistoryError("The history of backup runs '" + path + "' cannot be opened: " + std::strerror(errno) + ".");
    ::close(file);
    // From here the object owns the connection, so it is closed if Prepare raises.
    std::unique_ptr<RunHistory> history(new RunHistory(path, OpenDatabase(path)));
    history->Prepare();
    return history;
}

// Gives null when there is no history yet, which is not an error.
std::unique_ptr<RunHistory> RunHistory::OpenForReading(const std::string& path)
{
    std::error_code error;
    // Looks at the name itself, so a dangling link counts as existing and is then refused by
    // OpenDatabase instead of passing for no history.
    if (!fs::exists(fs::symlink_status(path, error)))
        return nullptr;
    std::unique_ptr<RunHistory> history(new RunHistory(path, OpenDatabase(path)));
    const int layout = LayoutOf(history->m_db, path);
    if (layout > kLayout)
        throw HistoryError("The history of backup runs '" + path + "' has layout " + std::to_string(layout) +
                           ", made by a newer console; this one reads layouts up to " + std::to_string(kLayout) +
                           ". Read it with the newer console.");
    // Columns and RemovalsAfter choose by this what they may ask of the file.
    history->m_layout = layout;
    // A file made by a run killed before it wrote its layout holds no run.
    return layout == 0 ? nullptr : std::move(history);
}

// The journal mode comes before the transaction because SQLite cannot switch to WAL inside one.
// All changes of the tables then happen within a single transaction.
void RunHistory::Prepare()
{
    // Runs of several instances write at once; in WAL mode a reader never
    // waits for them.
    // Changing the journal mode takes the file for itself, and SQLite
    // answers "locked" at once, without its busy handler, while another
    // connection holds it; the mode is kept in the file, so this waits only
    // when runs make the history at the same moment.
    for (int waited = 0;; waited += 10) {
        if (sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK)
            break;
        // On another error, or after about 5 seconds of waiting, Exec tries once more in order to
        // raise with the message. Should it succeed this time, the loop goes round again and ends.
        if (sqlite3_errcode(m_db) != SQLITE_BUSY || waited >= kBusyMilliseconds)
            Exec(m_db, "PRAGMA journal_mode = WAL", m_path, "cannot be set up");
        ::usleep(10 * 1000);
    }
    // Syncs the log at each commit, so that a recorded run survives a power cut. The setting
    // belongs to the connection, not the file, and is made at each opening.
    Exec(m_db, "PRAGMA synchronous = FULL", m_path, "cannot be set up");
    // Takes the write lock before the layout is read. Of two runs that open a new file together,
    // the second waits, then finds layout 3 and has no step to run.
    Exec(m_db, "BEGIN IMMEDIATE", m_path, "cannot be set up");
    try {
        const int layout = LayoutOf(m_db, m_path);
        if (layout > kLayout)
            throw HistoryError("The history of backup runs '" + m_path + "' has layout " + std::to_string(layout) +
                               ", made by a newer console; this one writes layouts up to " + std::to_string(kLayout) +
                               ". Run the backup with the newer console.");
        for (int step = layout; step < kLayout; ++step)
            Exec(m_db, kLayoutSteps[step], m_path, "cannot be brought up to date");
        if (layout < kLayout)
            Exec(m_db, ("PRAGMA user_version = " + std::to_string(kLayout)).c_str(), m_path,
                 "cannot be brought up to date");
        m_layout = kLayout;
        Exec(m_db, "COMMIT", m_path, "cannot be set up");
    } catch (...) {
        // Its result is ignored, so that the error that led here is the one raised.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void RunHistory::Insert(RunRecord& record)
{
    Statement insert(m_db,
                     "INSERT INTO run (started, ended, started_by, script, instance_folder, script_sha256, instance, "
                     "mode, procedure, destination, files, bytes, exit_status, result, run_folder, log, process, "
                     "process_start, kind, tablespaces, test_restore, test_restore_reason) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     m_path);
    Bind(insert, record);
    insert.Step("cannot record the run");
    // This counts per connection, so a run that another process inserts at the same moment cannot
    // give its id here.
    record.id = sqlite3_last_insert_rowid(m_db);
}

// Writes every field again, not only the changed ones, so the record must be complete and carry
// the id that Insert gave it.
void RunHistory::Update(const RunRecord& record)
{
    Statement update(m_db,
                     "UPDATE run SET started = ?, ended = ?, started_by = ?, script = ?, instance_folder = ?, "
                     "script_sha256 = ?, instance = ?, mode = ?, procedure = ?, destination = ?, files = ?, bytes = ?, "
                     "exit_status = ?, result = ?, run_folder = ?, log = ?, process = ?, process_start = ?, kind = ?, "
                     "tablespaces = ?, test_restore = ?, test_restore_reason = ? WHERE id = ?",
                     m_path);
    // Bind runs first and gives 22, which makes the id parameter 23.
    update.Number(Bind(update, record) + 1, record.id);
    update.Step("cannot record the run");
    // SQLite counts matched rows even when no value changed, so 0 means that the row is gone.
    if (sqlite3_changes(m_db) != 1)
        throw HistoryError("The history of backup runs '" + m_path + "' no longer holds run " +
                           std::to_string(record.id) + ", so its end cannot be recorded.");
}

std::string RunHistory::Columns() const
{
    return std::string(kColumns) + (m_layout >= 3 ? kRestoreColumns : kRestoreColumnsBefore);
}

// The statement must have one parameter, a number, and select Columns() for ReadRecord.
std::vector<RunEntry> RunHistory::Select(const char* sql, long long value)
{
    Statement select(m_db, sql, m_path);
    select.Number(1, value);
    std::vector<RunEntry> entries;
    while (select.Step("cannot be read"))
        entries.push_back(Judged(ReadRecord(select)));
    return entries;
}

std::vector<RunEntry> RunHistory::Latest(std::size_t limit)
{
    // Ordered by id, not by start time, so that a changed clock does not reorder the runs.
    const std::string sql = "SELECT " + Columns() + " FROM run ORDER BY id DESC LIMIT ?";
    // A limit too large for a long long turns negative, which SQLite takes as no limit.
    return Select(sql.c_str(), static_cast<long long>(limit));
}

std::optional<RunEntry> RunHistory::Find(long long id)
{
    const std::string sql = "SELECT " + Columns() + " FROM run WHERE id = ?";
    std::vector<RunEntry> found = Select(sql.c_str(), id);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<RunEntry> RunHistory::LatestOf(const std::string& script, const std::string& instanceFolder,
                                             RunTrigger trigger)
{
    // A restore has no script, so it is never the latest run of one.
    const std::string sql = "SELECT " + Columns() +
                            " FROM run WHERE script = ? AND instance_folder = ? AND started_by = ? "
                            "ORDER BY id DESC LIMIT 1";
    Statement select(m_db, sql.c_str(), m_path);
    // Exact, not Text: an empty text bound as NULL would equal no row at all.
    select.Exact(1, script);
    select.Exact(2, instanceFolder);
    select.Exact(3, TriggerName(trigger));
    if (!select.Step("cannot be read"))
        return std::nullopt;
    return Judged(ReadRecord(select));
}

// A removal without a run id, as one made by hand, is stored with NULL there. The new row's id is
// written back into the record.
void RunHistory::InsertRemoval(RemovalRecord& removal)
{
    Statement insert(m_db,
                     "INSERT INTO removal (run_id, at, instance, destination, folder, rule, removed, problem, log) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     m_path);
    int at = 0;
    insert.Number(++at, removal.runId);
    insert.Exact(++at, removal.at);
    insert.Exact(++at, removal.instance);
    insert.Exact(++at, removal.destination);
    insert.Exact(++at, removal.folder);
    insert.Exact(++at, removal.rule);
    // The column's CHECK allows only 0 and 1.
    insert.Number(++at, removal.removed ? 1 : 0);
    insert.Text(++at, removal.problem);
    insert.Text(++at, removal.log);
    insert.Step("cannot record the removal");
    removal.id = sqlite3_last_insert_rowid(m_db);
}

// Gives the removals of one run in the order they were recorded. Those with no run id never match.
std::vector<RemovalRecord> RunHistory::RemovalsAfter(long long runId)
{
    // A file of the first layout has no removals yet.
    if (m_layout < 2)
        return {};
    Statement select(m_db,
                     "SELECT id, run_id, at, instance, destination, folder, rule, removed, problem, log FROM removal "
                     "WHERE run_id = ? ORDER BY id",
                     m_path);
    select.Number(1, runId);
    std::vector<RemovalRecord> removals;
    while (select.Step("cannot be read")) {
        // This reference holds only until the next emplace_back, which may move the elements; it
        // is not used beyond its own round.
        RemovalRecord& removal = removals.emplace_back();
        int at = 0;
        removal.id = select.NumberAt(at++).value_or(0);
        removal.runId = select.NumberAt(at++);
        removal.at = select.TextAt(at++);
        removal.instance = select.TextAt(at++);
        removal.destination = select.TextAt(at++);
        removal.folder = select.TextAt(at++);
        removal.rule = select.TextAt(at++);
        removal.removed = select.NumberAt(at++).value_or(0) != 0;
        removal.problem = select.TextAt(at++);
        removal.log = select.TextAt(at++);
    }
    return removals;
}
