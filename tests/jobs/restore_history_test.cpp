// What the history keeps of restores and of test restores: a restore leaves
// its record beside the runs (complete or refused, a dry run none); a file
// of an earlier layout is read as it is and upgraded in place; a run with
// --test-restore is restored by the real restore into a scratch folder that
// is gone afterwards, leaving the instance as it was, and a test restore that
// fails is recorded and noticed without changing the run's status.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "jobs/run_history.h"
#include "jobs/sha256.h"
#include "tests/jobs/restore_fixture.h"

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at a folder under Work(), so that whatever a test restore makes for itself there
// can be listed afterwards.
class RestoreHistoryTest : public RestoreTest {
protected:
    RestoreHistoryTest()
    {
        fs::create_directories(Scratch());
        setenv("TMPDIR", Scratch().c_str(), 1);
    }
    // The environment belongs to the whole process, so a later test would otherwise inherit a path
    // into this test's work folder.
    ~RestoreHistoryTest() override { unsetenv("TMPDIR"); }

    std::string Scratch() const { return (Work() / "tmp").string(); }

    // Newest entry first, at most 100. A history that cannot be opened gives an empty list, the
    // same as one without entries.
    std::vector<RunEntry> Recorded()
    {
        const auto history = RunHistory::OpenForReading(HistoryFile());
        return history ? history->Latest(100) : std::vector<RunEntry>();
    }

