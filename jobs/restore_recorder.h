#pragma once
// A restore's side of the history of runs: its record (kind restore),
// inserted once its log is made, filled in once the backup is read and the
// restore planned, and completed at its end with the restore's own exit
// status and result line. As for a backup run, a record that cannot be
// written never changes the restore's outcome; the log and the result line
// say the history lacks it.

#include <memory>
#include <string>

#include "jobs/backup_progress.h"
#include "jobs/history_entry.h"
#include "jobs/run_history.h"

class BackupLog;
struct RestoreOptions;
struct RestorePlan;

class RestoreRecorder {
public:
    // Inserts the restore's record; never raises.
    RestoreRecorder(const RestoreOptions& options, BackupLog& log);
    ~RestoreRecorder();
    RestoreRecorder(const RestoreRecorder&) = delete;
    RestoreRecorder& operator=(const RestoreRecorder&) = delete;

    // The restore was planned: the backup's instance and mode, what it restores.
    void Planned(const RestorePlan& plan);
    // Records the result as the end; when that fails, result.text says so.
    void End(BackupResult& result);

    const RunRecord& Record() const { return m_record; }

private:
    bool Save();

    BackupLog& m_log;
    HistoryEntry m_entry;
    RunRecord m_record;
};

// "up-online", "up-offline" or "down" of a manifest's mode ("UP/ONLINE"), as a backup's record names it.
std::string RecordedMode(const std::string& manifestMode);
