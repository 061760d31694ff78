// Restores on real files, from each kind of backup in each mode: the
// datafiles are the backup's afterwards, byte for byte, and the states
// are as they were before; only the tablespaces named are touched; a
// restore into a folder leaves the instance as it was.

#include <filesystem>

#include "jobs/sha256.h"
#include "tests/jobs/restore_fixture.h"

namespace fs = std::filesystem;

namespace {

// Makes real backups, damages the instance's datafiles and checks what a restore leaves on disk
// and in the instance. A test calls BackUp, which returns the options a restore from that backup
// needs, damages files with Scribble, then hands the options to Restore, changed where it wants
// fewer tablespaces, another folder or a dry run. Digests taken before and after tell whether the
// right files changed, and the recorded state lines tell what the restore did to the instance on
// the way. Loops over several kinds of backup run on one instance, so each pass starts from what
// the pass before left.
TEST_F(RestoreTest, EachKindAndModeRestoresTheBackupsBytesAndPutsEveryStateBack)
{
    // The text in states is looked for inside the joined state lines, so one line per mode is
    // enough. Restores from online and offline backups both take a tablespace offline; the one
    // from a down backup closes the instance.
    const struct {
        const char* mode;
        const char* manifestMode;
        std::vector<std::string> tablespaces;
        const char* states; // as the restore sets them, in its log
    } modes[] = {
        {.mode = "online",
         .manifestMode = "UP/ONLINE",
         .tablespaces = {"USERS", "INDX"},
         .states = "took the tablespace USERS offline"},
        {.mode = "offline",
         .manifestMode = "UP/OFFLINE",
         .tablespaces = {"USERS", "INDX"},
         .states = "took the tablespace INDX offline"},
        {.mode = "down",
         .manifestMode = "DOWN/ONLINE",
         .tablespaces = {"SYSTEM", "TOOLS"},
         .states = "closed the instance"},
    };
    for (const Kind kind : {Kind::Folder, Kind::Tape, Kind::Command}) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + mode.mode);
            const RestoreOptions from = BackUp(mode.mode, mode.tablespaces, kind);
            // Taken after the backup and before the damage, so this is the content the restore has
            // to bring back.
            const std::map<std::string, std::string> backedUp = Digests();
            Scribble(mode.tablespaces);
            // A lost datafile is put back as well.
            fs::remove(DatafilesOf(mode.tablespaces.back()).front());
            // Guards the checks below: had the damage changed nothing, a restore that did nothing
            // would pass them.
            ASSERT_NE(Digests(), backedUp);

            RecordingProgress progress;
            const BackupResult result = Restore(from, progress);
            EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
            // The maps are compared by path as well as by digest, so a datafile missing from one
            // of them fails here too.
            EXPECT_EQ(Digests(), backedUp);
            EXPECT_EQ(States(), AllOnline());
            EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
            EXPECT_TRUE(Contains(result.text, std::string("a ") + mode.manifestMode + " backup")) << result.text;
            EXPECT_TRUE(Contains(Joined(progress.states), mode.states)) << Joined(progress.states);
            const std::string log = ReadFileBytes(result.log);
            EXPECT_TRUE(fs::path(result.log).filename().string().starts_with("restore-")) << result.log;
            EXPECT_TRUE(Contains(log, "result: complete: restored ")) << log;
        }
    }
}

