#pragma once
// One record of the history of runs as a run or a restore keeps it: made
// when the job begins, written again as it goes. The history is the job's
// account, never its outcome: a record that cannot be made or written is
// logged once for each new reason, and the job goes on.

#include <memory>
#include <string>

#include "jobs/run_history.h"

class BackupLog;

class HistoryEntry {
public:
    // what: "run" or "restore", as the log names the job.
    HistoryEntry(BackupLog& log, std::string what);

    // Inserts the record into the history at path (which gives it its id);
    // goesOn ends the log's line when it cannot be.
    void Insert(const std::string& path, RunRecord& record, const std::string& goesOn);
    // Writes the record again; false when the history lacks it now.
    bool Update(const RunRecord& record);

    // The history the record is in; null when it could not be made.
    RunHistory* History() const { return m_history.get(); }
    // Why the history lacks the record, or its latest state.
    const std::string& Problem() const { return m_problem; }

private:
    BackupLog& m_log;
    std::string m_what;
    std::unique_ptr<RunHistory> m_history;
    std::string m_problem;
};
