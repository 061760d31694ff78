/*
 * Keeps one run record in the history without letting a failure there reach the job. Insert must
 * come first, since Update writes through the history it opened; both turn exceptions into
 * m_problem and a log line.
 */
#include "jobs/history_entry.h"

#include "jobs/backup_log.h"
#include "toolkit/failure_text.h"

HistoryEntry::HistoryEntry(BackupLog& log, std::string what) : m_log(log), m_what(std::move(what)) {}

void HistoryEntry::Insert(const std::string& path, RunRecord& record, const std::string& goesOn)
{
    try {
        m_history = RunHistory::OpenForWriting(path);
        m_history->Insert(record);
        m_log.Line("history: " + m_what + " " + std::to_string(record.id) + " in " + path);
    } catch (...) {
        // Opening may have succeeded before the insert failed; dropping it makes later Updates
        // return false at once.
        m_history.reset();
        m_problem = CurrentFailureText();
        m_log.Line("history: this " + m_what + " could not be recorded: " + m_problem + " " + goesOn);
    }
}

bool HistoryEntry::Update(const RunRecord& record)
{
    if (!m_history)
        return false;
    try {
        m_history->Update(record);
        return true;
    } catch (...) {
        if (const std::string failure = CurrentFailureText(); m_problem != failure) {
            m_problem = failure;
            m_log.Line("history: the record of this " + m_what + " could not be written: " + m_problem);
        }
        return false;
    }
}
