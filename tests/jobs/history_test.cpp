// The history of runs as the real runner writes it: one record per run with
// the runner's own exit status, a record with no end judged by whether its
// process still runs, a history that cannot be written never changing a
// backup's outcome, and two instances writing the one file at once.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "jobs/run_history.h"
#include "jobs/sha256.h"
#include "lumsql/datafilecontent.h"
#include "lumsql/luminstance.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

class HistoryTest : public JobTest {
protected:
    std::string Dest()
    {
        const std::string dest = (Work() / "dest").string();
        fs::create_directories(dest);
        return dest;
    }

    // Opens the history afresh at each call, so it sees what has been written by then. A history
    // that cannot be opened for reading counts as one with no runs, and at most 100 are returned.
    std::vector<RunEntry> Recorded(const std::string& file = "")
    {
        const auto history = RunHistory::OpenForReading(file.empty() ? HistoryFile() : file);
        return history ? history->Latest(100) : std::vector<RunEntry>();
    }

    // Keeps the permission bits only, so that a folder and a file compare alike with a plain octal
    // number. If stat fails the expectation is reported and the result is 0.
    static unsigned Mode(const fs::path& path)
    {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }
};

// Runs a complete, a refused and a failed backup one after the other, and compares each newest
// record with the result the runner returned for that same run. The dry run and the nameless
// script afterwards check when a record is made at all.
TEST_F(HistoryTest, EachRunLeavesItsRecordWithTheRunnersOwnStatus)
{
    struct Case {
        const char* name;
        BackupDefinition definition;
        RunTrigger trigger;
        RunStatus status;
        const char* mode;
        const char* procedure;
        // Whether the run got far enough to count its files. A run refused before that has no file
        // count in its record, which differs from a count of 0.
        bool planned;
    };
    const std::string dest = Dest();
    // The first case is used again for the dry run below, so it has to stay one that would
    // complete.
    const Case cases[] = {
        {.name = "complete",
         .definition = Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToDirectory, dest),
         .trigger = RunTrigger::Timer,
         .status = RunStatus::Complete,
         .mode = "up-offline",
         .procedure = "directory",
         .planned = true},
        {.name = "refused: the destination is missing",
         .definition = Definition("online", {"USERS"}, CopyProcedure::ToDirectory, (Work() / "nowhere").string()),
         .trigger = RunTrigger::Window,
         .status = RunStatus::Refused,
         .mode = "up-online",
         .procedure = "directory",
         .planned = false},
        {.name = "failed: the command fails",
         .definition = Definition("down", {"TOOLS"}, CopyProcedure::UsingCommand, "sh -c {exit 3} sh %s"),
         .trigger = RunTrigger::CommandLine,
         .status = RunStatus::Failed,
         .mode = "down",
         .procedure = "command",
         .planned = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupRunOptions options;
        // The first six letters of the case's name give each script its own file: comple.bdf,
        // refuse.bdf and failed.bdf.
        options.script = WriteScript(c.definition, std::string(c.name).substr(0, 6) + ".bdf");
        options.trigger = c.trigger;
        RecordingProgress progress;
        const BackupResult result = Run(options, progress);
        const std::vector<RunEntry> runs = Recorded();
        ASSERT_FALSE(runs.empty());
        // Latest gives the newest run first, so the front is the run just made, however many cases
        // went before it.
        const RunEntry& entry = runs.front();
        const RunRecord& record = entry.record;
        EXPECT_EQ(entry.status, c.status) << result.text;
        EXPECT_EQ(record.exitStatus, result.ExitStatus());
        EXPECT_EQ(record.result, result.text);
        EXPECT_EQ(record.runFolder, result.folder);
        EXPECT_EQ(record.log, result.log);
        EXPECT_TRUE(
            Contains(ReadFileBytes(result.log), "history: run " + std::to_string(record.id) + " in " + HistoryFile()));
        EXPECT_EQ(record.trigger, c.trigger);
        EXPECT_EQ(record.script, options.script);
        EXPECT_EQ(record.scriptSha256, Sha256OfFile(options.script));
        EXPECT_EQ(record.instance, "DEMO");
        EXPECT_EQ(record.instanceFolder, InstanceFolder());
        EXPECT_EQ(record.mode, c.mode);
        EXPECT_EQ(record.procedure, c.procedure);
        // The braces only group words in the script. The record holds the words without them, so
        // {exit 3} comes back as exit 3.
        EXPECT_EQ(record.destination,
                  c.procedure == std::string("command") ? "sh -c exit 3 sh %s" : c.definition.destination);
        EXPECT_EQ(record.files.has_value(), c.planned);
        if (c.planned) {
            EXPECT_EQ(record.files, c.definition.datafiles.size());
            // For the first case this is 2 files of 1536 * 1024 bytes, 3145728 in all.
            EXPECT_EQ(record.bytes, c.definition.datafiles.size() * kDatafileBytes);
        }
        // Run calls the runner inside the test program, so the recorded process is the test
        // itself.
        EXPECT_EQ(record.process, getpid());
        ASSERT_TRUE(entry.durationMs.has_value()) << record.started << " " << record.ended;
        EXPECT_GE(*entry.durationMs, 0);
    }
    EXPECT_EQ(Recorded().size(), std::size(cases));

    // A dry run leaves no trace: no log, no record.
    RecordingProgress dry;
    EXPECT_EQ(Run(WriteScript(cases[0].definition, "dry.bdf"), dry, false, /*dryRun=*/true).outcome,
              BackupOutcome::Complete);
    EXPECT_EQ(Recorded().size(), std::size(cases));
    // A script named by nothing is refused, and recorded as such.
    RecordingProgress unnamed;
    EXPECT_EQ(Run("", unnamed).outcome, BackupOutcome::Refused);
    ASSERT_EQ(Recorded().size(), std::size(cases) + 1);
    EXPECT_EQ(Recorded().front().status, RunStatus::Refused);
}

