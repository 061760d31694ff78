// The runner's commands in the console program as shipped: what a person
// types, the status it ends with, and what verify-backup says later.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Starts the console program as a child process and checks its exit status, the text it printed
// and what it left on disk and in the instance. The ConsoleRunTest cases all go through Console,
// which keeps only the latest command's text for Said, so a check on that text has to come before
// the next command. Each case is a sequence: later commands work on the script, run folder or
// tablespace states that earlier ones left, so their order matters. The DemoDatafileSize tests use
// no prepared instance and call StartConsole directly on a folder of their own.
class ConsoleRunTest : public JobTest {
protected:
    int Console(const std::vector<std::string>& args)
    {
        // The instance option goes in front, so a test passes just the command and that command's
        // own options.
        std::vector<std::string> words = {"--instance", InstanceFolder()};
        words.insert(words.end(), args.begin(), args.end());
        const int status = ExitOf(StartConsole(words, Output()));
        m_output = ReadFileBytes(Output());
        return status;
    }
    std::string Output() const { return (Work() / "console.out").string(); }
    // The reference is to the member itself, so one kept across another Console call shows the
    // later text.
    const std::string& Said() const { return m_output; }

private:
    std::string m_output;
};

TEST_F(ConsoleRunTest, WriteAndRunInOneGoThenVerifyLater)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = (Work() / "users.bdf").string();
    // The streamed Said() is evaluated only when the check fails, after Console has returned, so
    // it shows this command's output and not the one before.
    EXPECT_EQ(Console({"backup", "--mode", "up-offline", "--tablespace", "USERS", "--directory", dest, "--script",
                       script, "--run"}),
              0)
        << Said();
    EXPECT_TRUE(Contains(Said(), "Backup script: " + script)) << Said();
    EXPECT_TRUE(Contains(Said(), "result: complete: 1 files")) << Said();
    EXPECT_TRUE(Contains(Said(), "Log: ")) << Said();
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(RunFolders(dest).size(), 1u);
    const std::string folder = dest + "/" + RunFolders(dest).front();

    EXPECT_EQ(Console({"verify-backup", folder}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "The backup verifies: 1 files, " + std::to_string(kDatafileBytes) + " bytes"));

    // An earlier runner's manifest: the files verify, but the status tells it from a whole backup.
    const fs::path manifest = fs::path(folder) / "MANIFEST";
    // The manifest as written is kept because the damage checks further down need it back; only
    // this stage works with the older form.
    const std::string written = ReadFileBytes(manifest);
    WriteFileBytes(manifest, AsAnOlderRunnerWroteIt(written));
    EXPECT_EQ(Console({"verify-backup", folder}), 3) << Said();
    EXPECT_TRUE(Contains(Said(), "The backup's files verify: 1 files")) << Said();
    EXPECT_TRUE(Contains(Said(), "written by an older runner without its own digest")) << Said();
    WriteFileBytes(manifest, written);

    // A copy that changed afterwards is found, and each other thing that disagrees with it.
    WriteFileBytes(fs::path(folder) / "USERS" / "users01.dbf", "damaged");
    // The backup holds users01.dbf alone. One listed file now differs and one unlisted file is
    // present, which makes the two disagreements expected below and shows that checking goes on
    // after the first.
    WriteFileBytes(fs::path(folder) / "USERS" / "users02.dbf", "planted");
    EXPECT_EQ(Console({"verify-backup", folder}), 1);
    EXPECT_TRUE(Contains(Said(), "does not verify: 2 things disagree:")) << Said();
    EXPECT_TRUE(Contains(Said(), "'USERS/users01.dbf' in the folder " + folder + " differs from the manifest"))
        << Said();
    EXPECT_TRUE(Contains(Said(), "'USERS/users02.dbf' is in the folder " + folder + " but not in its manifest"))
        << Said();

    // The script saved by the first command is used again here; the damaged copy does not keep a
    // dry run from ending with 0.
    EXPECT_EQ(Console({"run-backup", "--script", script, "--dry-run"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "dry run: the script can be run; nothing was changed"));
    EXPECT_EQ(Console({"run-backup", "--script", (Work() / "missing.bdf").string()}), 1);
    EXPECT_TRUE(Contains(Said(), "missing.bdf' cannot be read: No such file or directory")) << Said();
    EXPECT_EQ(Console({"run-backup"}), 1);
    EXPECT_TRUE(Contains(Said(), "Give the script to run with --script FILE")) << Said();
    EXPECT_EQ(Console({"verify-backup", folder, "--tape", "/dev/null"}), 1);
}

