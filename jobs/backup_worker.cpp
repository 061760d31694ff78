#include "jobs/backup_worker.h"

#include <memory>

#include "jobs/posting_progress.h"
#include "toolkit/failure_text.h"
#include "toolkit/trace.h"

BackupWorker::BackupWorker(BackupRunOptions options, BackupProgress& observer, Post post)
{
    auto forwarder = std::make_shared<PostingProgress>(observer, std::move(post));
    m_thread = std::thread([this, options = std::move(options), forwarder] {
        // The runner turns every failure into its result; this holds for
        // what it could not (such as memory while it told the window), since
        // anything that leaves a thread's entry ends the whole program.
        try {
            RunBackupScript(options, *forwarder, m_cancel);
        } catch (...) {
            const BackupResult failed{BackupOutcome::Failed, "failed: " + CurrentFailureText(), "", ""};
            try {
                forwarder->OnFinish(failed);
            } catch (...) {
                AfxTraceText("sorv: the end of a backup run could not be told to its window: " + CurrentFailureText() +
                             "\n");
            }
        }
        m_finished.store(true);
    });
}

BackupWorker::~BackupWorker()
{
    // Without the cancel, join would wait for the whole backup. If this runs on the window's
    // thread, post must not wait for its call to be run, or both threads would wait for each
    // other.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}
