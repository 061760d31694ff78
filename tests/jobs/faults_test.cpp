// Faults in the middle of a run, on real files: the run stops at the
// first, says what happened, puts every state back, keeps the verified
// files in a partial manifest and leaves nothing that looks like a whole
// backup.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "jobs/manifest.h"
#include "jobs/verify_backup.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Makes backups go wrong at a chosen moment and checks what the run reports and leaves behind. A
// fault comes from a callback of RecordingProgress, from a limit on space, file size or time, or
// from the copy command itself. The result then goes to ExpectFailed with the expected reason and
// the number of files verified before the fault. Files are copied in order and their index starts
// at 0, so that number equals the index of the file that was hit. ExpectFailed also reads the
// instance's present states, so it belongs right after the run it judges.
class FaultTest : public JobTest {
protected:
    std::string Dest()
    {
        const std::string dest = (Work() / "dest").string();
        // An existing folder is no error here, so a test may call Dest() for several runs and get
        // the same place each time.
        fs::create_directories(dest);
        return dest;
    }

    // The run failed saying why, and nothing of it looks whole.
    void ExpectFailed(const BackupResult& result, const std::string& why, size_t verified)
    {
        EXPECT_EQ(result.outcome, BackupOutcome::Failed) << result.text;
        // A failed run ends with 2, which tells it from a refusal, where nothing was started.
        EXPECT_EQ(result.ExitStatus(), 2);
        EXPECT_TRUE(Contains(result.text, why)) << result.text;
        EXPECT_TRUE(Contains(result.text, "Every state was put back.")) << result.text;
        EXPECT_EQ(States(), AllOnline());
        const std::string log = ReadFileBytes(result.log);
        EXPECT_TRUE(Contains(log, "error: ")) << log;
        EXPECT_TRUE(Contains(log, "result: failed: ")) << log;
        // When result.folder is a directory, the partial manifest lies inside it; otherwise the
        // path is taken as that of the partial manifest itself, as for a run to tape.
        const fs::path partial =
            fs::is_directory(result.folder) ? fs::path(result.folder) / "MANIFEST.partial" : fs::path(result.folder);
        // The ASSERT leaves only this helper, not the calling test; it keeps a missing file from
        // being read and parsed below.
        ASSERT_TRUE(fs::exists(partial)) << partial;
        // Written as the whole one is, with its digest and the run's tablespaces, for a later look.
        const Manifest partialManifest = ParseManifest(ReadFileBytes(partial));
        // Zero is a valid count: a run that fails on its first file still leaves a partial
        // manifest, with no entries.
        EXPECT_EQ(partialManifest.entries.size(), verified);
        EXPECT_FALSE(partialManifest.tablespaces.empty());
        if (fs::is_directory(result.folder)) {
            EXPECT_TRUE(result.folder.ends_with(".incomplete")) << result.folder;
            // A folder with only a partial manifest must not verify, even though the files listed
            // in it were copied whole.
            EXPECT_FALSE(VerifyRunFolder(result.folder).ok);
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(result.folder))
                EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
        }
    }
};

TEST_F(FaultTest, ADiskThatFillsInTheMiddleOfAFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root; the file-size limit below covers the same path";
    const fs::path small = Work() / "small";
    // The mount has to outlast both runs below, so it is held by an object with the scope of the
    // test. Its 4 MiB have room for one datafile of 1.5 MiB but not for all seven, which need 10.5
    // MiB.
    const SmallFileSystem mounted(small, "size=4m");
    if (!mounted.Mounted())
        GTEST_SKIP() << "this system refused to mount a tmpfs (" << std::strerror(errno) << ")";
    {
        // Seven files of 1.5 MiB do not fit: refused before anything changes.
        RecordingProgress progress;
        const BackupResult refused =
            Run(Definition("down", {"SYSTEM", "USERS", "TOOLS", "INDX"}, CopyProcedure::ToDirectory, small.string()),
                progress);
        EXPECT_EQ(refused.outcome, BackupOutcome::Refused);
        EXPECT_TRUE(Contains(refused.text, "bytes free, but the backup needs")) << refused.text;
        // A refusal leaves not even a run folder, so the second run starts with all of the space
        // free.
        EXPECT_TRUE(fs::is_empty(small));
    }
    RecordingProgress progress;
    // Something else takes the space after the checks, before the copy.
    progress.onPlan = [&] { WriteFileBytes(small / "other", std::string(3 * 1024 * 1024, 'o')); };
    // The 3 MiB just taken leave at most 1 MiB for a file of 1.5 MiB, so the copy starts and then
    // runs out of space partway, with nothing verified.
    const BackupResult result =
        Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, small.string()), progress);
    ExpectFailed(result, "No space left on device", 0);
}

