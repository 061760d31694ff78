#pragma once
// Puts tablespaces back from a verified backup, never half-way: the backup
// is checked whole against its manifest and the plan against the
// dictionary before anything changes; under the instance's lock, with a
// restore journal, each copy is written beside its datafile and checked,
// then the datafiles are swapped while their tablespaces are offline (the
// instance closed, for SYSTEM), each replaced file kept until every one is
// in; a failure swaps every file back, and every state is put back as it
// was before the restore. A restore into a folder (a test restore) checks
// the same and leaves the instance untouched. Everything it does is in the
// log <home>/sysman/log/restore-<stamp>.log, and told to the progress.
//
// Outcome and exit status, as a backup run's: 0 restored and verified, 1
// refused before anything changed, 2 failed during the restore with every
// datafile as it was before and every state put back.

#include <functional>
#include <string>
#include <vector>

#include "jobs/backup_progress.h"
#include "jobs/run_history.h"

struct RestoreOptions {
    std::string instanceFolder;
    std::string logFolder; // empty: <home>/sysman/log
    // One backup to restore from: a run folder, a tape, or the manifest of a
    // run through a command with the command that fetches each file.
    std::string runFolder;
    std::string tape;
    std::string manifest;
    std::vector<std::string> fetchCommand; // the words: %s the file's name in the manifest, %d the file to fill
    std::vector<std::string> tablespaces;  // empty: all of the backup's
    std::string toFolder;                  // a test restore into this folder; the instance is not touched
    bool dryRun = false;                   // check and show the plan; change nothing, write no log
    int commandTimeoutSeconds = 3600;
    // Every restore but a dry run has its record in the history of runs
    // (jobs/restore_recorder.h), unless it is a backup run's test restore,
    // which that run's record tells of.
    RunTrigger trigger = RunTrigger::CommandLine;
    std::string historyFile; // empty: <home>/sysman/history.db
    bool recorded = true;
    // Asked with the plan shown, before the first datafile is replaced;
    // false refuses the restore. None: the restore goes ahead.
    std::function<bool(const std::string& question)> confirm;
};

BackupResult RestoreFromBackup(const RestoreOptions& options, BackupProgress& progress, const BackupCancel& cancel);
