// Expiring old runs: a table of destination folders (whole runs, stamps
// around the window, unfinished and failed runs, another instance's, a
// manifest that does not check, foreign folders, links) with the
// survivors each rule leaves, the plan judged before anything goes; the
// rule after a real run; and sorvcon expire by hand, dry run first.

#include <sqlite3.h>

#include <filesystem>
#include <set>

#include "jobs/manifest.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"
#include "tests/jobs/schedule_fixture.h"

namespace fs = std::filesystem;

namespace {

// Builds destination folders by hand, has old runs expired from them and compares the names left
// with those expected. At and Stamp turn a day of January 2027 in UTC into the stamp of a run's
// name, WholeRun fills a folder so that it counts as a whole run, and Entries reads the names
// back. The first two tests pass a fixed present time to PlanExpiry and give its plan to
// CarryOutExpiry, with changes or checks between the two. The last two go through a real backup
// run and the expire command, and follow the removals into the log and the history.
std::time_t At(int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm utc{};
    // tm_year counts from 1900 and tm_mon from 0, so these two lines mean January 2027.
    utc.tm_year = 2027 - 1900;
    utc.tm_mon = 0;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC where mktime would apply the local zone, so the stamps are
    // the same on any machine.
    return timegm(&utc);
}

// The inverse of At in the form run folders carry: At(9, 12) gives 20270109T120000Z. That is 16
// characters, well within the buffer, and names of this form sort by age.
std::string Stamp(std::time_t time)
{
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A manifest with one datafile of 3 bytes, the size of the abc that WholeRun stores. The digest is
// a filler of the right length and not that of abc, so these tests do not rest on stored bytes
// being hashed.
std::string ManifestOf(const std::string& instance)
{
    Manifest manifest;
    manifest.instance = instance;
    manifest.procedure = "CopyFilesToDirectory";
    manifest.mode = "UP/OFFLINE";
    manifest.tablespaces = {"USERS"};
    manifest.entries = {{.tablespace = "USERS",
                         .source = "/i/users01.dbf",
                         .stored = "USERS/users01.dbf",
                         .size = 3,
                         .sha256 = std::string(64, 'a'),
                         .time = "2027-01-01T00:00:00Z",
                         .exitStatus = 0}};
    return RenderManifest(manifest);
}

// A run folder as the runner leaves a whole one, with the instance its manifest names.
void WholeRun(const fs::path& folder, const std::string& instance = "DEMO")
{
    fs::create_directories(folder / "USERS");
    WriteFileBytes(folder / "USERS" / "users01.dbf", "abc");
    WriteFileBytes(folder / "MANIFEST", ManifestOf(instance));
    WriteFileBytes(folder / "SHA256SUMS", "");
}

// Reads the top level only and takes a link by its own name without following it. A set makes the
// comparison independent of the order in which the directory is read.
std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class RetentionTest : public ScheduleTest {
protected:
    // Only the path: a test has to create the folder before it plans or runs anything there.
    fs::path Dest() const { return Work() / "dest"; }

    // Everything no rule may touch, beside the whole runs of a case.
    void Untouchables(const fs::path& outside)
    {
        // The stamps used here all fall on 1 January, before the earliest run of any case, so age
        // alone would expire every one of these entries. What saves each is a single flaw,
        // beginning with the ending of an unfinished run.
        const std::string old = "DEMO-" + Stamp(At(1, 1));
        WholeRun(Dest() / (old + ".incomplete"));
        // An empty folder with a proper run name but no manifest.
        fs::create_directories(Dest() / ("DEMO-" + Stamp(At(1, 2))));
        // Whole but for the MANIFEST.partial added next, which marks a failed run.
        WholeRun(Dest() / ("DEMO-" + Stamp(At(1, 3))));
        WriteFileBytes(Dest() / ("DEMO-" + Stamp(At(1, 3))) / "MANIFEST.partial", "");
        // Another instance's run by its name, and after it one named for DEMO whose manifest says
        // OTHER: name and manifest both have to agree.
        WholeRun(Dest() / ("OTHER-" + Stamp(At(1, 4))), "OTHER");
        WholeRun(Dest() / ("DEMO-" + Stamp(At(1, 5))), "OTHER");
        WholeRun(Dest() / ("DEMO-" + Stamp(At(1, 6))));
        // A file line added after the finished manifest, so that it no longer checks although the
        // folder is otherwise whole.
        WriteFileBytes(Dest() / ("DEMO-" + Stamp(At(1, 6))) / "MANIFEST",
                       ManifestOf("DEMO") + "file\tUSERS\t/x\tUSERS/x\t1\t" + std::string(64, 'b') + "\tt\t0\n");
        fs::create_directories(Dest() / "notes");
        WriteFileBytes(Dest() / ("DEMO-" + Stamp(At(1, 7))), "a file named as a run");
        // The ending -x is not the number a second run in the same second gets, as in -2, so this
        // is no run name.
        fs::create_directories(Dest() / ("DEMO-" + Stamp(At(1, 8)) + "-x"));
        WholeRun(outside);
        // The link has a run's name and leads to a whole run, so following it would remove a
        // folder outside the destination.
        fs::create_directory_symlink(outside, Dest() / ("DEMO-" + Stamp(At(1, 9))));
    }
};

TEST_F(RetentionTest, EachRuleLeavesTheSurvivorsItShouldAndTouchesNothingElse)
{
    const std::time_t now = At(10);
    // Builds a run's folder name; second is the ending, such as -2, of another run made in the
    // same second.
    const auto run = [](std::time_t time, const char* second = "") { return "DEMO-" + Stamp(time) + second; };
    struct Case {
        const char* what;
        RetentionRule rule;
        std::vector<std::string> runs; // whole runs of DEMO
        std::set<std::string> survivors;
        std::string justMade;
    };
    // With now at midnight on 10 January, three days back is midnight on 7 January, and a run
    // stamped exactly then is inside the window. The newest run before the window stays too, so 6
    // January 23:59:59 survives while 5 January goes.
    const RetentionRule keepDays3{RetentionRule::Kind::KeepDays, 3};
    // The survivors list names runs from the same row only. In the last row keeping one run would
    // leave 9 January alone, but 2 January is the run just made and stays as well, so only 5
    // January goes.
    for (const Case& c : {
             Case{"the two newest, a second run in the same second the newer",
                  {RetentionRule::Kind::KeepLast, 2},
                  {run(At(2)), run(At(5)), run(At(9)), run(At(9, 12)), run(At(9, 12), "-2")},
                  {run(At(9, 12)), run(At(9, 12), "-2")},
                  ""},
             Case{"the window, its edge, and the newest run before it",
                  keepDays3,
                  {run(At(2)), run(At(5)), run(At(6, 23, 59, 59)), run(At(7)), run(At(9))},
                  {run(At(6, 23, 59, 59)), run(At(7)), run(At(9))},
                  ""},
             Case{"no run in the window keeps the newest before it",
                  keepDays3,
                  {run(At(2)), run(At(3))},
                  {run(At(3))},
                  ""},
             Case{"never the run just made",
                  {RetentionRule::Kind::KeepLast, 1},
                  {run(At(2)), run(At(5)), run(At(9))},
                  {run(At(2)), run(At(9))},
                  run(At(2))},
         }) {
        SCOPED_TRACE(c.what);
        // Cases share the paths, so both folders are emptied first. remove_all deletes a link
        // itself and not what it leads to, which is why outside needs its own call.
        fs::remove_all(Dest());
        fs::create_directories(Dest());
        const fs::path outside = Work() / "outside";
        fs::remove_all(outside);
        Untouchables(outside);
        for (const std::string& name : c.runs)
            WholeRun(Dest() / name);
        // Expiry follows no link inside a run either.
        fs::create_symlink(outside / "USERS" / "users01.dbf", Dest() / c.runs.front() / "link");
        // The run just made is passed as a full path, and an empty string stands for none.
        const std::string justMade = c.justMade.empty() ? "" : (Dest() / c.justMade).string();
        const std::set<std::string> before = Entries(Dest());

        const ExpiryPlan plan = PlanExpiry(Dest().string(), "DEMO", c.rule, now, justMade);
        EXPECT_EQ(Entries(Dest()), before) << "a plan removes nothing";
        // Starts from everything present and takes away just the runs of the row that are not
        // survivors, so the untouchable entries stay expected without being listed.
        std::set<std::string> expected = before;
        for (const std::string& name : c.runs) {
            if (!c.survivors.count(name))
                expected.erase(name);
        }
        // Checked both ways: a folder that should go must be judged expired, and one that should
        // stay must not be.
        for (const FolderVerdict& verdict : plan.folders)
            EXPECT_EQ(verdict.fate == FolderFate::Expired, !expected.count(verdict.name))
                << verdict.name << ": " << verdict.reason;

        std::vector<std::string> said;
        const std::vector<RemovalOutcome> outcomes =
            CarryOutExpiry(plan, [&](const std::string& line) { said.push_back(line); });
        EXPECT_EQ(Entries(Dest()), expected) << Joined(said);
        // One outcome per folder removed. The first row has five runs and two survivors, so three
        // outcomes.
        EXPECT_EQ(outcomes.size(), before.size() - expected.size());
        EXPECT_TRUE(std::all_of(outcomes.begin(), outcomes.end(), [](const RemovalOutcome& o) { return o.removed; }));
        // In the first three rows the run holding the link is removed, so this shows that the link
        // went and its target did not.
        EXPECT_EQ(ReadFileBytes(outside / "USERS" / "users01.dbf"), "abc") << "a link's target stays";
    }
}

TEST_F(RetentionTest, ARemovalCutShortIsFinishedAndAFolderThatChangedIsLeft)
{
    fs::create_directories(Dest());
    // The .expiring ending marks a removal that was begun and not finished; the next plan takes it
    // up again whatever the rule keeps.
    const std::string cut = "DEMO-" + Stamp(At(1)) + ".expiring";
    fs::create_directories(Dest() / cut / "USERS");
    const std::string changing = "DEMO-" + Stamp(At(2));
    WholeRun(Dest() / changing);
    WholeRun(Dest() / ("DEMO-" + Stamp(At(3))));
    // Keeping one run leaves 3 January, so the plan holds two removals: the one cut short and the
    // run of 2 January.
    const ExpiryPlan plan = PlanExpiry(Dest().string(), "DEMO", {RetentionRule::Kind::KeepLast, 1}, At(10));
    // Between the plan and the removal, the run stops being whole.
    WriteFileBytes(Dest() / changing / "MANIFEST.partial", "");
    std::vector<std::string> said;
    const std::vector<RemovalOutcome> outcomes =
        CarryOutExpiry(plan, [&](const std::string& line) { said.push_back(line); });
    // An ASSERT, because the lines below index into outcomes; the removal cut short comes first.
    ASSERT_EQ(outcomes.size(), 2u) << Joined(said);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].problem;
    EXPECT_FALSE(outcomes[1].removed);
    EXPECT_TRUE(Contains(outcomes[1].problem, "is no longer a whole run (a failed run: it holds MANIFEST.partial)"))
        << outcomes[1].problem;
    // The changed run is still there under its own name, so the check comes before anything in it
    // is renamed or deleted.
    EXPECT_EQ(Entries(Dest()), (std::set<std::string>{changing, "DEMO-" + Stamp(At(3))}));
}

TEST_F(RetentionTest, AfterACompleteRunTheRuleExpiresOlderRunsIntoTheLogAndTheHistory)
{
    fs::create_directories(Dest());
    // Stamps from 2020 are older than that of the real run below, which is made now.
    WholeRun(Dest() / "DEMO-20200101T000000Z");
    WholeRun(Dest() / "DEMO-20200102T000000Z");
    const std::string script =
        WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, Dest().string()));
    RecordingProgress progress;
    BackupRunOptions options;
    options.script = script;
    // Two are kept, the new run and 20200102, so just 20200101 is beyond the rule.
    options.keep = RetentionRule{RetentionRule::Kind::KeepLast, 2};
    const BackupResult result = Run(options, progress);
    ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    EXPECT_EQ(Entries(Dest()),
              (std::set<std::string>{"DEMO-20200102T000000Z", fs::path(result.folder).filename().string()}));
    const std::string log = ReadFileBytes(result.log);
    EXPECT_TRUE(Contains(log, "expire: --keep-last 2 keeps 2 runs of DEMO in " + Dest().string())) << log;
    EXPECT_TRUE(Contains(log, "expire: removed " + Dest().string() + "/DEMO-20200101T000000Z (beyond --keep-last 2)"))
        << log;

    const std::unique_ptr<RunHistory> history = RunHistory::OpenForReading(HistoryFile());
    const std::vector<RunEntry> runs = history->Latest(1);
    ASSERT_EQ(runs.size(), 1u);
    // The removals are found through the id of the run that caused them.
    const std::vector<RemovalRecord> removals = history->RemovalsAfter(runs[0].record.id);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].folder, Dest().string() + "/DEMO-20200101T000000Z");
    EXPECT_TRUE(removals[0].removed);
    EXPECT_EQ(removals[0].rule, "--keep-last 2");
    EXPECT_EQ(removals[0].log, result.log);

    // A run that does not end complete expires nothing; a tape is never expired.
    options.keep = RetentionRule{RetentionRule::Kind::KeepLast, 1};
    // The folder none is never created, so this run is refused. The rule is now to keep one, which
    // would take 20200102 if expiry went ahead.
    options.script =
        WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, (Work() / "none").string()), "x.bdf");
    EXPECT_EQ(Run(options, progress).outcome, BackupOutcome::Refused);
    options.script =
        WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToTape, (Work() / "t.tar").string()), "t.bdf");
    const BackupResult tape = Run(options, progress);
    EXPECT_EQ(tape.outcome, BackupOutcome::Complete) << tape.text;
    EXPECT_TRUE(Contains(ReadFileBytes(tape.log), "a tape destination is never expired by the console"));
    // Still the two folders from the first run, after a refused run and a tape run that both
    // carried the stricter rule.
    EXPECT_EQ(Entries(Dest()).size(), 2u);
}

