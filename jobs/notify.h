#pragma once
// Word of a run that did not end complete: run-backup --notify COMMAND
// runs the command once the run has ended, as a copy command runs (no
// shell, its own process group, its output in the run's log, a time
// limit), with the run's record in its environment:
//
//   SORV_RUN_ID, SORV_RUN_STATUS (refused, failed; complete when only
//   expiring older runs failed), SORV_RUN_EXIT_STATUS, SORV_RUN_RESULT,
//   SORV_RUN_LOG, SORV_RUN_STARTED, SORV_RUN_ENDED, SORV_RUN_TRIGGER,
//   SORV_RUN_SCRIPT, SORV_RUN_INSTANCE, SORV_RUN_INSTANCE_FOLDER,
//   SORV_RUN_MODE, SORV_RUN_PROCEDURE, SORV_RUN_DESTINATION,
//   SORV_RUN_FILES, SORV_RUN_BYTES, SORV_RUN_FOLDER, SORV_EXPIRY_PROBLEM,
//   SORV_TEST_RESTORE (restored, failed, not-tried; empty when not asked),
//   SORV_TEST_RESTORE_REASON
//
// A complete run whose test restore failed is noticed as a failed run is,
// with SORV_RUN_STATUS complete and SORV_TEST_RESTORE failed.
// (a field not known is empty). A notifier that cannot be started, fails
// or runs too long is logged, and never changes the run's status.

#include <string>
#include <vector>

struct BackupResult;
struct BackupRunOptions;
struct RunRecord;
class BackupLog;

constexpr int kNotifyTimeoutSeconds = 120;

// The variables the notifier gets, "NAME=value" each. record may be null
// (the run could not even make its log): then what the options and the
// result tell.
std::vector<std::string> NotifyVariables(const BackupRunOptions& options, const BackupResult& result,
                                         const RunRecord* record, const std::string& expiryProblem);

// Runs options.notify when the run did not end complete, its test restore
// or its expiry failed; everything it does goes into the log. Never raises.
void NotifyIfNotComplete(const BackupRunOptions& options, const BackupResult& result, const RunRecord* record,
                         const std::string& expiryProblem, BackupLog& log);
