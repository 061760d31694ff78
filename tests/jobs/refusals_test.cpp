// Scripts the runner refuses before anything changes: what the wizard
// would never write, what no longer fits the instance, a destination that
// cannot take the files, and a second run while one holds the lock. Each
// says what is wrong, exits 1 and leaves the instance and the destination
// as they were.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>

#include <filesystem>

#include "jobs/backup_lock.h"
#include "jobs/instance_files.h"
#include "tests/jobs/job_fixture.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// Gives the backup runner scripts, destinations and file types that it must turn down, and checks
// that it does so before anything is touched. Several tests walk a table of cases, make one run
// for a row and pass it to ExpectRefused with the words its reason must hold; some then look at
// the destination or at the instance's own files. The tape test also makes runs that must
// complete, to show where the refusal ends. The last test asks InstanceFiles directly and runs no
// backup.
class RefusalTest : public JobTest {
protected:
    // Needs a progress object used for this one run, since states left by an earlier run would
    // fail the check for none. The empty list shows that the run reported no change of state, and
    // States() then looks at the tablespaces themselves, which must all have been online before
    // the run.
    void ExpectRefused(const BackupResult& result, const RecordingProgress& progress, const std::string& why)
    {
        EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
        EXPECT_EQ(result.ExitStatus(), 1);
        EXPECT_TRUE(Contains(result.text, why)) << result.text;
        EXPECT_TRUE(Contains(result.text, "Nothing was changed")) << result.text;
        EXPECT_TRUE(progress.states.empty());
        EXPECT_EQ(States(), AllOnline());
    }
};

std::string ReplaceLine(const std::string& script, int number, const std::string& text)
{
    std::string result;
    size_t start = 0;
    for (int line = 1; start < script.size(); ++line) {
        const size_t end = script.find("\r\n", start);
        result += (line == number ? text : script.substr(start, end - start)) + "\r\n";
        start = end + 2;
    }
    return result;
}

TEST_F(RefusalTest, WhatNoLongerFitsTheInstanceOrTheDestinationIsRefusedSayingWhy)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string aFile = (Work() / "plain-file").string();
    WriteFileBytes(aFile, "x");
    const std::string fifo = (Work() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Starts from a definition that fits the instance, so that a refusal points to the one change
    // applied or to the destination given. An empty where stands for dest, the folder that exists.
    const auto changed = [&](auto change, const char* mode = "online",
                             CopyProcedure procedure = CopyProcedure::ToDirectory, std::string where = {}) {
        BackupDefinition definition = Definition(mode, {"USERS", "INDX"}, procedure, where.empty() ? dest : where);
        change(definition);
        return definition;
    };
    const auto same = [](BackupDefinition&) {};
    const struct {
        const char* what;
        BackupDefinition definition;
        bool verify;
        std::string why;
    } cases[] = {
        {"another instance", changed([](BackupDefinition& d) { d.instance = "OTHER"; }), false,
         "The script is for the instance OTHER, but this is DEMO"},
        {"an unknown tablespace",
         changed([](BackupDefinition& d) {
             // fileCounts holds one number per tablespace, so the new name needs an entry as well,
             // or the two lists would not match in length.
             d.tablespaces.push_back("GONE");
             d.fileCounts.push_back(0);
         }),
         false, "names the tablespace GONE, which the instance does not have (it has SYSTEM, USERS, TOOLS, INDX)"},
        {"a file list that differs",
         changed([](BackupDefinition& d) {
             // Takes the file out of both the list and the count: the script agrees with itself
             // and differs from the instance alone.
             d.datafiles.pop_back();
             d.fileCounts.back() -= 1;
         }),
         false, "write it again with the backup wizard"},
        {"SYSTEM offline while up", Definition("offline", {"USERS", "SYSTEM"}, CopyProcedure::ToDirectory, dest), false,
         "takes the tablespace SYSTEM offline while the instance is up"},
        {"a missing folder", changed(same, "online", CopyProcedure::ToDirectory, dest + "/missing"), false,
         "does not exist. Make it"},
        {"a file for a folder", changed(same, "online", CopyProcedure::ToDirectory, aFile), false,
         "does not exist as a folder"},
        {"a folder for a tape", changed(same, "online", CopyProcedure::ToTape, dest), false,
         "is neither a device, a pipe nor a file"},
        {"a pipe to read back", changed(same, "online", CopyProcedure::ToTape, fifo), true,
         "is a pipe, which cannot be read back"},
        {"a tape in a missing folder", changed(same, "online", CopyProcedure::ToTape, dest + "/no/tape"), false,
         "its folder '" + dest + "/no' is missing"},
        {"a program not found", changed(same, "down", CopyProcedure::UsingCommand, "no-such-program-here %s /x"),
         false, "'no-such-program-here' is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProgress progress;
        ExpectRefused(Run(c.definition, progress, c.verify), progress, c.why);
        EXPECT_TRUE(RunFolders(dest).empty());
    }
}

TEST_F(RefusalTest, AScriptTheWizardWouldNotWriteIsRefusedWithItsLine)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string good = RenderBackupScript(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest));
    const struct {
        int line;
        std::string text;
    } cases[] = {
        {1, "KX Wizard Backup Tcl Script Ver. 1.2"},
        {3, "$QVS_USER/sentinel@$QVS_SERVICE"},
        {4, "\"SIDEWAYS\""},
        {5, "{\\\"SIDEWAYS\\\"}"},
        {6, "{{ {USERS} {TO}OLS} }}"},
        {7, "{{ {one} }}"},
        {8, "{{ {" + InstanceFolder() + "/datafiles/users{01.dbf} }}"},
        {9, "{\\\"\\\"}"},
        {10, "CopyFilesSomewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingProgress progress;
        const std::string script = (Work() / ("line" + std::to_string(c.line) + ".bdf")).string();
        WriteFileBytes(script, ReplaceLine(good, c.line, c.text));
        const BackupResult result = Run(script, progress);
        ExpectRefused(result, progress, "cannot be run: line " + std::to_string(c.line) + ": ");
        // The connect line is never shown, whatever it holds.
        EXPECT_FALSE(Contains(ReadFileBytes(result.log), "sentinel"));
    }
    RecordingProgress progress;
    const std::string nine = (Work() / "nine.bdf").string();
    // Cuts the script at its last Copy, where the procedure's name starts, which leaves the nine
    // lines before it. The reason is checked for the word line alone, not for a number.
    WriteFileBytes(nine, good.substr(0, good.rfind("Copy")));
    ExpectRefused(Run(nine, progress), progress, "line ");
}

