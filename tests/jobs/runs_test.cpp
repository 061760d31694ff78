// Whole runs on a demo instance with real datafiles: each mode holds the
// states it needs while the files are copied and puts them back, and each
// procedure leaves a backup that the tools a person uses accept.

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "jobs/verify_backup.h"
#include "lumsql/luminstance.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs whole backups on a demo instance and checks the states held while files are copied, the
// states afterwards and the backup left behind. Definition describes a run, Run carries it out,
// and RecordingProgress collects its lines and the states seen at each file. ExpectStored then
// judges the result, by the program's own check and by sha256sum or tar where the procedure allows
// it. Later tests cover dry runs, states left over from another run, reruns, odd file names,
// edited backups and files that grow. An instance has two SYSTEM datafiles, one each for USERS and
// TOOLS, and three for INDX, which explains the counts expected below.
class RunTest : public JobTest {
protected:
    // The backup the procedure left is whole by the tools a person checks it with.
    void ExpectStored(CopyProcedure procedure, const BackupDefinition& definition, const BackupResult& result,
                      const std::string& copies)
    {
        // What result.folder names depends on the procedure: a run folder, the tape file, or for a
        // command a file that lists what was copied.
        switch (procedure) {
        case CopyProcedure::ToDirectory: {
            const VerifyReport report = VerifyRunFolder(result.folder);
            EXPECT_TRUE(report.ok) << report.problem;
            EXPECT_EQ(report.files, definition.datafiles.size());
            // Run from inside the folder because the names in SHA256SUMS are relative to it;
            // sha256sum ends with 0 only if every listed file matches.
            EXPECT_EQ(Shell("cd '" + result.folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
            EXPECT_FALSE(Contains(result.folder, ".incomplete"));
            break;
        }
        case CopyProcedure::ToTape: {
            const VerifyReport report = VerifyTapeStream(result.folder);
            EXPECT_TRUE(report.ok) << report.problem;
            // tar writes in records of 20 blocks of 512 bytes, 10240 in all, so a properly padded
            // archive is a multiple of that.
            EXPECT_EQ(fs::file_size(result.folder) % 10240, 0u);
            // MANIFEST has to be the last member. The pipeline's status is that of grep, and -x
            // asks for the whole line, so a longer name ending in MANIFEST does not pass.
            EXPECT_EQ(Shell("tar -tf '" + result.folder + "' | tail -n 1 | grep -qx MANIFEST"), 0);
            break;
        }
        case CopyProcedure::UsingCommand:
            // The command copies into one flat folder, so a copy is found by its file name alone.
            for (const std::string& source : definition.datafiles)
                EXPECT_EQ(ReadFileBytes(fs::path(copies) / fs::path(source).filename()), ReadFileBytes(source));
            // The tabs on both sides make this match a whole field, not a part of some path.
            EXPECT_TRUE(Contains(ReadFileBytes(result.folder), "\t" + definition.tablespaces.front() + "\t"));
            break;
        }
    }
};

TEST_F(RunTest, EachModeHoldsItsStatesAndEachProcedureLeavesAVerifiedBackup)
{
    const std::string copies = (Work() / "copies").string();
    fs::create_directories(copies);
    // statesAtFiles has one entry per datafile in copying order, so USERS and INDX give 1 + 3 = 4.
    // Online and offline rows change one tablespace at a time, while the down row has the instance
    // closed for all its files.
    const struct {
        const char* mode;
        std::vector<std::string> tablespaces;
        CopyProcedure procedure;
        std::string destination;
        std::vector<std::string> statesAtFiles;
    } runs[] = {
        {.mode = "online",
         .tablespaces = {"USERS", "INDX"},
         .procedure = CopyProcedure::ToDirectory,
         .destination = Work().str(),
         .statesAtFiles = {"OPEN SYSTEM:ONLINE USERS:BACKUP TOOLS:ONLINE INDX:ONLINE",
                           "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:BACKUP",
                           "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:BACKUP",
                           "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:BACKUP"}},
        {.mode = "offline",
         .tablespaces = {"USERS", "TOOLS"},
         .procedure = CopyProcedure::ToTape,
         .destination = (Work() / "tape.tar").string(),
         .statesAtFiles = {"OPEN SYSTEM:ONLINE USERS:OFFLINE TOOLS:ONLINE INDX:ONLINE",
                           "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:OFFLINE INDX:ONLINE"}},
        {.mode = "down",
         .tablespaces = {"SYSTEM", "TOOLS"},
         .procedure = CopyProcedure::UsingCommand,
         .destination = "cp %s " + copies,
         .statesAtFiles = {"CLOSED SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:ONLINE",
                           "CLOSED SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:ONLINE",
                           "CLOSED SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:ONLINE"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.mode);
        const BackupDefinition definition = Definition(run.mode, run.tablespaces, run.procedure, run.destination);
        RecordingProgress progress;
        const BackupResult result = Run(definition, progress, /*verify=*/true);
        ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text << "\n" << Joined(progress.lines);
        EXPECT_EQ(result.ExitStatus(), 0);
        // Comparing whole lists checks the number and order of the files as well as the state at
        // each.
        EXPECT_EQ(progress.statesAtFiles, run.statesAtFiles);
        EXPECT_EQ(States(), AllOnline());
        // The rows that work by tablespace record two changes for each, one in and one back, so 2
        // x 2 = 4. The command row is the down one, which just closes and opens the instance.
        EXPECT_EQ(progress.states.size(), run.procedure == CopyProcedure::UsingCommand ? 2u : 4u);
        EXPECT_TRUE(progress.lines.back().starts_with(
            "result: complete: " + std::to_string(definition.datafiles.size()) + " files"))
            << progress.lines.back();
        // The log holds the same lines, each with its time.
        const std::string log = ReadFileBytes(result.log);
        // The Z ends the time that the log puts before a line, so this finds the result line
        // together with its stamp.
        EXPECT_TRUE(Contains(log, "Z result: complete")) << log;

        ExpectStored(run.procedure, definition, result, copies);
    }
}

// The test above pairs each mode with one procedure; this one runs all nine pairs and checks the
// backup and the final states, not the states on the way.
TEST_F(RunTest, EveryModeRunsWithEveryProcedure)
{
    const std::string copies = (Work() / "copies").string();
    fs::create_directories(copies);
    for (const char* mode : {"online", "offline", "down"}) {
        for (const CopyProcedure procedure :
             {CopyProcedure::ToDirectory, CopyProcedure::ToTape, CopyProcedure::UsingCommand}) {
            // Each mode gets its own tape file, such as online.tar. Command copies go to one
            // shared folder, where cp overwrites those of the mode before.
            const std::string where = procedure == CopyProcedure::ToDirectory ? Work().str()
                                      : procedure == CopyProcedure::ToTape
                                          ? (Work() / (std::string(mode) + ".tar")).string()
                                          : "cp %s " + copies;
            SCOPED_TRACE(std::string(mode) + " " + where);
            const BackupDefinition definition = Definition(mode, {"USERS", "TOOLS"}, procedure, where);
            RecordingProgress progress;
            const BackupResult result = Run(definition, progress, /*verify=*/true);
            ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
            EXPECT_EQ(States(), AllOnline());
            ExpectStored(procedure, definition, result, copies);
        }
    }
}

TEST_F(RunTest, ADryRunShowsThePlanAndChangesNothing)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    RecordingProgress progress;
    // Takes the path of a written script here, where other tests pass the definition itself.
    const BackupResult result =
        Run(WriteScript(Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToDirectory, dest)), progress, false,
            /*dryRun=*/true);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    const std::string shown = Joined(progress.lines);
    EXPECT_TRUE(
        Contains(shown, "plan: 4 files, " + std::to_string(4 * kDatafileBytes) + " B, CopyFilesToDirectory to " + dest))
        << shown;
    EXPECT_TRUE(Contains(shown, "each tablespace is offline while its files are copied"));
    // USERS has one datafile and INDX three, so the fourth of four is the last of INDX.
    EXPECT_TRUE(Contains(shown, "plan: [4/4] INDX " + InstanceFolder() + "/datafiles/indx03.dbf"));
    EXPECT_TRUE(RunFolders(dest).empty());
    // The log folder must not even be created, which is stricter than finding it empty.
    EXPECT_FALSE(fs::exists(LogFolder()));
    EXPECT_EQ(result.log, "");
    EXPECT_TRUE(progress.states.empty());
    EXPECT_EQ(States(), AllOnline());
}

// A state marked with a run whose number now belongs to a live program
// (process 1 is always there) is left over all the same, and said so.
TEST_F(RunTest, AStateLeftByARunWhoseNumberWasGivenAgainIsPutBackSayingSo)
{
    // USERS is put in backup in the name of process 1, yet the run below backs up TOOLS. Leftover
    // states are put back even in tablespaces the run does not copy.
    Instance().Execute("BEGIN BACKUP OF TABLESPACE 'USERS' BY PROCESS 1");
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = WriteScript(Definition("offline", {"TOOLS"}, CopyProcedure::ToDirectory, dest));
    // Shared by both messages below, so the dry run and the real one must blame the same run in
    // the same words.
    const std::string leftBy = "by the backup run of process 1, which no longer holds the lock";

    RecordingProgress dry;
    // The dry run has to come first: it announces the recovery and leaves the state alone, so the
    // real run still finds it.
    EXPECT_EQ(Run(script, dry, false, /*dryRun=*/true).outcome, BackupOutcome::Complete);
    EXPECT_TRUE(Contains(Joined(dry.lines),
                         "plan: the tablespace USERS is in backup " + leftBy + "; the run puts it back first"))
        << Joined(dry.lines);

    RecordingProgress progress;
    const BackupResult result = Run(script, progress);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    EXPECT_TRUE(Contains(Joined(progress.lines),
                         "state: recovered: the tablespace USERS was left in backup " + leftBy + "; ended its backup"))
        << Joined(progress.lines);
    EXPECT_EQ(States(), AllOnline());
}

TEST_F(RunTest, ARerunMakesANewFolderAndNeverWritesIntoTheCompleteOne)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const BackupDefinition definition = Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest);
    RecordingProgress first;
    const BackupResult one = Run(definition, first);
    ASSERT_EQ(one.outcome, BackupOutcome::Complete) << one.text;
    // The manifest's bytes and a datafile's time of writing are noted before the second run. The
    // time also gives away a rewrite with the same content, which comparing bytes would miss.
    const std::string manifest = ReadFileBytes(fs::path(one.folder) / "MANIFEST");
    const auto written = fs::last_write_time(fs::path(one.folder) / "USERS" / "users01.dbf");

    RecordingProgress second;
    const BackupResult two = Run(definition, second);
    ASSERT_EQ(two.outcome, BackupOutcome::Complete) << two.text;
    // This must hold even when both runs start within the same second and would have the same
    // stamp.
    EXPECT_NE(one.folder, two.folder);
    EXPECT_EQ(RunFolders(dest).size(), 2u);
    EXPECT_EQ(ReadFileBytes(fs::path(one.folder) / "MANIFEST"), manifest);
    EXPECT_EQ(fs::last_write_time(fs::path(one.folder) / "USERS" / "users01.dbf"), written);
    EXPECT_TRUE(VerifyRunFolder(one.folder).ok);
}