// Backing up TOOLS onto SYSTEM's datafile or the dictionary, as a person may
// type it: refused before anything changes, and the instance opens as before.
TEST_F(ConsoleRunTest, ABackupOntoAFileOfTheInstanceIsRefused)
{
    const std::string system = InstanceFolder() + "/datafiles/system01.dbf";
    const std::string dictionary = InstanceFolder() + "/dictionary.db";
    const std::string systemBytes = ReadFileBytes(system);
    const std::string script = (Work() / "tools.bdf").string();
    // The third case names the datafile only within the text of a command, so the refusal has to
    // come from the command's words and not from a destination path.
    const std::vector<std::vector<std::string>> destinations = {
        {"--tape", system}, {"--tape", dictionary}, {"--command", "cp %s " + system}};
    for (const std::vector<std::string>& destination : destinations) {
        SCOPED_TRACE(destination.back());
        std::vector<std::string> args = {"backup", "--mode", "up-online", "--tablespace", "TOOLS"};
        args.insert(args.end(), destination.begin(), destination.end());
        args.insert(args.end(), {"--script", script, "--replace", "yes", "--run"});
        // Status 1 stands for a refusal; a run that started and then failed ends with 2.
        EXPECT_EQ(Console(args), 1) << Said();
        EXPECT_TRUE(Contains(Said(), "result: refused: ")) << Said();
        // The first and third destinations give the datafile message, the second the dictionary
        // message; one check serves all three passes.
        EXPECT_TRUE(Contains(Said(), " is the datafile '" + system + "' of the tablespace SYSTEM") ||
                    Contains(Said(), " is the instance's dictionary '" + dictionary + "'"))
            << Said();
        EXPECT_FALSE(Contains(Said(), "complete")) << Said();
        // Compared inside EXPECT_TRUE so that a failure does not print a whole binary datafile.
        EXPECT_TRUE(ReadFileBytes(system) == systemBytes) << "the datafile changed";
        EXPECT_EQ(States(), AllOnline());
    }
}