TEST_F(RefusalTest, ASecondRunWhileOneHoldsTheLockIsRefused)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    // Held until the test ends, so both the real run and the dry run below meet it. The holder is
    // in the same process as the runs, and they must be kept out all the same.
    const BackupLock running(InstanceFolder());
    RecordingProgress progress;
    ExpectRefused(Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), progress), progress,
                  "Another backup of this instance is running");
    RecordingProgress dry;
    ExpectRefused(Run(WriteScript(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), "dry.bdf"), dry,
                      false, /*dryRun=*/true),
                  dry, "Another backup of this instance is running");
    EXPECT_TRUE(RunFolders(dest).empty());
}

TEST_F(RefusalTest, AnUnwritableDestinationIsRefusedBeforeAnyStateChanges)
{
    // Root writes through a folder's permissions, so a read-only file system stands in for them.
    const fs::path closed = Work() / "closed";
    std::optional<SmallFileSystem> mounted;
    if (geteuid() == 0) {
        mounted.emplace(closed, "size=1m");
        if (!mounted->Mounted())
            GTEST_SKIP() << "this system refused to mount a tmpfs (" << std::strerror(errno) << ")";
        ASSERT_EQ(mount(nullptr, closed.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    } else {
        fs::create_directories(closed);
        // Read and execute without write lets the folder be listed and entered but takes no new
        // file. The read bit is also needed by is_empty at the end.
        fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    }
    for (const CopyProcedure procedure : {CopyProcedure::ToDirectory, CopyProcedure::ToTape}) {
        RecordingProgress progress;
        const std::string where = procedure == CopyProcedure::ToTape ? (closed / "tape.tar").string() : closed.string();
        ExpectRefused(Run(Definition("online", {"USERS"}, procedure, where), progress), progress,
                      procedure == CopyProcedure::ToTape ? "is missing or closed to writing" : "is closed to writing");
    }
    EXPECT_TRUE(fs::is_empty(closed));
}

TEST_F(RefusalTest, AMissingDatafileIsRefusedBeforeAnyStateChanges)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    // The script is drawn up while the file exists, so it still matches the instance's list and
    // the missing file is what is left to refuse. Offline mode is used because a run that went
    // ahead would have to change a state.
    const BackupDefinition definition = Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToDirectory, dest);
    fs::remove(definition.datafiles.back());
    RecordingProgress progress;
    ExpectRefused(Run(definition, progress), progress, "indx03.dbf' of the tablespace INDX is missing");
}

