// A restore stopped at each of its syncs, killed outright or with the sync
// failing, and a copy that cannot be written: afterwards (the next command
// having run, for a killed one) every tablespace has all its old datafiles
// or all the backup's, never a mix, nothing of the restore is left beside
// them, and every state is back. This program stands in for fsync (its
// definition is reached before the system's) to stop at a chosen call.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "support/system_fsync.h"
#include "tests/jobs/restore_fixture.h"

namespace fs = std::filesystem;

namespace {

enum class Stop { None, Kill, Fail };

std::atomic<Stop> g_stop{Stop::None};
std::atomic<int> g_at{0};
std::atomic<int> g_calls{0};

} // namespace

extern "C" int fsync(int fd)
{
    if (g_stop != Stop::None && ++g_calls == g_at) {
        if (g_stop == Stop::Kill)
            raise(SIGKILL);
        errno = EIO;
        return -1;
    }
    return SystemFsync(fd);
}

namespace {

class RestoreFaultTest : public RestoreTest {
protected:
    // The restore in a child process of its own, stopped at the given sync; its exit status, or 128 + the signal.
    int RestoreStoppedAt(const RestoreOptions& from, Stop stop, int at, const std::function<void()>& before = {})
    {
        const pid_t child = fork();
        if (child == 0) {
            if (before)
                before();
            g_calls = 0;
            g_at = at;
            g_stop = stop;
            _exit(Restore(from).ExitStatus());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // How many syncs a whole restore makes, counted on a restore that goes through.
    int SyncsOfARestore(const RestoreOptions& from)
    {
        g_calls = 0;
        g_at = -1;
        g_stop = Stop::Fail;
        const BackupResult result = Restore(from);
        g_stop = Stop::None;
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        return g_calls;
    }

    // The command after a killed restore: a backup run, which finishes or rolls it back first.
    void RunTheNextCommand()
    {
        RecordingProgress progress;
        fs::create_directories(Work() / "next");
        const BackupResult next =
            Run(Definition("online", {"TOOLS"}, CopyProcedure::ToDirectory, (Work() / "next").string()), progress);
        EXPECT_EQ(next.outcome, BackupOutcome::Complete) << next.text;
    }

    void StopAtEverySync(const RestoreOptions& from, const std::vector<std::string>& tablespaces)
    {
        const std::map<std::string, std::string> backedUp = Digests();
        // One datafile is lost as well: it comes back, or stays missing.
        const std::string lost = DatafilesOf(tablespaces.back()).front();
        const auto damage = [&] {
            Scribble(tablespaces);
            fs::remove(lost);
        };
        damage();
        const std::map<std::string, std::string> scribbled = Digests();
        const int syncs = SyncsOfARestore(from);
        ASSERT_GT(syncs, 10);
        for (const Stop stop : {Stop::Kill, Stop::Fail}) {
            for (int at = 1; at <= syncs; ++at) {
                SCOPED_TRACE((stop == Stop::Kill ? "killed at sync " : "failed sync ") + std::to_string(at) + " of " +
                             std::to_string(syncs));
                damage();
                const int status = RestoreStoppedAt(from, stop, at);
                if (stop == Stop::Kill) {
                    ASSERT_EQ(status, 128 + SIGKILL);
                    RunTheNextCommand();
                } else {
                    // A failure before every file is in puts every one back; one after it leaves the backup's.
                    ASSERT_TRUE(status == 0 || status == 2) << status;
                    EXPECT_EQ(Digests(), status == 0 ? backedUp : scribbled);
                    // After every file was in, a replaced one the restore could not remove is the next command's.
                    if (status == 0)
                        RunTheNextCommand();
                }
                EXPECT_EQ(Mixed(scribbled, backedUp), "");
                EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
                EXPECT_EQ(States(), AllOnline());
            }
        }
    }
};

TEST_F(RestoreFaultTest, StoppedAtAnySyncOfARestoreFromARunFolder)
{
    StopAtEverySync(BackUp("offline", {"USERS", "INDX"}, Kind::Folder), {"USERS", "INDX"});
}

TEST_F(RestoreFaultTest, StoppedAtAnySyncOfARestoreOfSystemFromTape)
{
    StopAtEverySync(BackUp("down", {"SYSTEM", "INDX"}, Kind::Tape), {"SYSTEM", "INDX"});
}

TEST_F(RestoreFaultTest, ACopyThatCannotBeWrittenLeavesEveryDatafileAsItWas)
{
    for (const Kind kind : {Kind::Folder, Kind::Tape, Kind::Command}) {
        SCOPED_TRACE(KindName(kind));
        Refill();
        const RestoreOptions from = BackUp("offline", {"USERS", "INDX"}, kind);
        Scribble({"USERS", "INDX"});
        const std::map<std::string, std::string> scribbled = Digests();
        // The third copy, more than a MiB, cannot be written whole: the first two are in already.
        const int status = RestoreStoppedAt(from, Stop::None, 0, [] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{.rlim_cur = 1024 * 1024, .rlim_max = RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(status, 2);
        EXPECT_EQ(Digests(), scribbled);
        EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
        EXPECT_EQ(States(), AllOnline());
        const std::vector<std::string> logs = RunFolders(LogFolder());
        const std::string log = ReadFileBytes(fs::path(LogFolder()) / logs.back());
        EXPECT_TRUE(Contains(log, "File too large") || Contains(log, "exit status")) << log;
        EXPECT_TRUE(Contains(log, "No datafile was replaced and no state changed; the copies written were removed."))
            << log;
    }
}

} // namespace
