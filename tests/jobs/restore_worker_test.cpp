// A restore on a worker thread, as the window drives it: its question is
// asked on the window's thread, and a Cancel or the window going away while
// the question is up is No, with every datafile as it was.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "jobs/restore_worker.h"
#include "tests/jobs/posted_calls.h"
#include "tests/jobs/restore_fixture.h"

namespace {

class Finishing : public RecordingProgress {
public:
    void OnFinish(const BackupResult& result) override
    {
        finished = result;
        done = true;
        offThread = offThread || std::this_thread::get_id() != window;
    }
    std::thread::id window = std::this_thread::get_id();
    bool offThread = false;
    bool done = false;
    BackupResult finished;
};

class RestoreWorkerTest : public RestoreTest {};

TEST_F(RestoreWorkerTest, TheQuestionIsAskedOnTheWindowsThreadAndYesRestores)
{
    RestoreOptions options = BackUp("online", {"USERS"}, Kind::Folder);
    const std::map<std::string, std::string> backedUp = Digests();
    Scribble({"USERS"});
    options.instanceFolder = InstanceFolder();
    options.logFolder = LogFolder();
    PostedCalls window{std::chrono::seconds(20)};
    Finishing progress;
    std::string question;
    bool askedOffThread = true;
    RestoreWorker worker(options, progress, window.Post(), [&](const std::string& asked) {
        question = asked;
        askedOffThread = std::this_thread::get_id() != progress.window;
        return true;
    });
    ASSERT_TRUE(window.RunUntil([&] { return progress.done; }));

    EXPECT_EQ(progress.finished.outcome, BackupOutcome::Complete) << progress.finished.text;
    EXPECT_FALSE(progress.offThread);
    EXPECT_FALSE(askedOffThread);
    EXPECT_TRUE(Contains(question, "USERS")) << question;
    EXPECT_EQ(Digests(), backedUp);
}

// Yes given while Cancel was pressed, or the window closed with the
// question up (the worker ended from inside the question): either is No.
TEST_F(RestoreWorkerTest, CancelOrTheWindowGoingAwayWhileTheQuestionIsUpIsNo)
{
    RestoreOptions options = BackUp("online", {"USERS"}, Kind::Folder);
    Scribble({"USERS"});
    const std::map<std::string, std::string> scribbled = Digests();
    options.instanceFolder = InstanceFolder();
    options.logFolder = LogFolder();
    for (const bool goesAway : {false, true}) {
        SCOPED_TRACE(goesAway ? "the window goes away" : "Cancel");
        PostedCalls window{std::chrono::seconds(20)};
        Finishing progress;
        std::unique_ptr<RestoreWorker> worker;
        RestoreWorker* asking = nullptr;
        worker = std::make_unique<RestoreWorker>(options, progress, window.Post(), [&](const std::string&) {
            if (goesAway)
                worker.reset(); // waits for the restore, which must not wait for this answer
            else
                asking->Cancel();
            return true;
        });
        asking = worker.get();
        ASSERT_TRUE(window.RunUntil([&] { return progress.done; }));
        EXPECT_EQ(progress.finished.outcome, BackupOutcome::Refused) << progress.finished.text;
        EXPECT_TRUE(Contains(Joined(progress.lines), "answered no")) << Joined(progress.lines);
        EXPECT_EQ(Digests(), scribbled);
        worker.reset();
    }
}

} // namespace
