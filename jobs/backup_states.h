#pragma once
// The instance's states during a run, set through the session's
// repository keys (each one statement in one transaction) and put back
// in reverse order whatever happens: after the files, after a failure, a
// cancel or a signal, and at the next run's start for a run that was
// killed (its process gone, the lock free).

#include <string>
#include <vector>

#include "jobs/backup_log.h"

class CoMazSes;

// Which of the states a killed run left are put back: every one, or only
// those of the tablespaces named (the instance's own state then stays).
struct LeftStateFilter {
    std::vector<std::string> tablespaces; // empty: every state a run left
    bool TakesInstance() const { return tablespaces.empty(); }
    bool Takes(const std::string& tablespace) const;
};

// "the backup run of process N, which is gone" (or ", which no longer holds
// the lock"): who left a state behind, as the log says it.
std::string LeftByRun(long long process);
// Whether no process of that number runs any more.
bool RunProcessIsGone(long long process);

class BackupStates {
public:
    BackupStates(CoMazSes& session, BackupLog& log);
    // Puts back what is still set.
    ~BackupStates();
    BackupStates(const BackupStates&) = delete;
    BackupStates& operator=(const BackupStates&) = delete;

    // Each raises JobError when the instance refuses; nothing is then set.
    void CloseInstance();
    void TakeOffline(const std::string& tablespace);
    void BeginBackup(const std::string& tablespace);
    // Puts back the last state set (the tablespace's), raising JobError when refused.
    void PutBackLast();
    // Puts back everything still set, last first, logging each; never raises.
    // The texts of what could not be put back, with what to do.
    std::vector<std::string> PutBackAll();

    // With the lock held: puts back the states a killed run left behind
    // that the filter takes, logging each; how many it put back. Raises
    // JobError when the instance refuses (what was put back before stays so).
    static size_t RecoverLeftStates(CoMazSes& session, BackupLog& log, const LeftStateFilter& filter = {});

private:
    struct Undo {
        std::string key;
        std::vector<std::string> parameters;
        std::string description; // what putting it back does
    };
    void Set(const std::string& key, std::vector<std::string> parameters, const std::string& description, Undo undo);
    void Run(const Undo& undo);

    CoMazSes& m_session;
    BackupLog& m_log;
    std::vector<Undo> m_set;
};
