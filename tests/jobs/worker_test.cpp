// A run on a worker thread, as a window drives it: every call reaches the
// observer on the window's thread, and Cancel puts the states back.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "jobs/backup_worker.h"
#include "tests/jobs/job_fixture.h"
#include "tests/jobs/posted_calls.h"

namespace {

// Runs a backup worker from the test's thread, which plays the window, and checks how a run ends
// when it completes, is cancelled or meets a broken dictionary. The fixture builds the options,
// the worker gets them with the observer and the queue's Post, and RunUntil then waits on a
// condition over what the observer has recorded. The observer compares thread ids in the calls it
// overrides, so one stray call shows in a flag after the run. The finished result means something
// only once done is set.
class WindowProgress : public RecordingProgress {
public:
    void OnFinish(const BackupResult& result) override
    {
        finished = result;
        done = true;
        offThread = offThread || std::this_thread::get_id() != window;
    }
    void OnLogLine(const std::string& line) override
    {
        offThread = offThread || std::this_thread::get_id() != window;
        RecordingProgress::OnLogLine(line);
    }

    // Taken at construction, so the observer must be made on the thread that is to receive the
    // calls.
    std::thread::id window = std::this_thread::get_id();
    // Once true it stays true: a later call on the right thread cannot hide an earlier stray one.
    bool offThread = false;
    bool done = false;
    BackupResult finished;
};

class WorkerTest : public JobTest {
protected:
    BackupRunOptions Options(const BackupDefinition& definition)
    {
        BackupRunOptions options;
        options.script = WriteScript(definition);
        options.instanceFolder = InstanceFolder();
        options.logFolder = LogFolder();
        return options;
    }
};

TEST_F(WorkerTest, EveryCallReachesTheWindowsThreadAndCancelPutsTheStatesBack)
{
    {
        // The worker is declared last and so destroyed first, while the queue and the observer it
        // was given still exist.
        PostedCalls window;
        WindowProgress progress;
        BackupWorker worker(Options(Definition("online", {"USERS", "TOOLS"}, CopyProcedure::ToDirectory, Work().str())),
                            progress, window.Post());
        ASSERT_TRUE(window.RunUntil([&] { return progress.done; }));
        EXPECT_EQ(progress.finished.outcome, BackupOutcome::Complete) << progress.finished.text;
        EXPECT_EQ(progress.states.size(), 4u);
        EXPECT_FALSE(progress.offThread);
    }
    {
        PostedCalls window;
        WindowProgress progress;
        // The copy command sleeps for 30 seconds, which keeps the run under way until Cancel
        // arrives.
        BackupWorker worker(
            Options(Definition("online", {"USERS", "TOOLS"}, CopyProcedure::UsingCommand, "sh -c {sleep 30} sh %s")),
            progress, window.Post());
        // Cancelling before any state was reported would leave nothing to put back, and the test
        // would prove little.
        ASSERT_TRUE(window.RunUntil([&] { return !progress.states.empty(); }));
        worker.Cancel();
        ASSERT_TRUE(window.RunUntil([&] { return progress.done; }));
        EXPECT_EQ(progress.finished.outcome, BackupOutcome::Failed);
        EXPECT_TRUE(Contains(progress.finished.text, "The run was cancelled")) << progress.finished.text;
        EXPECT_TRUE(Contains(progress.finished.text, "Every state was put back.")) << progress.finished.text;
        EXPECT_FALSE(progress.offThread);
    }
    // Read after both blocks, when both workers are destroyed, so it covers the complete run as
    // well as the cancelled one.
    EXPECT_EQ(States(), AllOnline());
}

// The instance's refusals are not standard exceptions: one that met the
// worker's thread would end the program instead of the run.
TEST_F(WorkerTest, ADictionaryFailingOnceOpenEndsTheRunWithItsResultOnTheWindowsThread)
{
    const BackupRunOptions options = Options(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, Work().str()));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((InstanceFolder() + "/dictionary.db").c_str(), &other), SQLITE_OK);
    // The file remains a valid database, so the failure comes from a query on the missing table
    // and not from opening it.
    EXPECT_EQ(sqlite3_exec(other, "DROP TABLE datafile", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    PostedCalls window;
    WindowProgress progress;
    BackupWorker worker(options, progress, window.Post());
    ASSERT_TRUE(window.RunUntil([&] { return progress.done; }));
    EXPECT_EQ(progress.finished.outcome, BackupOutcome::Refused) << progress.finished.text;
    EXPECT_TRUE(Contains(progress.finished.text, "no such table: datafile")) << progress.finished.text;
    // Stops the test here when there are no lines, since back() on an empty list is undefined.
    ASSERT_FALSE(progress.lines.empty());
    EXPECT_EQ(progress.lines.back(), "result: " + progress.finished.text);
    const std::string log = ReadFileBytes(progress.finished.log);
    EXPECT_TRUE(log.ends_with(" result: " + progress.finished.text + "\n")) << log;
    EXPECT_FALSE(progress.offThread);
}

} // namespace
