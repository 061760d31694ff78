#pragma once
// Proof that a backup restores (run-backup --test-restore): once a run has
// ended complete, its run folder or tape is restored by the real restore
// into a scratch folder of its own (restore-backup --to), every restored
// file's SHA-256 and size are compared with the run's manifest, and the
// scratch folder is removed, whatever happened. The instance is never
// touched and the run's status never changes; what was found goes into the
// run's log (each line of the restore "test-restore: ...") and its record.
//
// The scratch folder is made, for its user alone, in $TMPDIR when it is set
// and otherwise in <home>/sysman/tmp. A run through a command is not tried:
// nothing can fetch its files back.

#include <string>

#include "jobs/backup_progress.h"
#include "jobs/run_history.h"

class BackupLog;
struct BackupRunOptions;

struct TestRestoreFinding {
    TestRestore state = TestRestore::NotTried;
    std::string reason;
};

// Never raises: a failure of its own is a failed test restore.
TestRestoreFinding TestRestoreOfRun(const BackupRunOptions& options, const RunRecord& run, const BackupResult& result,
                                    BackupLog& log, const BackupCancel& cancel);