// The number of a process that has ended, as a killed run's is.
std::string GoneProcess()
{
    // A real child gives a number the system did assign, instead of an invented one that might
    // belong to a running process.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child stays in the process table and its number still looks
    // taken.
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

TEST_F(ConsoleRunTest, EndBackupPutsBackOnlyTheTablespacesNamed)
{
    const std::string gone = GoneProcess();
    // Two different leftovers, one offline and one in backup, both recorded under the ended
    // process, so that putting one back can be told from putting back both.
    Instance().Execute("SET TABLESPACE 'USERS' OFFLINE BY PROCESS " + gone);
    Instance().Execute("BEGIN BACKUP OF TABLESPACE 'INDX' BY PROCESS " + gone);
    const std::string left = "OPEN SYSTEM:ONLINE USERS:OFFLINE TOOLS:ONLINE INDX:BACKUP";

    // USERS alone could be put back, but the unknown name beside it refuses the whole command:
    // USERS is still offline afterwards.
    EXPECT_EQ(Console({"end-backup", "--tablespace", "USERS", "--tablespace", "NOPE"}), 1);
    EXPECT_TRUE(Contains(Said(), "error: The instance has no tablespace NOPE; its tablespaces are SYSTEM, USERS, "
                                 "TOOLS, INDX. Name one of them. Nothing was changed."))
        << Said();
    EXPECT_EQ(States(), left);

    // Having nothing to put back is a success, and the leftovers on USERS and INDX are not touched
    // because they were not named.
    EXPECT_EQ(Console({"end-backup", "--tablespace", "TOOLS"}), 0) << Said();
    EXPECT_EQ(Said(), "the tablespace TOOLS is online; there is nothing to put back\n"
                      "There was nothing to put back: no backup run that is gone left a state on the tablespaces "
                      "named.\n");
    EXPECT_EQ(States(), left);

    // The option is also taken with an equals sign. The whole text is compared, so a word about
    // USERS, which is still offline, would fail the check.
    EXPECT_EQ(Console({"end-backup", "--tablespace=INDX"}), 0) << Said();
    EXPECT_EQ(Said(), "recovered: the tablespace INDX was left in backup by the backup run of process " + gone +
                          ", which is gone; ended its backup\n");
    EXPECT_EQ(States(), "OPEN SYSTEM:ONLINE USERS:OFFLINE TOOLS:ONLINE INDX:ONLINE");

    // An instance a gone run closed takes no tablespace statement until end-backup opens it.
    Instance().Execute("CLOSE INSTANCE BY PROCESS " + gone);
    EXPECT_EQ(Console({"end-backup", "--tablespace", "USERS"}), 1);
    EXPECT_TRUE(Contains(Said(), "Run end-backup without --tablespace: it opens the instance first.")) << Said();
    // Without names the command opens the instance and then puts back USERS; INDX was already put
    // back above.
    EXPECT_EQ(Console({"end-backup"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "recovered: the instance was left closed by the backup run of process " + gone))
        << Said();
    EXPECT_TRUE(Contains(Said(), "recovered: the tablespace USERS was left offline")) << Said();
    EXPECT_EQ(States(), AllOnline());
}

} // namespace

namespace {

// 100K is read as 100 * 1024 = 102400 bytes for each datafile, not as a total shared among them.
TEST(DemoDatafileSize, InitDemoFillsEveryDatafileToTheSizeGiven)
{
    TempDir dir;
    const std::string folder = (dir / "DEMO").string();
    const std::string output = (dir / "out").string();
    EXPECT_EQ(ExitOf(StartConsole({"--instance", folder, "init-demo", "--datafile-size", "100K"}, output)), 0)
        << ReadFileBytes(output);
    size_t files = 0;
    std::string first;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "datafiles")) {
        EXPECT_EQ(fs::file_size(entry.path()), 100u * 1024) << entry.path();
        // The head still names the file; the rest differs from file to file.
        const std::string bytes = ReadFileBytes(entry.path());
        EXPECT_TRUE(Contains(bytes.substr(0, 200), "file: " + entry.path().filename().string()));
        // The sample is taken at offset 4096, past the head, and compared with that of the file
        // listed just before; for the first file the string is still empty.
        EXPECT_NE(bytes.substr(4096, 64), first);
        first = bytes.substr(4096, 64);
        ++files;
    }
    // Without this count the loop would pass on a folder with too few datafiles, or none.
    EXPECT_EQ(files, 7u);
    // An unknown suffix, a negative number, a suffix without digits, and a size of about 1.07e20
    // bytes, which is more than 64 bits can hold.
    for (const char* bad : {"64x", "-1", "K", "99999999999G"}) {
        EXPECT_EQ(ExitOf(StartConsole({"--instance", folder, "init-demo", "--fresh", "--datafile-size", bad}, output)),
                  1)
            << bad;
        EXPECT_TRUE(Contains(ReadFileBytes(output), "--datafile-size takes a size in bytes")) << ReadFileBytes(output);
    }
}

// 1073741824G is 2^30 * 2^30 = 2^60 bytes, and seven times that still fits in 64 bits. The size is
// therefore a valid number, and it is the comparison with the disk's space that refuses it, not
// the parsing.
TEST(DemoDatafileSize, ASizeTheDiskCannotHoldIsRefusedBeforeAnyByteIsWritten)
{
    TempDir dir;
    const std::string folder = (dir / "DEMO").string();
    const std::string output = (dir / "out").string();
    // 7 datafiles of 1 EiB each: more than any disk here holds.
    EXPECT_EQ(ExitOf(StartConsole({"--instance", folder, "init-demo", "--datafile-size", "1073741824G"}, output)), 1)
        << ReadFileBytes(output);
    EXPECT_TRUE(Contains(ReadFileBytes(output), "do not fit on the disk")) << ReadFileBytes(output);
    // The datafiles may already exist when the refusal comes, but each has to be shorter than 4096
    // bytes.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "datafiles"))
        EXPECT_LT(fs::file_size(entry.path()), 4096u) << entry.path();
}

} // namespace