// A backup that writes over or into what it saves would destroy the instance
// and still say complete. Each destination below is, holds or lies inside a
// file of the instance (or of the console) under some spelling.
TEST_F(RefusalTest, ADestinationThatIsHoldsOrLiesInsideAnInstanceFileIsRefused)
{
    const std::string folder = InstanceFolder();
    const std::string system = folder + "/datafiles/system01.dbf";
    const std::string dictionary = folder + "/dictionary.db";
    const std::string home = std::getenv("ZUNDER_HOME");
    const fs::path outside = Work() / "outside";
    fs::create_directories(outside);
    // Two kinds of link call for two kinds of check: a symbolic link can be followed to the path
    // of system01.dbf, while a hard link is a full name of its own and shares nothing with the
    // first but the file itself.
    fs::create_symlink(system, outside / "link-to-system");
    fs::create_symlink(folder, outside / "link-to-instance");
    fs::create_hard_link(system, outside / "hard-system");
    // Member files: one named outside the instance, one by a relative name that leads out of it.
    const std::string member = (outside / "redo01c.log").string();
    // The name '../redo02c.log' starts from the instance folder, so this is the same file written
    // as a full path.
    const std::string escaping = (fs::path(folder).parent_path() / "redo02c.log").string();
    const std::string beforePart = (outside / "redo03c.log").string();
    Instance().Execute("ADD LOG MEMBERS '" + member + "' TO LOG GROUP 1");
    Instance().Execute("ADD LOG MEMBERS '../redo02c.log' TO LOG GROUP 2");
    // The member is the .part name, while the tape case below asks for the name without it. That
    // name is free, but the run would write to the .part file first and so over the member.
    Instance().Execute("ADD LOG MEMBERS '" + beforePart + ".part' TO LOG GROUP 3");
    for (const std::string& file : {member, escaping, beforePart + ".part"})
        WriteFileBytes(file, "redo");
    const std::string systemBytes = ReadFileBytes(system);
    const std::string dictionaryBytes = ReadFileBytes(dictionary);

    // The rows reach the instance's files and folders by different spellings: a direct path, dots
    // and doubled slashes, links, a relative name and the words of a copy command. In the command
    // cases %s stands for the source, so with TOOLS backed up '%s.bak' becomes tools01.dbf.bak
    // beside the datafile, inside the instance folder.
    const struct {
        const char* what;
        CopyProcedure procedure;
        std::string where;
        std::string why;
    } cases[] = {
        {"SYSTEM's datafile as the tape", CopyProcedure::ToTape, system,
         "is the datafile '" + system + "' of the tablespace SYSTEM"},
        {"the dictionary as the tape", CopyProcedure::ToTape, dictionary, "is the instance's dictionary"},
        {"another spelling", CopyProcedure::ToTape, folder + "/datafiles/.././datafiles//system01.dbf",
         "is the datafile '" + system + "'"},
        {"a link to a datafile", CopyProcedure::ToTape, (outside / "link-to-system").string(),
         "is the datafile '" + system + "'"},
        {"a hard link to a datafile", CopyProcedure::ToTape, (outside / "hard-system").string(),
         "is the datafile '" + system + "'"},
        {"a new file in the instance folder", CopyProcedure::ToTape, (outside / "link-to-instance/new.tar").string(),
         "lies inside the instance folder '" + folder + "'"},
        {"a member file named outside", CopyProcedure::ToTape, member,
         "is the member file '" + member + "' of redo log group 1"},
        {"a relative member name", CopyProcedure::ToTape, escaping,
         "is the member file '../redo02c.log' (" + escaping + ") of redo log group 2"},
        {"a tape whose part file is a member", CopyProcedure::ToTape, beforePart,
         "is written as '" + beforePart + ".part' first, and that name is the member file"},
        {"the console's log folder", CopyProcedure::ToTape, home + "/sysman/log/tape.tar",
         "lies inside the console's log folder"},
        {"the instance folder", CopyProcedure::ToDirectory, folder, "is the instance folder"},
        {"a link to the instance folder", CopyProcedure::ToDirectory, (outside / "link-to-instance").string(),
         "is the instance folder"},
        {"the datafiles' folder", CopyProcedure::ToDirectory, folder + "/datafiles", "holds the datafile"},
        {"a folder above the instance", CopyProcedure::ToDirectory, fs::path(folder).parent_path().string(),
         "holds the instance folder"},
        {"the console's script folder", CopyProcedure::ToDirectory, home + "/sysman/scripts",
         "is the console's script folder"},
        {"a command copying onto SYSTEM", CopyProcedure::UsingCommand, "cp %s " + system,
         "The copy command names '" + system + "', which is the datafile '" + system + "'"},
        {"a command copying into the instance", CopyProcedure::UsingCommand, "cp %s " + folder,
         "which is the instance folder"},
        {"a command writing beside its source", CopyProcedure::UsingCommand, "cp %s %s.bak",
         "word '%s.bak' names '" + folder + "/datafiles/tools01.dbf.bak', which lies inside the instance folder"},
        {"a command's target after '='", CopyProcedure::UsingCommand, "dd if=%s of=" + dictionary,
         "names '" + dictionary + "', which is the instance's dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProgress progress;
        // TOOLS is what is backed up; the instance files it meets are any of the instance's.
        ExpectRefused(Run(Definition("online", {"TOOLS"}, c.procedure, c.where), progress), progress, c.why);
        // Compares with == under EXPECT_TRUE because EXPECT_EQ would print the contents of both
        // files on a mismatch.
        EXPECT_TRUE(ReadFileBytes(system) == systemBytes) << "SYSTEM's datafile changed";
        EXPECT_TRUE(ReadFileBytes(dictionary) == dictionaryBytes) << "the dictionary changed";
        EXPECT_EQ(ReadFileBytes(beforePart + ".part"), "redo");
        EXPECT_FALSE(fs::exists(folder + "/new.tar"));
    }
}

TEST_F(RefusalTest, ATapeFileIsReplacedOnlyWhenItHoldsAnEarlierBackup)
{
    const std::string notes = (Work() / "notes.txt").string();
    const std::string empty = (Work() / "empty.tar").string();
    // Long enough to hold a 512-byte tar header, so it is refused for what is in it; the empty
    // file has no header at all.
    WriteFileBytes(notes, std::string(20000, 'n'));
    WriteFileBytes(empty, "");
    for (const std::string& tape : {notes, empty}) {
        SCOPED_TRACE(tape);
        const std::string before = ReadFileBytes(tape);
        RecordingProgress progress;
        ExpectRefused(Run(Definition("online", {"USERS"}, CopyProcedure::ToTape, tape), progress), progress,
                      "exists and holds no tar stream");
        EXPECT_TRUE(ReadFileBytes(tape) == before) << "the tape file changed";
    }
    // An earlier backup, or any other tar stream, is what a tape file may be replaced over.
    const std::string earlier = (Work() / "earlier.tar").string();
    // The runs below need this archive, so the test stops if tar cannot make it. It holds
    // notes.txt and no datafile, which lets the listing at the end tell the new contents from the
    // old.
    ASSERT_EQ(Shell("cd '" + Work().str() + "' && tar -cf '" + earlier + "' notes.txt"), 0);
    // The first round replaces the archive made by tar, the second the backup written by the
    // first.
    for (int run = 0; run < 2; ++run) {
        RecordingProgress progress;
        const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::ToTape, earlier), progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    }
    // The pipeline's status is that of grep, and -x wants the whole line, so 0 means the datafile
    // is listed under exactly this name.
    EXPECT_EQ(Shell("tar -tf '" + earlier + "' | grep -qx USERS/users01.dbf"), 0);
}

