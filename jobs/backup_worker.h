#pragma once
// A backup run on a thread of its own, for a window that must stay
// responsive meanwhile: every call to the observer is handed, with copies
// of its values, to post (the window's way of running a function on its
// own thread, such as CallAfter), so the observer runs on the window's
// thread only. Cancel may be called at any time; the run then stops at the
// next piece of a file and puts every state back.

#include <atomic>
#include <functional>
#include <thread>

#include "jobs/backup_runner.h"

class BackupWorker {
public:
    using Post = std::function<void(std::function<void()>)>;

    // Starts the run at once.
    BackupWorker(BackupRunOptions options, BackupProgress& observer, Post post);
    // Cancels a run still going and waits for it to end.
    ~BackupWorker();
    BackupWorker(const BackupWorker&) = delete;
    BackupWorker& operator=(const BackupWorker&) = delete;

    void Cancel() { m_cancel.store(true); }
    // True once OnFinish has been posted.
    bool Finished() const { return m_finished.load(); }

private:
    BackupCancel m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
