#include "jobs/restore_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "jobs/posting_progress.h"
#include "toolkit/failure_text.h"
#include "toolkit/trace.h"

// The answer to the question, shared with the call posted to the window:
// that call may run after the restore stopped waiting for it.
struct RestoreWorker::Answer {
    std::mutex mutex;
    std::condition_variable given;
    bool answered = false;
    bool yes = false;
};

RestoreWorker::RestoreWorker(RestoreOptions options, BackupProgress& observer, Post post, Ask ask)
{
    auto forwarder = std::make_shared<PostingProgress>(observer, std::move(post));
    if (ask) {
        options.confirm = [this, forwarder, ask = std::move(ask)](const std::string& question) {
            auto answer = std::make_shared<Answer>();
            forwarder->Send([answer, ask, question] {
                bool yes = false;
                try {
                    yes = ask(question);
                } catch (...) {
                    AfxTraceText("sorv: the restore's question could not be asked: " + CurrentFailureText() + "\n");
                }
                const std::lock_guard<std::mutex> lock(answer->mutex);
                answer->answered = true;
                answer->yes = yes;
                answer->given.notify_one();
            });
            std::unique_lock<std::mutex> lock(answer->mutex);
            // A window that goes away unanswered cancels, which is No.
            while (!answer->answered && !m_cancel.load())
                answer->given.wait_for(lock, std::chrono::milliseconds(50));
            return answer->answered && answer->yes && !m_cancel.load();
        };
    }
    m_thread = std::thread([this, options = std::move(options), forwarder] {
        // The runner turns every failure into its result; this holds for
        // what it could not, since anything that leaves a thread's entry ends
        // the whole program.
        try {
            RestoreFromBackup(options, *forwarder, m_cancel);
        } catch (...) {
            const BackupResult failed{BackupOutcome::Failed, "failed: " + CurrentFailureText(), "", ""};
            try {
                forwarder->OnFinish(failed);
            } catch (...) {
                AfxTraceText("sorv: the end of a restore could not be told to its window: " + CurrentFailureText() +
                             "\n");
            }
        }
        m_finished.store(true);
    });
}

RestoreWorker::~RestoreWorker()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}
