#pragma once
// An observer that hands every call, with copies of its values, to post
// (a window's way of running a function on its own thread, such as
// CallAfter), so the observer behind it runs on the window's thread only:
// the job's strings are gone by the time that thread runs the call.

#include <functional>

#include "jobs/backup_progress.h"

class PostingProgress : public BackupProgress {
public:
    using Post = std::function<void(std::function<void()>)>;

    PostingProgress(BackupProgress& observer, Post post) : m_observer(observer), m_post(std::move(post)) {}

    void OnPlan(size_t files, std::uint64_t bytes) override;
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override;
    void OnBytes(std::uint64_t bytes) override;
    void OnFileDone(size_t index, const std::string& sha256, bool verified) override;
    void OnStateChange(const std::string& text) override;
    void OnLogLine(const std::string& line) override;
    void OnFinish(const BackupResult& result) override;

    void Send(std::function<void()> call) { m_post(std::move(call)); }

private:
    BackupProgress& m_observer;
    Post m_post;
};
