/*
 * Turns each progress call into a closure for m_post that owns copies of the values but only
 * refers to the observer, which must therefore outlive every posted call.
 */
#include "jobs/posting_progress.h"

void PostingProgress::OnPlan(size_t files, std::uint64_t bytes)
{
    // The capture binds to the observer itself and not to this object, so a posted call does not
    // need the PostingProgress to exist any more.
    m_post([&o = m_observer, files, bytes] { o.OnPlan(files, bytes); });
}

void PostingProgress::OnFileStart(size_t index, const std::string& tablespace, const std::string& path)
{
    m_post([&o = m_observer, index, tablespace, path] { o.OnFileStart(index, tablespace, path); });
}

void PostingProgress::OnBytes(std::uint64_t bytes)
{
    m_post([&o = m_observer, bytes] { o.OnBytes(bytes); });
}

void PostingProgress::OnFileDone(size_t index, const std::string& sha256, bool verified)
{
    m_post([&o = m_observer, index, sha256, verified] { o.OnFileDone(index, sha256, verified); });
}

void PostingProgress::OnStateChange(const std::string& text)
{
    m_post([&o = m_observer, text] { o.OnStateChange(text); });
}

void PostingProgress::OnLogLine(const std::string& line)
{
    m_post([&o = m_observer, line] { o.OnLogLine(line); });
}

void PostingProgress::OnFinish(const BackupResult& result)
{
    m_post([&o = m_observer, result] { o.OnFinish(result); });
}
