// The console program as shipped, signalled as a person or the system
// would: Ctrl-C in the middle of a run puts every state back; a runner
// killed outright leaves its states, and the next run or end-backup puts
// them back.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

class SignalTest : public JobTest {
protected:
    pid_t StartRunner(const std::string& script)
    {
        return StartConsole({"--instance", InstanceFolder(), "run-backup", "--script", script}, Output());
    }

    std::string Output() const { return (Work() / "runner.out").string(); }

    // Waits until the instance shows the state the slow command runs under.
    bool WaitForStates(const std::string& expected)
    {
        for (int i = 0; i < 200; ++i) {
            if (States() == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits until the runner has said it started its command.
    bool WaitForOutput(const std::string& text)
    {
        for (int i = 0; i < 200; ++i) {
            if (Contains(ReadFileBytes(Output()), text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A command that takes its time on the first file.
    std::string SlowScript()
    {
        return WriteScript(
            Definition("online", {"USERS", "TOOLS"}, CopyProcedure::UsingCommand, "sh -c {sleep 30} sh %s"),
            "slow.bdf");
    }

    // Kills the runner outright once its command runs, and the command it left behind.
    pid_t KillRunnerMidway(pid_t runner)
    {
        EXPECT_TRUE(WaitForOutput("command started for")) << ReadFileBytes(Output());
        kill(runner, SIGKILL);
        EXPECT_EQ(ExitOf(runner), 128 + SIGKILL);
        // Its command, left behind in a process group of its own.
        const std::string output = ReadFileBytes(Output());
        const size_t started = output.find("(process ");
        EXPECT_NE(started, std::string::npos) << output;
        if (started != std::string::npos)
            kill(-static_cast<pid_t>(std::stol(output.substr(started + 9))), SIGKILL);
        return runner;
    }

    // end-backup in the console program as shipped; its exit status, its output in said.
    int EndBackup(std::string& said)
    {
        const std::string output = (Work() / "end-backup.out").string();
        const int status = ExitOf(StartConsole({"--instance", InstanceFolder(), "end-backup"}, output));
        said = ReadFileBytes(output);
        return status;
    }

    const std::string m_holding = "OPEN SYSTEM:ONLINE USERS:BACKUP TOOLS:ONLINE INDX:ONLINE";
};

TEST_F(SignalTest, CtrlCOrSigtermInTheMiddleOfARunPutsEveryStateBack)
{
    // Ctrl-C reaches the runner's foreground group, SIGTERM the runner alone;
    // either way the runner stops the command, which runs in a group of its own.
    for (const bool wholeGroup : {true, false}) {
        SCOPED_TRACE(wholeGroup ? "SIGINT to the group" : "SIGTERM to the runner");
        const pid_t runner = StartRunner(SlowScript());
        ASSERT_TRUE(WaitForStates(m_holding)) << ReadFileBytes(Output());
        if (wholeGroup)
            kill(-runner, SIGINT);
        else
            kill(runner, SIGTERM);
        EXPECT_EQ(ExitOf(runner), 2);
        const std::string output = ReadFileBytes(Output());
        EXPECT_TRUE(Contains(output, "state: ended the backup of the tablespace USERS")) << output;
        EXPECT_TRUE(Contains(output, "result: failed: The run was cancelled while the command ran on")) << output;
        EXPECT_TRUE(Contains(output, "Every state was put back.")) << output;
        EXPECT_EQ(States(), AllOnline());
    }
}

TEST_F(SignalTest, ARunnerKilledOutrightHasItsStatesPutBackByTheNextRun)
{
    const pid_t runner = KillRunnerMidway(StartRunner(SlowScript()));
    EXPECT_EQ(States(), m_holding);

    // A dry run says what the run will put back, and puts back nothing itself.
    RecordingProgress dry;
    const BackupResult planned =
        Run(WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, Work().str()), "dry.bdf"), dry,
            false, /*dryRun=*/true);
    EXPECT_EQ(planned.outcome, BackupOutcome::Complete) << planned.text;
    EXPECT_TRUE(Contains(Joined(dry.lines), "plan: the tablespace USERS is in backup by the backup run of process " +
                                                std::to_string(runner) + ", which is gone; the run puts it back first"))
        << Joined(dry.lines);
    EXPECT_EQ(States(), m_holding);

    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    RecordingProgress progress;
    const BackupResult result = Run(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, dest), progress);
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    EXPECT_TRUE(Contains(Joined(progress.lines),
                         "state: recovered: the tablespace USERS was left in backup by the backup run of process " +
                             std::to_string(runner) + ", which is gone; ended its backup"))
        << Joined(progress.lines);
    EXPECT_EQ(States(), AllOnline());
}

TEST_F(SignalTest, EndBackupWaitsForALiveRunAndPutsBackWhatAKilledOneLeft)
{
    const pid_t runner = StartRunner(SlowScript());
    ASSERT_TRUE(WaitForStates(m_holding)) << ReadFileBytes(Output());
    std::string said;
    EXPECT_EQ(EndBackup(said), 1) << said;
    EXPECT_TRUE(Contains(said, "error: A backup run of this instance is running now")) << said;
    EXPECT_TRUE(Contains(said, "Nothing was changed.")) << said;
    EXPECT_EQ(States(), m_holding) << "the live run's state is its own";

    KillRunnerMidway(runner);
    ASSERT_EQ(States(), m_holding);
    // Beside it, a state a person set: no run marked it, so no run's rule may put it back.
    Instance().Execute("SET TABLESPACE 'TOOLS' OFFLINE");
    EXPECT_EQ(EndBackup(said), 0) << said;
    EXPECT_EQ(said, "the tablespace TOOLS is offline by hand (no backup run marked it); left as it is\n"
                    "recovered: the tablespace USERS was left in backup by the backup run of process " +
                        std::to_string(runner) + ", which is gone; ended its backup\n");
    EXPECT_EQ(States(), "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:OFFLINE INDX:ONLINE");

    EXPECT_EQ(EndBackup(said), 0) << said;
    EXPECT_TRUE(Contains(said, "There was nothing to put back")) << said;
    EXPECT_EQ(States(), "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:OFFLINE INDX:ONLINE");
}

} // namespace