    // The order of a directory listing is unspecified, so the result is fit for comparing with an
    // empty list, not with several names in a fixed order.
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// Makes one backup, then a dry run, a restore into a folder and a refused restore, and reads the
// history once for all of them. A tape restore follows, checked by the newest entry alone.
TEST_F(RestoreHistoryTest, EachRestoreLeavesItsRecordBesideTheRuns)
{
    RestoreOptions backup = BackUp("offline", {"USERS", "INDX"}, Kind::Folder);
    const std::string backupFolder = backup.runFolder;

    RestoreOptions dryRun = backup;
    dryRun.dryRun = true;
    EXPECT_EQ(Restore(dryRun).outcome, BackupOutcome::Complete);
    // The one entry is that of the backup made by BackUp.
    EXPECT_EQ(Recorded().size(), 1u) << "a dry run leaves no record";

    RestoreOptions into = backup;
    // Restoring into a folder of its own leaves the instance alone and gives the record a
    // destination to hold.
    into.toFolder = (Work() / "restored").string();
    into.trigger = RunTrigger::Window;
    const BackupResult restored = Restore(into);
    ASSERT_EQ(restored.outcome, BackupOutcome::Complete) << restored.text;

    RestoreOptions refused = backup;
    // The backup holds USERS and INDX only, so asking for TOOLS is refused.
    refused.tablespaces = {"TOOLS"};
    const BackupResult refusal = Restore(refused);
    ASSERT_EQ(refusal.outcome, BackupOutcome::Refused) << refusal.text;

    const std::vector<RunEntry> entries = Recorded();
    // The indexes below rest on this count: 0 is the refusal, 1 the complete restore and 2 the
    // backup. The dry run has no place among them.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].record.kind, RunKind::Backup);
    EXPECT_EQ(entries[2].record.tablespaces, (std::vector<std::string>{"USERS", "INDX"}));

    const RunRecord& complete = entries[1].record;
    EXPECT_EQ(complete.kind, RunKind::Restore);
    EXPECT_EQ(entries[1].status, RunStatus::Complete);
    EXPECT_EQ(complete.trigger, RunTrigger::Window);
    EXPECT_EQ(complete.procedure, "directory");
    EXPECT_EQ(complete.runFolder, backupFolder);
    // The record keeps the mode under a longer name than the one given to BackUp: offline becomes
    // up-offline, and online becomes up-online further down.
    EXPECT_EQ(complete.mode, "up-offline");
    EXPECT_EQ(complete.instance, Instance().Name());
    EXPECT_EQ(complete.instanceFolder, InstanceFolder());
    EXPECT_EQ(complete.destination, fs::absolute(into.toFolder).string());
    EXPECT_EQ(complete.tablespaces, (std::vector<std::string>{"USERS", "INDX"}));
    EXPECT_EQ(complete.files, DatafilesOf("USERS").size() + DatafilesOf("INDX").size());
    // Every datafile was filled with kDatafileBytes, so the total is the number of files times
    // that size.
    EXPECT_EQ(complete.bytes, *complete.files * kDatafileBytes);
    EXPECT_EQ(complete.exitStatus, 0);
    EXPECT_EQ(complete.result, restored.text);
    EXPECT_EQ(complete.log, restored.log);
    EXPECT_FALSE(complete.ended.empty());
    // Restore runs inside the test program, not in a child, so the recorded process is this one.
    EXPECT_EQ(complete.process, getpid());

    const RunRecord& refusedRecord = entries[0].record;
    EXPECT_EQ(refusedRecord.kind, RunKind::Restore);
    EXPECT_EQ(entries[0].status, RunStatus::Refused);
    EXPECT_EQ(refusedRecord.trigger, RunTrigger::CommandLine);
    EXPECT_EQ(refusedRecord.result, refusal.text);
    EXPECT_EQ(refusedRecord.runFolder, backupFolder);
    EXPECT_EQ(refusedRecord.destination, "") << "into the instance";
    // The count is optional: no value means that no plan was reached, which differs from a plan of
    // zero files.
    EXPECT_FALSE(refusedRecord.files) << "refused before its plan";

    // A restore from tape into the instance plans only once the stream is read.
    Refill();
    const RestoreOptions tape = BackUp("online", {"TOOLS"}, Kind::Tape);
    Scribble({"TOOLS"});
    const BackupResult fromTape = Restore(tape);
    ASSERT_EQ(fromTape.outcome, BackupOutcome::Complete) << fromTape.text;
    // Copied, because the vector that Recorded returns is gone at the end of the statement.
    const RunRecord tapeRecord = Recorded().front().record;
    EXPECT_EQ(tapeRecord.kind, RunKind::Restore);
    EXPECT_EQ(tapeRecord.procedure, "tape");
    // The field holds the path of the tar here, since a tape backup is restored from that rather
    // than from a folder.
    EXPECT_EQ(tapeRecord.runFolder, tape.tape);
    EXPECT_EQ(tapeRecord.mode, "up-online");
    EXPECT_EQ(tapeRecord.tablespaces, std::vector<std::string>{"TOOLS"});
    EXPECT_EQ(tapeRecord.files, DatafilesOf("TOOLS").size());
}

// The layout of the first two steps, as an earlier console made it.
constexpr const char* kSecondLayout = R"(
CREATE TABLE run (id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL, ended TEXT,
    started_by TEXT NOT NULL CHECK (started_by IN ('command-line', 'window', 'timer')), script TEXT NOT NULL,
    instance_folder TEXT NOT NULL, script_sha256 TEXT, instance TEXT, mode TEXT, procedure TEXT, destination TEXT,
    files INTEGER, bytes INTEGER, exit_status INTEGER CHECK (exit_status IN (0, 1, 2)), result TEXT, run_folder TEXT,
    log TEXT, process INTEGER NOT NULL, process_start TEXT);
CREATE TABLE removal (id INTEGER PRIMARY KEY AUTOINCREMENT, run_id INTEGER REFERENCES run(id), at TEXT NOT NULL,
    instance TEXT NOT NULL, destination TEXT NOT NULL, folder TEXT NOT NULL, rule TEXT NOT NULL,
    removed INTEGER NOT NULL CHECK (removed IN (0, 1)), problem TEXT, log TEXT);
CREATE INDEX removal_after_run ON removal (run_id);
INSERT INTO run (started, ended, started_by, script, instance_folder, mode, exit_status, result, process)
    VALUES ('2026-12-24T02:30:12.345Z', '2026-12-24T02:31:12.345Z', 'timer', '/s/job.bdf', '/i', 'down', 0,
            'complete: 4 files', 42);
INSERT INTO removal (run_id, at, instance, destination, folder, rule, removed) VALUES
    (1, '2026-12-24T02:31:12.000Z', 'DEMO', '/d', '/d/DEMO-1', '--keep-last 1', 1);
PRAGMA user_version = 2;
)";

// Builds a layout 2 database by hand, reads it, lets a backup and a restore write to it, and reads
// it again. The old run must come out the same both times.
TEST_F(RestoreHistoryTest, AHistoryOfAnEarlierLayoutIsReadAsItIsAndUpgradedInPlace)
{
    sqlite3* db = nullptr;
    // Opening creates the file. No backup may have run before this point, or the tables would
    // exist already and the CREATE statements would fail.
    ASSERT_EQ(sqlite3_open(HistoryFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kSecondLayout, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    // Called before and after the upgrade. An ASSERT in here leaves only the lambda, so the test
    // goes on after a failed one.
    const auto expectTheOldRun = [&](RunHistory& history) {
        const std::optional<RunEntry> old = history.Find(1);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->record.kind, RunKind::Backup);
        EXPECT_EQ(old->record.script, "/s/job.bdf");
        EXPECT_EQ(old->record.trigger, RunTrigger::Timer);
        EXPECT_EQ(old->record.result, "complete: 4 files");
        // The old table has no column for the kind of run or for a test restore, so both must get
        // their values from the reader: a backup, and not asked.
        EXPECT_EQ(old->record.testRestore, TestRestore::NotAsked);
        // From 02:30:12.345 to 02:31:12.345 is one minute, or 60000 ms.
        EXPECT_EQ(old->durationMs, 60000);
        EXPECT_EQ(history.RemovalsAfter(1).size(), 1u);
    };
    {
        // The block closes this reader before anything writes. Layout 2 is expected here because
        // opening for reading must not upgrade the file.
        const auto reading = RunHistory::OpenForReading(HistoryFile());
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->Layout(), 2);
        expectTheOldRun(*reading);
    }
    // These are the first writers of the file in this test, and by the time both are done it must
    // be at layout 3.
    EXPECT_EQ(Restore(BackUp("down", {"USERS"}, Kind::Folder)).outcome, BackupOutcome::Complete);
    const auto upgraded = RunHistory::OpenForReading(HistoryFile());
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(upgraded->Layout(), 3);
    expectTheOldRun(*upgraded);
    const std::vector<RunEntry> entries = upgraded->Latest(10);
    // The old run, the backup and the restore, so the old run is the last of the three.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].record.kind, RunKind::Restore);
    EXPECT_EQ(entries[0].status, RunStatus::Complete);
    EXPECT_EQ(entries[1].record.kind, RunKind::Backup);
}