// A pipe with no writer would hold the run for ever on its open.
TEST_F(RefusalTest, AScriptThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const std::string fifo = (Work() / "script.bdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string script;
        const char* kind;
    } cases[] = {{fifo, "a pipe"}, {Work().str(), "a folder"}, {"/dev/null", "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RecordingProgress progress;
        // Runs on a thread of its own so that a blocked open can be noticed. std::launch::async
        // matters: a deferred call would not start until asked for, and wait_for would report
        // deferred, not ready.
        std::future<BackupResult> running = std::async(std::launch::async, [&] { return Run(c.script, progress); });
        if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A writer lets the open return, so that the test can end.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
            // The thread uses progress by reference, so it must be done before this round ends.
            running.wait();
            ADD_FAILURE() << "the run waited on the script's open";
            continue;
        }
        ExpectRefused(running.get(), progress, "is " + std::string(c.kind) + ", not a regular file");
    }
}

} // namespace

// The log folder a first run makes while another is planned: known by its
// spelling when the parts were listed, and still refused once it exists.
TEST_F(RefusalTest, AFolderOfTheConsoleMadeAfterThePlanListedItIsStillRefused)
{
    const std::string home = (Work() / "fresh-home").string();
    const TovHomeOverride freshHome(home);
    std::vector<LumInstance::Tablespace> tablespaces = Instance().Tablespaces();
    const InstanceFiles files(Instance(), tablespaces);
    fs::create_directories(home + "/sysman/log");
    EXPECT_TRUE(Contains(files.Conflict(home + "/sysman/log/tape.tar"), "lies inside the console's log folder"))
        << files.Conflict(home + "/sysman/log/tape.tar");
    // The scripts folder is never made in this test, so it has to be known by its spelling alone.
    EXPECT_TRUE(Contains(files.Conflict(home + "/sysman/scripts"), "is the console's script folder"));
    // An empty string means no conflict: the home as a whole is not closed, just certain folders
    // in it.
    EXPECT_EQ(files.Conflict(home + "/elsewhere.tar"), "");
}