TEST_F(FaultTest, AFileSizeLimitInTheMiddleOfAFile)
{
    const BackupDefinition definition = Definition("offline", {"USERS", "TOOLS"}, CopyProcedure::ToDirectory, Dest());
    const std::string script = WriteScript(definition);
    const std::string resultFile = (Work() / "result").string();
    // A file-size limit holds for the whole process, so the run gets a child of its own and the
    // test program can go on writing freely.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG
        // instead, which the run can report as "File too large".
        signal(SIGXFSZ, SIG_IGN);
        // 1 MiB is below the 1.5 MiB of a datafile, so the first file is cut off after about two
        // thirds.
        const rlimit limit{.rlim_cur = 1024 * 1024, .rlim_max = RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        RecordingProgress progress;
        const BackupResult result = Run(script, progress);
        // The result crosses to the parent in a file. The text goes last because it may span
        // lines, and the temporary stream is closed at the end of this statement, which matters
        // because _exit flushes no streams.
        std::ofstream(resultFile) << result.folder << '\n' << result.log << '\n' << result.text;
        // Leaves without going through the test framework or the fixture's clean-up, which belong
        // to the parent.
        _exit(result.ExitStatus());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(resultFile);
    BackupResult result;
    // The outcome is not in the file and is set by hand; that the run did fail is shown by the
    // child's exit status 2 above.
    result.outcome = BackupOutcome::Failed;
    std::getline(in, result.folder);
    std::getline(in, result.log);
    // With a null character as the delimiter, getline takes the whole rest of the file, line
    // breaks included.
    std::getline(in, result.text, '\0');
    ExpectFailed(result, "File too large", 0);
}

TEST_F(FaultTest, ASourceChangedOrGoneDuringTheCopy)
{
    {
        RecordingProgress progress;
        std::string changing;
        // Index 2 is the third file: users01, indx01, then indx02. For the others the path is
        // emptied, so the next callback leaves them alone.
        progress.onFileStart = [&](size_t index, const std::string& path) { changing = index == 2 ? path : ""; };
        progress.onFirstBytes = [&] {
            // Opening for both input and output keeps the content: seven bytes at the start are
            // overwritten and the size stays the same. As copying has begun, these bytes may
            // already have been read.
            if (!changing.empty())
                std::ofstream(changing, std::ios::in | std::ios::out | std::ios::binary) << "CHANGED";
        };
        const BackupResult result =
            Run(Definition("online", {"USERS", "INDX"}, CopyProcedure::ToDirectory, Dest()), progress);
        ExpectFailed(result, "indx02.dbf' changed while it was being copied", 2);
    }
    {
        // A tape stream is checked by the source's times rather than a second read.
        RecordingProgress progress;
        std::string changing;
        // Here the second file is hit, so just users01 counts as verified.
        progress.onFileStart = [&](size_t index, const std::string& path) { changing = index == 1 ? path : ""; };
        progress.onFirstBytes = [&] {
            if (!changing.empty())
                std::ofstream(changing, std::ios::in | std::ios::out | std::ios::binary) << "CHANGED";
        };
        const BackupResult result =
            Run(Definition("online", {"USERS", "INDX"}, CopyProcedure::ToTape, (Work() / "changed.tar").string()),
                progress);
        ExpectFailed(result, "indx01.dbf' changed while it was being copied", 1);
    }
    {
        RecordingProgress progress;
        // The file goes before it is opened, so the run fails on opening it rather than on a
        // change. This block comes last because the instance stays without that datafile.
        progress.onFileStart = [&](size_t index, const std::string& path) {
            if (index == 1)
                fs::remove(path);
        };
        const BackupResult result = Run(
            Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToTape, (Work() / "tape.tar").string()), progress);
        ExpectFailed(result, "indx01.dbf' cannot be opened: No such file or directory", 1);
        // The stand-in for the tape holds no manifest, and the name it was to have stays free.
        EXPECT_FALSE(fs::exists(Work() / "tape.tar"));
        // The unfinished stream under its .part name must not pass for a whole backup either.
        EXPECT_FALSE(VerifyTapeStream((Work() / "tape.tar.part").string()).ok);
    }
}