// Runs a backup with a test restore for each kind of destination. A copy command without a fetch
// command cannot be tried, and that must leave the run complete as well, with the reason in its
// record.
TEST_F(RestoreHistoryTest, ACompleteRunIsRestoredIntoAScratchFolderThatIsGoneAfterwards)
{
    struct Case {
        Kind kind;
        TestRestore found;
        const char* reason;
    };
    for (const Case& test : {Case{Kind::Folder, TestRestore::Restored, "restored into a scratch folder: "},
                             Case{Kind::Tape, TestRestore::Restored, "restored into a scratch folder: "},
                             Case{Kind::Command, TestRestore::NotTried, "there is no fetch command"}}) {
        SCOPED_TRACE(KindName(test.kind));
        // Taken anew for each case and compared after the run, so a test restore that wrote to the
        // instance would show.
        const std::map<std::string, std::string> before = Digests();
        const std::string tape = (Work() / "backup.tar").string();
        const CopyProcedure procedure = test.kind == Kind::Folder ? CopyProcedure::ToDirectory
                                        : test.kind == Kind::Tape ? CopyProcedure::ToTape
                                                                  : CopyProcedure::UsingCommand;
        fs::create_directories(Store());
        // The definition is built here and not through BackUp, because the test restore is asked
        // for in BackupRunOptions, which BackUp does not take.
        BackupDefinition definition =
            Definition("online", {"USERS", "INDX"}, procedure, test.kind == Kind::Tape ? tape : Store());
        if (test.kind == Kind::Command)
            definition.commandWords = {"cp", "%s", Store() + "/"};
        BackupRunOptions options;
        options.script = WriteScript(definition);
        options.testRestore = true;
        RecordingProgress progress;
        const BackupResult result = Run(options, progress);
        ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;

        // The newest entry must be the backup run itself, although a restore ran after its copy.
        const RunEntry run = Recorded().front();
        EXPECT_EQ(run.status, RunStatus::Complete);
        EXPECT_EQ(run.record.testRestore, test.found) << run.record.testRestoreReason;
        EXPECT_TRUE(Contains(run.record.testRestoreReason, test.reason)) << run.record.testRestoreReason;
        EXPECT_EQ(Digests(), before) << "the instance is not touched";
        EXPECT_EQ(Entries(Scratch()), std::vector<std::string>{}) << "no scratch folder is left";
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        // In the case that is not tried no restore runs, so its log is not searched for a result
        // line.
        if (test.found == TestRestore::Restored) {
            EXPECT_TRUE(Contains(ReadFileBytes(result.log), "test-restore: result: complete: ")) << result.log;
        }
    }
    // Counts the entries that are backups. If a test restore had left an entry of its own, the
    // total would be larger than this count.
    std::size_t runs = 0;
    for (const RunEntry& entry : Recorded())
        runs += entry.record.kind == RunKind::Backup;
    EXPECT_EQ(Recorded().size(), runs) << "a test restore is told of by its run's record alone";
}

