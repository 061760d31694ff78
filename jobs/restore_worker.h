#pragma once
// A restore on a thread of its own, for a window that must stay responsive
// meanwhile, in the backup worker's shape: every call to the observer is
// posted to the window's thread with copies of its values. The question
// before the first datafile is replaced is asked there too (ask runs on the
// window's thread) while the restore waits for the answer; a Cancel while
// it waits answers No. Cancel may be called at any time; the restore then
// stops at the next piece of a file and swaps back what it had swapped.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "jobs/restore_runner.h"

class RestoreWorker {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Ask = std::function<bool(const std::string& question)>;

    // Starts the restore at once. Without ask, options.confirm is kept as
    // given (and runs on the worker's thread).
    RestoreWorker(RestoreOptions options, BackupProgress& observer, Post post, Ask ask = {});
    // Cancels a restore still going and waits for it to end.
    ~RestoreWorker();
    RestoreWorker(const RestoreWorker&) = delete;
    RestoreWorker& operator=(const RestoreWorker&) = delete;

    void Cancel() { m_cancel.store(true); }
    // True once OnFinish has been posted.
    bool Finished() const { return m_finished.load(); }

private:
    struct Answer;

    BackupCancel m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
