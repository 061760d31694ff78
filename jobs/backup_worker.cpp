#include "jobs/backup_worker.h"

#include <memory>

#include "toolkit/failure_text.h"
#include "toolkit/trace.h"

// Passes each call on through post, with its values copied: the worker's
// strings are gone by the time the window's thread runs the call.
class BackupWorker::Forwarder : public BackupProgress {
public:
    Forwarder(BackupProgress& observer, Post post) : m_observer(observer), m_post(std::move(post)) {}

    void OnPlan(size_t files, std::uint64_t bytes) override
    {
        m_post([&o = m_observer, files, bytes] { o.OnPlan(files, bytes); });
    }
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override
    {
        m_post([&o = m_observer, index, tablespace, path] { o.OnFileStart(index, tablespace, path); });
    }
    void OnBytes(std::uint64_t bytes) override
    {
        m_post([&o = m_observer, bytes] { o.OnBytes(bytes); });
    }
    void OnFileDone(size_t index, const std::string& sha256, bool verified) override
    {
        m_post([&o = m_observer, index, sha256, verified] { o.OnFileDone(index, sha256, verified); });
    }
    void OnStateChange(const std::string& text) override
    {
        m_post([&o = m_observer, text] { o.OnStateChange(text); });
    }
    void OnLogLine(const std::string& line) override
    {
        m_post([&o = m_observer, line] { o.OnLogLine(line); });
    }
    void OnFinish(const BackupResult& result) override
    {
        m_post([&o = m_observer, result] { o.OnFinish(result); });
    }

private:
    BackupProgress& m_observer;
    Post m_post;
};

BackupWorker::BackupWorker(BackupRunOptions options, BackupProgress& observer, Post post)
{
    auto forwarder = std::make_shared<Forwarder>(observer, std::move(post));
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
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}