// A source last changed well before its copy is read once; a write, a
// truncation or a file put in its place between two of its pieces still
// shows in its times or its inode, and the run is refused.
TEST_F(FaultTest, ASourceChangedDuringItsCopyShowsWithoutASecondRead)
{
    // Past the margin within which a source is hashed again after its copy.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The log tells whether a source was read a second time, which the outcome alone would not
    // show.
    const auto hashedAgain = [](const BackupResult& result) {
        return Contains(ReadFileBytes(result.log), "hashed again");
    };
    {
        // The plain case first: with nothing changed, the run completes after a single read. The
        // cases below then have to be noticed without that second read.
        RecordingProgress progress;
        const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, Dest()), progress);
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_FALSE(hashedAgain(result));
    }
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* why;
    } cases[] = {
        {"written to",
         [](const std::string& path) {
             std::ofstream(path, std::ios::in | std::ios::out | std::ios::binary) << "CHANGED";
         },
         "changed while it was being copied"},
        {"cut short", [](const std::string& path) { fs::resize_file(path, 4096); },
         "changed while it was being copied"},
        {"replaced",
         [](const std::string& path) {
             // The new file has the same bytes and size as the old one, so comparing contents
             // would find no difference; what differs is the file's identity and times.
             fs::copy_file(path, path + ".new");
             // The rename swaps the file in one step, while a copy that already has the old one
             // open goes on reading the old one.
             fs::rename(path + ".new", path);
         },
         "changed while it was being copied"},
    };
    // Each case changes a file before the last one's (the run stops there), so no file it reaches was changed lately.
    size_t changed = std::size(cases);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes 2, 1, 0 over the three cases: indx02, indx01, users01. The same number is then the
        // count of files verified before the fault.
        --changed;
        RecordingProgress progress;
        // The first is emptied again when another file starts; the second keeps the path for the
        // message checked after the run.
        std::string changing, named;
        progress.onFileStart = [&](size_t index, const std::string& path) {
            changing = index == changed ? path : "";
            if (index == changed)
                named = path;
        };
        progress.onFirstBytes = [&] {
            if (!changing.empty())
                c.change(changing);
        };
        const BackupResult result =
            Run(Definition("online", {"USERS", "INDX"}, CopyProcedure::ToDirectory, Dest()), progress);
        ExpectFailed(result, "'" + named + "' " + c.why, changed);
        // Shows that the change was noticed without hashing the source again.
        EXPECT_FALSE(hashedAgain(result));
    }
}

TEST_F(FaultTest, ACommandThatFailsOnItsSecondFile)
{
    const std::string copies = Dest();
    const std::string program = (Work() / "copy-once.sh").string();
    // The first call finds no marker file, creates it and copies; the second finds it, prints a
    // line and exits with 3. The marker lies in the destination because each call is a new process
    // and remembers nothing.
    WriteFileBytes(program, "#!/bin/sh\nif [ -e \"" + copies +
                                "/.once\" ]; then echo 'no room for' \"$1\"; exit 3; fi\n"
                                "touch \"" +
                                copies + "/.once\"; cp \"$1\" \"" + copies + "\"\n");
    // Without the execute permission the script could not be started, and the run would fail on
    // its first file for another reason.
    fs::permissions(program, fs::perms::owner_all);
    RecordingProgress progress;
    const BackupResult result =
        Run(Definition("down", {"SYSTEM", "USERS"}, CopyProcedure::UsingCommand, program + " %s"), progress);
    // SYSTEM has two datafiles and they come before those of USERS, so the second call is for
    // system02.dbf and one file is verified.
    ExpectFailed(result, "failed on '" + InstanceFolder() + "/datafiles/system02.dbf' with exit status 3", 1);
    EXPECT_TRUE(Contains(ReadFileBytes(result.log), "command output: no room for " + InstanceFolder()));
}