TEST_F(RetentionTest, ExpireByHandShowsADryRunFirstThenRemovesAndRecords)
{
    fs::create_directories(Dest());
    for (const char* run : {"DEMO-20200101T000000Z", "DEMO-20200102T000000Z", "DEMO-20200103T000000Z"})
        WholeRun(Dest() / run);
    fs::create_directories(Dest() / "notes");
    const std::set<std::string> before = Entries(Dest());

    EXPECT_EQ(Console({"expire", "--destination", Dest().string(), "--keep-last", "1", "--dry-run"}), 0) << Said();
    // Searched for as one block, so the order of the folders, the verdicts and the closing count
    // are all pinned down.
    EXPECT_TRUE(Contains(Said(), "--keep-last 1 for the runs of DEMO in " + Dest().string() +
                                     ":\n"
                                     "  would remove  DEMO-20200101T000000Z  (beyond --keep-last 1)\n"
                                     "  would remove  DEMO-20200102T000000Z  (beyond --keep-last 1)\n"
                                     "  keep  DEMO-20200103T000000Z  (the newest run)\n"
                                     "  leave  notes  (not a run folder of DEMO)\n"
                                     "Dry run: 2 folders would be removed; nothing was.\n"))
        << Said();
    EXPECT_EQ(Entries(Dest()), before);

    EXPECT_EQ(Console({"expire", "--destination", Dest().string(), "--keep-last", "1"}), 0) << Said();
    EXPECT_EQ(Entries(Dest()), (std::set<std::string>{"DEMO-20200103T000000Z", "notes"}));
    EXPECT_TRUE(Contains(Said(), "removed " + Dest().string() + "/DEMO-20200101T000000Z")) << Said();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((Home() / "sysman" / "history.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // A removal made by hand belongs to no run, so its run_id is NULL; ordering by id gives the
    // order in which they were recorded.
    sqlite3_prepare_v2(db, "SELECT folder, rule, removed, log FROM removal WHERE run_id IS NULL ORDER BY id", -1, &rows,
                       nullptr);
    std::vector<std::string> recorded;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // SQLite's text pointer is good only until the next step, so it is copied into a string
        // here.
        recorded.push_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1))), "--keep-last 1");
        EXPECT_EQ(sqlite3_column_int(rows, 2), 1);
        // The log column holds the path of a log file, which must tell of the same folder as the
        // row.
        EXPECT_TRUE(Contains(ReadFileBytes(reinterpret_cast<const char*>(sqlite3_column_text(rows, 3))),
                             "expire: removed " + recorded.back()));
    }
    // The statement is finalized first, since sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    EXPECT_EQ(recorded, (std::vector<std::string>{Dest().string() + "/DEMO-20200101T000000Z",
                                                  Dest().string() + "/DEMO-20200102T000000Z"}));

    // A rule for an instance with no runs here succeeds and removes nothing.
    EXPECT_EQ(Console({"expire", "--destination", Dest().string(), "--keep-days", "2", "--instance-name", "OTHER"}), 0);
    EXPECT_EQ(Entries(Dest()).size(), 2u) << "no run of OTHER is there";
    EXPECT_EQ(Console({"expire", "--destination", Dest().string()}), 1);
    EXPECT_TRUE(Contains(Said(), "Give --keep-last N or --keep-days D (one of them).")) << Said();
}

} // namespace