// A process number alone proves nothing, since the system gives it out again. The status therefore
// depends on the recorded start as well, and the cases vary number and start separately.
TEST_F(HistoryTest, ARecordWithoutAnEndIsRunningOnlyWhileTheProcessThatBeganItRuns)
{
    // A child that has ended: reaped, or not yet (a zombie runs no more).
    const auto endedChild = [](bool reap) {
        // The child leaves by _exit, so it neither runs the test program's exit handlers nor
        // flushes output buffers copied by the fork.
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        // Reaping frees the number. Without it the child stays a zombie, and the loop waits until
        // ProcessStartOf gives nothing for it, which shows that it has really ended.
        if (reap)
            waitpid(child, nullptr, 0);
        else
            while (ProcessStartOf(child).empty() == false)
                usleep(1000);
        return child;
    };
    // Its number stays taken until the waitpid at the end of the test, so the child forked for the
    // table cannot receive the same one.
    const pid_t zombie = endedChild(false);
    struct Case {
        const char* name;
        long long process;
        std::string start;
        RunStatus expected;
    };
    // Process 1 exists but did not start at the moment given, so it must count as killed. The
    // zombie is given the start of this process, which is a real one but not its own.
    const Case cases[] = {
        {"this process", getpid(), ProcessStartOf(getpid()), RunStatus::Running},
        {"a process that has the number now but started later", 1, "another-boot/1", RunStatus::Killed},
        {"a process that is gone", endedChild(true), "", RunStatus::Killed},
        {"a process that has ended and is not reaped yet", zombie, ProcessStartOf(getpid()), RunStatus::Killed},
    };
    // With an empty start the first case would no longer show that number and start are compared
    // together.
    ASSERT_FALSE(cases[0].start.empty()) << "this system does not tell when a process started";
    for (const Case& c : cases) {
        RunRecord record;
        record.process = c.process;
        record.processStart = c.start;
        EXPECT_EQ(StatusName(StatusOf(record)), std::string(StatusName(c.expected))) << c.name;
    }
    // Reaped only now, since the zombie has to last through the loop.
    waitpid(zombie, nullptr, 0);
}