TEST_F(RunTest, NamesWithBlanksAndBackslashesAreStoredAsNamedAndCheckedBySha256sum)
{
    // The name on disk is a b\c.dbf with a single backslash, in a folder whose own name has a
    // blank and outside the instance's datafiles.
    const fs::path odd = Work() / "my dir" / "a b\\c.dbf";
    fs::create_directories(odd.parent_path());
    WriteFileBytes(odd, std::string(70000, 'x') + "tail");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((InstanceFolder() + "/dictionary.db").c_str(), &db), SQLITE_OK);
    // The tablespace is entered straight into the instance's dictionary, so the run finds the odd
    // names as it would any others.
    const std::string sql = "INSERT INTO tablespace (name, seq) VALUES ('MY TS', 100); "
                            "INSERT INTO datafile (file_name, tablespace, seq) VALUES ('" +
                            odd.string() + "', 'MY TS', 100);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the run, which needs the same dictionary file.
    sqlite3_close(db);

    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    RecordingProgress progress;
    const BackupResult result = Run(Definition("online", {"MY TS"}, CopyProcedure::ToDirectory, dest), progress);
    ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text << Joined(progress.lines);
    // Stored under the tablespace's name with the file name unchanged; the source folder my dir is
    // not part of the stored path.
    EXPECT_EQ(ReadFileBytes(fs::path(result.folder) / "MY TS" / "a b\\c.dbf"), ReadFileBytes(odd));
    // sha256sum expects a name with a backslash in escaped form, with the backslash doubled and
    // another at the start of the line. SHA256SUMS must be written that way or this check cannot
    // find the file.
    EXPECT_EQ(Shell("cd '" + result.folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
    EXPECT_TRUE(VerifyRunFolder(result.folder).ok);
}

TEST_F(RunTest, VerifyingReadsNothingOutsideTheRunFolder)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    RecordingProgress progress;
    const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), progress);
    ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    const fs::path manifest = fs::path(result.folder) / "MANIFEST";
    const std::string original = ReadFileBytes(manifest);
    const std::string stored = "USERS/users01.dbf";
    // Guards the replace below, which would throw if the stored name were not in the manifest.
    ASSERT_NE(original.find(stored), std::string::npos);

    // A manifest edited to name files elsewhere is refused before anything is read.
    for (const std::string elsewhere : {"/etc/passwd", "../../x.dbf", "USERS/../../x.dbf", "users01.dbf"}) {
        // Each pass edits a new copy of the original, so the changes do not add up. The names
        // tried are an absolute path, two that climb out with .., and one without its tablespace
        // folder.
        std::string edited = original;
        edited.replace(edited.find(stored), stored.size(), elsewhere);
        WriteFileBytes(manifest, edited);
        const VerifyReport report = VerifyRunFolder(result.folder);
        EXPECT_FALSE(report.ok) << elsewhere;
        EXPECT_NE(report.problem.find("no file a backup run stores"), std::string::npos) << report.problem;
        // No line may have been reported for any file, which shows that the names are judged
        // before the files are checked.
        EXPECT_TRUE(report.lines.empty()) << elsewhere;
    }

    // A stored file swapped for a link to a copy outside is not followed.
    WriteFileBytes(manifest, original);
    const fs::path copy = Work() / "outside.dbf";
    // The copy outside has the very same bytes, so following the link would find the right digest.
    // The check can fail only because the stored file is a link.
    fs::copy_file(fs::path(result.folder) / stored, copy);
    fs::remove(fs::path(result.folder) / stored);
    fs::create_symlink(copy, fs::path(result.folder) / stored);
    const VerifyReport linked = VerifyRunFolder(result.folder);
    EXPECT_FALSE(linked.ok);
    EXPECT_NE(linked.problem.find("is a link to"), std::string::npos) << linked.problem;
}

