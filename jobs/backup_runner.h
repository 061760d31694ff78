#pragma once
// Runs a written backup script on the embedded instance: reads its ten
// lines (never evaluating them), checks them against the instance, takes
// the lock, puts back what a killed run left, sets the states the script's
// mode needs, copies and checks every file with the script's procedure,
// and puts every state back, whatever happens. Everything it does is in
// the log under <home>/sysman/log/, and told to the progress observer.
// Every run but a dry run has its record in the history of runs
// (jobs/run_recorder.h).
//
// Outcome and exit status: 0 complete and verified, 1 refused before any
// change, 2 failed during the run (states put back, the verified files in
// a partial manifest, no backup marked whole).

#include <optional>
#include <string>
#include <vector>

#include "jobs/backup_progress.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"

struct BackupRunOptions {
    std::string script;         // the script file
    std::string instanceFolder; // the embedded instance the script is run on
    std::string logFolder;      // empty: <home>/sysman/log
    std::string historyFile;    // empty: <home>/sysman/history.db
    bool dryRun = false;        // check and show the plan; change nothing, write no log
    bool verify = false;        // read a tape stream back at the end
    int commandTimeoutSeconds = 3600;
    // What started the run, as its record in the history says.
    RunTrigger trigger = RunTrigger::CommandLine;
    // Applied to the destination folder after a complete run (jobs/retention.h).
    std::optional<RetentionRule> keep;
    // A complete run is restored into a scratch folder and checked (jobs/test_restore.h).
    bool testRestore = false;
    // Run when the run does not end complete or its test restore fails (jobs/notify.h); its words, none for no notice.
    std::vector<std::string> notify;
};

BackupResult RunBackupScript(const BackupRunOptions& options, BackupProgress& progress, const BackupCancel& cancel);