// The history fails in two places: before the run can be recorded, and after it has begun its
// record. Both times the backup stays complete and the result and the log say what the history
// lacks.
TEST_F(HistoryTest, AHistoryThatCannotBeWrittenLeavesACompleteBackupComplete)
{
    const BackupDefinition definition = Definition("online", {"USERS"}, CopyProcedure::ToDirectory, Dest());
    {
        // A folder stands where the file should be: not even root can write it.
        fs::create_directories(Work() / "blocked.db");
        BackupRunOptions options;
        options.script = WriteScript(definition);
        // Run fills in a history file only where none is given, so this path reaches the runner
        // unchanged.
        options.historyFile = (Work() / "blocked.db").string();
        RecordingProgress progress;
        const BackupResult result = Run(options, progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_TRUE(Contains(result.text, "The history lacks this run: The history of backup runs '" +
                                              options.historyFile + "' cannot be opened: Is a directory."))
            << result.text;
        const std::string log = ReadFileBytes(result.log);
        EXPECT_TRUE(Contains(log, "history: this run could not be recorded: ")) << log;
        // The log's last word is the same text the caller gets, the remark about the history
        // included.
        EXPECT_TRUE(Contains(log, "result: " + result.text)) << log;
    }
    {
        // Another program holds the file for writing longer than a run waits for it.
        sqlite3* holder = nullptr;
        RecordingProgress progress;
        // By the first file the runner has already recorded the start and the plan, so the lock
        // taken here blocks only what is written later. USERS has one datafile, so the hook opens
        // one connection.
        progress.onFileStart = [&](size_t, const std::string&) {
            ASSERT_EQ(sqlite3_open(HistoryFile().c_str(), &holder), SQLITE_OK);
            // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
            // first statement that writes.
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        };
        const BackupResult result = Run(definition, progress);
        // Closing rolls the open transaction back and frees the lock, so it must come after the
        // run and before the history is read.
        sqlite3_close(holder);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_TRUE(Contains(result.text, "The history lacks the end of this run (")) << result.text;
        EXPECT_TRUE(Contains(ReadFileBytes(result.log), "history: the record of this run could not be written: "));
        const std::vector<RunEntry> runs = Recorded();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs.front().status, RunStatus::Running) << "its process, this one, still runs";
        EXPECT_EQ(runs.front().record.files, 1u) << "what was written before stays";
    }
}

// Two threads, one for each instance, make three runs each into the same history, destination and
// log folder. Each run must complete and leave a record of its own, with nothing of the other
// instance in it.
TEST_F(HistoryTest, TwoInstancesRunAtOnceIntoOneHistory)
{
    DemoInstance other("OTHER");
    // The fixture fills only its own instance's datafiles, so the second one needs the same done
    // here.
    LumFillDatafiles(*other.instance(), kDatafileBytes);
    const std::string dest = Dest();
    BackupDefinition mine = Definition("online", {"USERS", "TOOLS", "INDX"}, CopyProcedure::ToDirectory, dest);
    BackupDefinition theirs = mine;
    theirs.instance = "OTHER";
    // Cuts this instance's folder off the front of each path and puts the other's in its place.
    // The tablespaces and file counts are copied as they are, which relies on both demo instances
    // having the same layout.
    for (std::string& file : theirs.datafiles)
        file = other.instance()->Folder() + file.substr(InstanceFolder().size());
    const std::string scripts[] = {WriteScript(mine, "mine.bdf"), WriteScript(theirs, "theirs.bdf")};
    const std::string folders[] = {InstanceFolder(), other.instance()->Folder()};
    constexpr int kRunsEach = 3;
    // Each thread writes only to its own row, so the results need no lock.
    BackupOutcome outcomes[2][kRunsEach];
    std::vector<std::thread> runners;
    for (int which = 0; which < 2; ++which) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and outlives them, as they are joined below.
        runners.emplace_back([&, which] {
            for (int run = 0; run < kRunsEach; ++run) {
                BackupRunOptions options;
                options.script = scripts[which];
                options.instanceFolder = folders[which];
                options.logFolder = LogFolder();
                options.historyFile = HistoryFile();
                BackupProgress quiet;
                BackupCancel cancel{false};
                outcomes[which][run] = RunBackupScript(options, quiet, cancel).outcome;
            }
        });
    }
    // The outcomes may be read only after both threads have ended.
    for (std::thread& runner : runners)
        runner.join();
    for (const auto& each : outcomes)
        for (const BackupOutcome outcome : each)
            EXPECT_EQ(outcome, BackupOutcome::Complete);
    const std::vector<RunEntry> runs = Recorded();
    ASSERT_EQ(runs.size(), 2u * kRunsEach);
    int ofOther = 0;
    for (const RunEntry& entry : runs) {
        EXPECT_EQ(entry.status, RunStatus::Complete) << entry.record.result;
        // The result names the run's folder, which starts with the instance and a dash, such as
        // OTHER-. A record mixed from both runs would fail here.
        EXPECT_TRUE(Contains(entry.record.result, entry.record.instance + "-")) << entry.record.result;
        // The comparison adds 1 or 0, so the sum must reach 3 of the 6 runs.
        ofOther += entry.record.instance == "OTHER";
    }
    EXPECT_EQ(ofOther, kRunsEach);
}