TEST_F(RestoreTest, OnlyTheNamedTablespacesAreRestored)
{
    for (const Kind kind : {Kind::Folder, Kind::Tape}) {
        SCOPED_TRACE(KindName(kind));
        // The pass before restored INDX alone and left USERS scribbled over, so the datafiles are
        // set up again before the next backup.
        Refill();
        RestoreOptions from = BackUp("offline", {"USERS", "INDX"}, kind);
        const std::map<std::string, std::string> backedUp = Digests();
        Scribble({"USERS", "INDX"});
        const std::map<std::string, std::string> scribbled = Digests();
        // The backup holds both tablespaces; the restore is narrowed to one of them.
        from.tablespaces = {"INDX"};
        RecordingProgress progress;
        const BackupResult result = Restore(from, progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        // The path decides which digest is expected: indx01.dbf must match the backup, users01.dbf
        // must still be as scribbled. A path that was not there before makes at() throw, so a
        // stray file fails the test too.
        for (const auto& [datafile, digest] : Digests())
            EXPECT_EQ(digest, Contains(datafile, "indx") ? backedUp.at(datafile) : scribbled.at(datafile)) << datafile;
        // USERS must not even be taken offline and brought back, which the digests alone would not
        // show.
        EXPECT_FALSE(Contains(Joined(progress.states), "USERS")) << Joined(progress.states);
        EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
    }
}

TEST_F(RestoreTest, ATablespaceOfflineBeforeTheRestoreIsOfflineAfterIt)
{
    const RestoreOptions from = BackUp("offline", {"USERS", "TOOLS"}, Kind::Folder);
    const std::map<std::string, std::string> backedUp = Digests();
    Scribble({"USERS", "TOOLS"});
    // Done after the backup, so the restore finds one tablespace online and one already offline,
    // and has to put back two different states.
    Execute("SET TABLESPACE 'TOOLS' OFFLINE");
    RecordingProgress progress;
    const BackupResult result = Restore(from, progress);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    EXPECT_EQ(Digests(), backedUp);
    EXPECT_EQ(States(), "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:OFFLINE INDX:ONLINE");
    // Compared whole, not searched: a line about TOOLS would mean the restore changed a state it
    // had no need to change.
    EXPECT_EQ(Joined(progress.states),
              "took the tablespace USERS offline\nbrought the tablespace USERS online again\n");

    // An instance closed by hand is not in use: its files are swapped, and it stays closed.
    Scribble({"USERS"});
    Execute("CLOSE INSTANCE");
    RecordingProgress closed;
    const BackupResult whileClosed = Restore(from, closed);
    EXPECT_EQ(whileClosed.outcome, BackupOutcome::Complete) << whileClosed.text;
    EXPECT_EQ(Digests(), backedUp);
    EXPECT_TRUE(closed.states.empty()) << Joined(closed.states);
    EXPECT_TRUE(Contains(States(), "CLOSED")) << States();
}

TEST_F(RestoreTest, ARestoreIntoAFolderLeavesTheInstanceAsItWas)
{
    for (const Kind kind : {Kind::Folder, Kind::Tape, Kind::Command}) {
        SCOPED_TRACE(KindName(kind));
        Refill();
        RestoreOptions from = BackUp("offline", {"USERS", "INDX"}, kind);
        const std::map<std::string, std::string> backedUp = Digests();
        Scribble({"USERS", "INDX"});
        const std::map<std::string, std::string> scribbled = Digests();
        // The kind's number gives each pass its own folder, as the one filled by the pass before
        // would be refused for not being empty.
        const std::string out = (Work() / ("out-" + std::to_string(static_cast<int>(kind)))).string();
        from.toFolder = out;
        from.tablespaces = {"INDX"};

        RecordingProgress progress;
        const BackupResult result = Restore(from, progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_TRUE(Contains(result.text, "restored into " + out + "; the instance was not touched")) << result.text;
        // The instance keeps its damage, since the good copies went to the folder instead.
        EXPECT_EQ(Digests(), scribbled);
        EXPECT_TRUE(progress.states.empty()) << Joined(progress.states);
        std::vector<std::string> restored;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
            if (entry.is_regular_file()) {
                restored.push_back(fs::relative(entry.path(), out).string());
                // The restored copy is matched to its source by file name: INDX/indx01.dbf under
                // out is compared with the digest of datafiles/indx01.dbf in the instance.
                EXPECT_EQ(Sha256OfFile(entry.path().string()),
                          backedUp.at(InstanceFolder() + "/datafiles/" + entry.path().filename().string()));
            }
        }
        // A directory iterator gives entries in no set order, so they are sorted before the
        // comparison.
        std::sort(restored.begin(), restored.end());
        EXPECT_EQ(restored, (std::vector<std::string>{"INDX/indx01.dbf", "INDX/indx02.dbf", "INDX/indx03.dbf"}));

        // The folder holds something now; neither the instance nor the backup read is a place for a test restore.
        const std::string inBackup = from.runFolder.empty() ? out : from.runFolder + "/out";
        for (const auto& [refused, why] : std::vector<std::pair<std::string, std::string>>{
                 {out, "is not empty"},
                 {InstanceFolder() + "/datafiles/out", "lies inside the instance folder"},
                 {inBackup, from.runFolder.empty() ? "is not empty" : "lies inside the run folder"}}) {
            from.toFolder = refused;
            // The target inside the backup is tried as a dry run, which has to refuse it just as a
            // real restore does.
            from.dryRun = refused == inBackup;
            const BackupResult again = Restore(from);
            EXPECT_EQ(again.outcome, BackupOutcome::Refused) << again.text;
            EXPECT_TRUE(Contains(again.text, why)) << again.text;
            // A refusal must come before the target is created; out is left out of this check
            // because the first restore made it.
            EXPECT_FALSE(refused != out && fs::exists(refused)) << refused;
        }
    }
}

TEST_F(RestoreTest, ADryRunShowsThePlanAndChangesNothing)
{
    // SYSTEM has two datafiles and USERS one, which gives the 3 files the plan must count below.
    RestoreOptions from = BackUp("down", {"SYSTEM", "USERS"}, Kind::Tape);
    Scribble({"USERS"});
    const std::map<std::string, std::string> scribbled = Digests();
    from.dryRun = true;
    RecordingProgress progress;
    const BackupResult result = Restore(from, progress);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    // A dry run names no log, and the next check makes sure none was left behind in the log
    // folder.
    EXPECT_TRUE(result.log.empty());
    EXPECT_FALSE(Contains(Joined(RunFolders(LogFolder())), "restore-")) << Joined(RunFolders(LogFolder()));
    const std::string said = Joined(progress.lines);
    EXPECT_TRUE(Contains(said, "plan: 3 files, ")) << said;
    EXPECT_TRUE(Contains(said, "a DOWN/ONLINE backup of DEMO")) << said;
    EXPECT_TRUE(Contains(said, "plan: the instance is closed while the files are swapped")) << said;
    EXPECT_TRUE(Contains(said, "users01.dbf " + std::to_string(kDatafileBytes) + " B sha256 ")) << said;
    EXPECT_EQ(Digests(), scribbled);
    EXPECT_EQ(States(), AllOnline());
    EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
}

} // namespace
