#pragma once
// The runner's side of the history of runs: the record of one run,
// inserted when the run begins (right after its log is made), filled in
// as the script is read and the run planned, and completed at its end
// with the runner's own exit status and result line.
//
// A record that cannot be written never changes the backup's outcome: a
// complete backup stays complete. The log gets a line saying so, and the
// result line says the history lacks the run, so nobody is left to
// believe a history that is silent about it.

#include <cstdint>
#include <memory>
#include <string>

#include "jobs/backup_runner.h"
#include "jobs/history_entry.h"
#include "jobs/run_history.h"

class BackupLog;
struct BackupDefinition;

class RunRecorder {
public:
    // Inserts the run's record; never raises.
    RunRecorder(const BackupRunOptions& options, BackupLog& log);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // The script was read: what it is and what it asks for.
    void Described(const BackupDefinition& definition, const std::string& scriptSha256);
    // The run was planned: the files it sets out to copy.
    void Planned(std::size_t files, std::uint64_t bytes);
    // Records the result as the end. When the history lacks the run (or its
    // end), the log and result.text say so, once. May be called again when
    // the result changed afterwards.
    void End(BackupResult& result);
    // What the test restore after the run found; the run's status stays.
    void TestRestored(TestRestore state, const std::string& reason);
    // A run folder expired after the run: recorded with the run's id and
    // log; a removal that cannot be recorded is said in the log.
    void Removed(RemovalRecord removal);

    const RunRecord& Record() const { return m_record; }

private:
    // Writes the record; a failure is logged the first time.
    bool Save();

    BackupLog& m_log;
    HistoryEntry m_entry;
    RunRecord m_record;
    std::string m_note; // what the result line was told of it
};