// Checks the permissions of the folders, the file and its journals, and that a copy command
// started by the runner does not receive the history's open descriptor.
TEST_F(HistoryTest, TheFileIsTheUsersAloneAndNoCommandInheritsIt)
{
    // The usual mask, which alone would leave the files readable by all.
    const mode_t mask = umask(022);
    const fs::path home = Work() / "home";
    // Neither folder exists yet, so the run itself has to create both, and the modes below are
    // those it gave them.
    const fs::path file = home / "sysman" / "history.db";
    // The command lists the descriptors it was given.
    const std::string descriptors = (Work() / "descriptors").string();
    BackupRunOptions options;
    options.script = WriteScript(Definition("online", {"USERS"}, CopyProcedure::UsingCommand,
                                            "sh -c {ls -l /proc/self/fd/ >> " + descriptors + "} sh %s"));
    options.historyFile = file.string();
    RecordingProgress progress;
    const BackupResult result = Run(options, progress);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    const std::string given = ReadFileBytes(descriptors);
    // Shows that the command did write its listing. Without this the next check would also pass on
    // an empty file.
    EXPECT_TRUE(Contains(given, "/proc/")) << given;
    EXPECT_FALSE(Contains(given, "history.db")) << given;

    // Under the mask 022 a folder asked for with 0777 would become 0755 and a file asked for with
    // 0666 would become 0644, so these modes show that the runner narrows them itself.
    EXPECT_EQ(Mode(home), 0700u);
    EXPECT_EQ(Mode(home / "sysman"), 0700u);
    EXPECT_EQ(Mode(file), 0600u);
    // While a history is open its journal files stand beside it, as private as it.
    const auto open = RunHistory::OpenForWriting(file.string());
    RunRecord record;
    record.started = HistoryTimeNow();
    open->Insert(record);
    for (const char* journal : {"-wal", "-shm"})
        EXPECT_EQ(Mode(file.string() + journal), 0600u) << journal;
    // The mask belongs to the whole process, so it is put back for the tests that follow.
    umask(mask);
}

} // namespace

namespace {

// The first layout as the first runners made it, with one run in it.
void WriteFirstLayout(const std::string& path)
{
    // A failed ASSERT leaves only this function, and the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The layout has a table of runs and none for removals. The user_version of 1 marks it, and
    // the one run gets id 1, which the test refers to.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE run (id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL, ended TEXT, "
                           "started_by TEXT NOT NULL, script TEXT NOT NULL, instance_folder TEXT NOT NULL, "
                           "script_sha256 TEXT, instance TEXT, mode TEXT, procedure TEXT, destination TEXT, files "
                           "INTEGER, bytes INTEGER, exit_status INTEGER, result TEXT, run_folder TEXT, log TEXT, "
                           "process INTEGER NOT NULL, process_start TEXT);"
                           "INSERT INTO run (started, ended, started_by, script, instance_folder, exit_status, result, "
                           "process) VALUES ('2026-12-24T02:30:12.345Z', '2026-12-24T02:31:00.000Z', 'timer', "
                           "'/s.bdf', '/i', 0, 'complete: 1 files', 1);"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Reading must cope with the older layout without changing it, and opening for writing must add
// what is lacking while keeping the old run.
TEST_F(HistoryTest, AHistoryOfTheFirstLayoutIsReadAsItIsAndBroughtUpToDateWhenWritten)
{
    const std::string path = (Work() / "old.db").string();
    WriteFirstLayout(path);
    {
        const auto history = RunHistory::OpenForReading(path);
        ASSERT_TRUE(history);
        ASSERT_EQ(history->Latest(10).size(), 1u);
        // There is no table to ask in this layout, and the answer is an empty list and not an
        // error.
        EXPECT_TRUE(history->RemovalsAfter(1).empty());
        EXPECT_EQ(history->LatestOf("/s.bdf", "/i", RunTrigger::Timer)->record.result, "complete: 1 files");
    }
    // The reader above is closed by the end of its block, so the layout is brought up to date with
    // no other connection open.
    const auto history = RunHistory::OpenForWriting(path);
    RemovalRecord removal;
    removal.runId = 1;
    removal.at = HistoryTimeNow();
    removal.instance = "DEMO";
    removal.destination = "/backup";
    removal.folder = "/backup/DEMO-20261201T000000Z";
    removal.rule = "--keep-last 3";
    removal.removed = false;
    removal.problem = "Permission denied";
    history->InsertRemoval(removal);
    // Read through a second connection while the writer is still open, so the removal must already
    // be committed. Asking with 1 includes the removal that belongs to run 1.
    const std::vector<RemovalRecord> removals = RunHistory::OpenForReading(path)->RemovalsAfter(1);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].folder, removal.folder);
    EXPECT_FALSE(removals[0].removed);
    EXPECT_EQ(removals[0].problem, "Permission denied");
    EXPECT_EQ(history->Latest(10).at(0).record.result, "complete: 1 files") << "the run stays as it was";
}