// A datafile that grows after the plan and before its turn is copied as it
// then is, and the result and the log count what was copied, not what was planned.
TEST_F(RunTest, TheResultCountsWhatWasCopiedOfAFileThatGrewBeforeItsTurn)
{
    const std::string copies = (Work() / "copies").string();
    fs::create_directories(copies);
    // The instance is not reset between procedures, so the file grows by 5000 bytes in each pass
    // and is 15000 longer in the last.
    for (const CopyProcedure procedure :
         {CopyProcedure::ToDirectory, CopyProcedure::ToTape, CopyProcedure::UsingCommand}) {
        const std::string where = procedure == CopyProcedure::ToDirectory ? Work().str()
                                  : procedure == CopyProcedure::ToTape    ? (Work() / "grown.tar").string()
                                                                          : "cp %s " + copies;
        SCOPED_TRACE(where);
        const BackupDefinition definition = Definition("online", {"USERS", "INDX"}, procedure, where);
        // USERS has one datafile, at index 0, so index 1 is the first file of INDX.
        const std::string grows = definition.datafiles[1];
        RecordingProgress progress;
        // Called as a file's copying starts. At index 0 the plan is already made and the file that
        // grows has not had its turn, which is the moment this test needs.
        progress.onFileStart = [&](size_t index, const std::string&) {
            if (index == 0)
                std::ofstream(grows, std::ios::app | std::ios::binary) << std::string(5000, 'g');
        };
        const BackupResult result = Run(definition, progress, /*verify=*/true);
        ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        // Added up from the files on disk after the run, so the expected count includes the
        // growth.
        std::uintmax_t copied = 0;
        for (const std::string& datafile : definition.datafiles)
            copied += fs::file_size(datafile);
        // Makes sure the file really grew; otherwise the planned and copied sizes would be equal
        // and the checks below would show nothing.
        ASSERT_GT(copied, 4 * kDatafileBytes);
        EXPECT_TRUE(Contains(result.text, "complete: 4 files, " + std::to_string(copied) + " bytes")) << result.text;
        const std::string log = ReadFileBytes(result.log);
        EXPECT_TRUE(Contains(log, "result: complete: 4 files, " + std::to_string(copied) + " bytes")) << log;
        // The file's own line in the log must give its new size too, not just the total.
        EXPECT_TRUE(Contains(log, " INDX " + grows + " " + std::to_string(fs::file_size(grows)) + " B sha256")) << log;
    }
}

} // namespace