// Records what the notifier was given, one variable a line.
class Notifier {
public:
    explicit Notifier(const fs::path& folder) : m_path(folder / "pager")
    {
        // The script writes the SORV_ variables of its environment to a file named after itself,
        // pager.env beside pager, replacing what an earlier call wrote.
        WriteFileBytes(m_path, "#!/bin/sh\nenv | grep '^SORV_' > \"$0.env\"\n");
        // A newly written file is not executable, and the notifier is run as a program.
        fs::permissions(m_path, fs::perms::owner_all);
    }
    std::vector<std::string> Words() const { return {m_path.string()}; }
    std::map<std::string, std::string> Told() const
    {
        std::map<std::string, std::string> told;
        // No file means that the notifier was not run; the caller sees an empty map.
        if (!fs::exists(m_path.string() + ".env"))
            return told;
        std::istringstream lines(ReadFileBytes(m_path.string() + ".env"));
        // Splits at the first '=', so a value may hold others. In SORV_TEST_RESTORE=failed it
        // stands at index 17: the name is the 17 characters before it and the value starts at 18.
        for (std::string line; std::getline(lines, line);)
            told[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        // The cases share one folder, so what one run was told must not be taken for the next
        // one's. A second call without a new run returns an empty map.
        fs::remove(m_path.string() + ".env");
        return told;
    }

private:
    fs::path m_path;
};

// Acts when the run's log gets a line that begins so.
class OnLine : public RecordingProgress {
public:
    OnLine(std::string start, std::function<void()> act) : m_start(std::move(start)), m_act(std::move(act)) {}
    void OnLogLine(const std::string& line) override
    {
        // The line is recorded before the action runs, so a failing action does not lose it.
        RecordingProgress::OnLogLine(line);
        // Each matching line calls the action again, and it runs inside this call, before control
        // goes back to whoever logged the line.
        if (line.starts_with(m_start))
            m_act();
    }

private:
    std::string m_start;
    std::function<void()> m_act;
};

// Makes the test restore fail in two ways, by harming the stored copy while the run is under way
// and by giving it no place for a scratch folder. In both the failure must reach the record and
// the notifier but not the run's outcome.
TEST_F(RestoreHistoryTest, ATestRestoreThatFailsIsRecordedAndNoticedAndTheRunStaysComplete)
{
    struct Case {
        const char* name;
        std::string tmp; // TMPDIR for the run
        std::function<void(const std::string& runFolder)> harm;
        const char* reason;
    };
    // Never created, so nothing can be made inside it.
    const std::string gone = (Work() / "no-such-folder").string();
    const Case cases[] = {
        {"a stored file changed after the copy", Scratch(),
         [](const std::string& runFolder) {
             for (const fs::directory_entry& entry : fs::recursive_directory_iterator(runFolder)) {
                 // Files directly in the run folder, such as MANIFEST, are passed over, so that a
                 // stored datafile in a tablespace's subfolder is the one harmed. The comparison
                 // is by path text, which works because the walk starts from the same string.
                 if (entry.is_regular_file() && entry.path().parent_path() != runFolder) {
                     std::string bytes = ReadFileBytes(entry.path());
                     // Flipping a bit keeps the size, so only the contents can give the change
                     // away.
                     bytes[bytes.size() / 2] ^= 1;
                     WriteFileBytes(entry.path(), bytes);
                     // One changed file is enough, and leaving here also ends the walk over a
                     // folder that was just written to.
                     return;
                 }
             }
         },
         "the restore into a scratch folder was refused: "},
        {"no scratch folder can be made", gone, [](const std::string&) {},
         "The scratch folder for the test restore could not be made in '"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Replaces the fixture's value for this case; the destructor clears it whichever case came
        // last.
        setenv("TMPDIR", test.tmp.c_str(), 1);
        fs::create_directories(Store());
        fs::create_directories(Work() / "notice");
        const Notifier notifier(Work() / "notice");
        BackupRunOptions options;
        options.script = WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, Store()));
        options.testRestore = true;
        options.notify = notifier.Words();
        // The run folder is looked up when the line is logged, since it does not exist yet when
        // progress is built. The second case finds two folders in the store and takes the last.
        OnLine progress("test-restore: restoring ", [&] { test.harm(Store() + "/" + RunFolders(Store()).back()); });
        const BackupResult result = Run(options, progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_TRUE(result.text.starts_with("complete: ")) << result.text;

        const RunEntry run = Recorded().front();
        EXPECT_EQ(run.status, RunStatus::Complete);
        EXPECT_EQ(run.record.testRestore, TestRestore::Failed);
        EXPECT_TRUE(Contains(run.record.testRestoreReason, test.reason)) << run.record.testRestoreReason;
        const std::map<std::string, std::string> told = notifier.Told();
        ASSERT_FALSE(told.empty()) << "the notifier was not run";
        EXPECT_EQ(told.at("SORV_RUN_STATUS"), "complete");
        EXPECT_EQ(told.at("SORV_TEST_RESTORE"), "failed");
        // The notifier must be given the very reason that is recorded, not a wording of its own.
        EXPECT_EQ(told.at("SORV_TEST_RESTORE_REASON"), run.record.testRestoreReason);
        // Scratch() is looked at in both cases, although the second run had its TMPDIR elsewhere.
        EXPECT_EQ(Entries(Scratch()), std::vector<std::string>{}) << "no scratch folder is left";
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

} // namespace