TEST_F(FaultTest, ACommandThatTakesTooLongIsStopped)
{
    RecordingProgress progress;
    // The braces keep "sleep 30" together as one argument for sh -c. The command would take 30
    // seconds against a limit of 1, so the time limit is what ends it.
    const BackupResult result =
        Run(WriteScript(Definition("online", {"USERS"}, CopyProcedure::UsingCommand, "sh -c {sleep 30} sh %s")),
            progress, false, false, /*timeoutSeconds=*/1);
    ExpectFailed(result, "did not finish on '" + InstanceFolder() + "/datafiles/users01.dbf' within 1 seconds", 0);
}

TEST_F(FaultTest, ACommandIsNeverReadByAShell)
{
    const std::string marker = (Work() / "marker").string();
    RecordingProgress progress;
    // The brackets would run touch if the text were evaluated as a script, the semicolon if a
    // shell read it. Split into plain words, they all go to cp as file names, and cp fails because
    // its last one is no folder.
    const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::UsingCommand,
                                               "cp %s [exec touch " + marker + "]; touch " + marker),
                                    progress);
    ExpectFailed(result, "The command cp failed", 0);
    EXPECT_FALSE(fs::exists(marker));
    // The marker's name with the bracket attached, in case touch was run on the word just as it
    // was split.
    EXPECT_FALSE(fs::exists(marker + "]"));
}

TEST_F(FaultTest, TheJobSystemsPasswordAppearsNowhere)
{
    const std::string sentinel = "sentinel-pw-5f1e";
    // Set in this process, because the run happens here and the commands it starts would inherit
    // the variables from it.
    setenv("QVS_PASSWORD", sentinel.c_str(), 1);
    setenv("QVS_USER", "system", 1);
    const std::string copies = (Work() / "copies").string();
    fs::create_directories(copies);
    const std::string dest = Dest();
    // Each way of copying is run once, each in a different mode. The command prints its
    // environment, writes it to a file as well and then copies the datafile, so a variable passed
    // on would show in both places.
    for (const BackupDefinition& definition :
         {Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest),
          Definition("offline", {"USERS"}, CopyProcedure::ToTape, (Work() / "tape.tar").string()),
          Definition("down", {"USERS"}, CopyProcedure::UsingCommand,
                     "sh -c {env; env > " + copies + "/env.txt; cp \"$1\" " + copies + "} sh %s")}) {
        RecordingProgress progress;
        const BackupResult result = Run(definition, progress);
        // The checks for the password mean something only if the run went all the way through and
        // the command was really started.
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        EXPECT_FALSE(Contains(Joined(progress.lines), sentinel));
    }
    // The environment belongs to the whole test program, so tests that run later would inherit
    // these.
    unsetenv("QVS_PASSWORD");
    unsetenv("QVS_USER");
    // The command's environment went to its output and a file: both without the variables.
    EXPECT_TRUE(Contains(ReadFileBytes(fs::path(copies) / "env.txt"), "PATH="));
    EXPECT_FALSE(Contains(ReadFileBytes(fs::path(copies) / "env.txt"), "QVS_"));
    // Proves that the command's environment did reach the logs; without that, finding no password
    // there would say nothing.
    EXPECT_EQ(Shell("grep -rqa 'PATH=' '" + LogFolder() + "'"), 0);
    // grep ends with 0 when it finds a match, so another status is expected. The -a option makes
    // it search binary files such as the tape stream as text.
    EXPECT_NE(Shell("grep -rqa '" + sentinel + "' '" + Work().str() + "'"), 0);
}

} // namespace
