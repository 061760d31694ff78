/*
 * Tells an outside program how a run ended and records in the run's log what became of that
 * program. NotifyIfNotComplete decides whether word is due, joins the inherited environment with
 * the values of NotifyVariables, starts the command with both its output streams on one pipe, and
 * waits for it under a deadline. What goes wrong on the way becomes a warning in the log, so the
 * result of the run stays as it was.
 */
#include "jobs/notify.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "jobs/backup_log.h"
#include "jobs/backup_runner.h"
#include "jobs/child_process.h"
#include "jobs/joberror.h"
#include "toolkit/failure_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// An unknown number becomes an empty value while a known zero stays "0", so the notifier can tell
// the two apart.
std::string Known(const std::optional<std::uint64_t>& value) { return value ? std::to_string(*value) : ""; }

const char* StatusOfResult(const BackupResult& result)
{
    switch (result.outcome) {
    case BackupOutcome::Complete:
        return "complete";
    case BackupOutcome::Failed:
        return "failed";
    case BackupOutcome::Refused:
        break;
    }
    // Refused leaves the switch by its break, so this one return serves it and also gives the
    // function a value on every path.
    return "refused";
}

} // namespace

std::vector<std::string> NotifyVariables(const BackupRunOptions& options, const BackupResult& result,
                                         const RunRecord* record, const std::string& expiryProblem)
{
    RunRecord known;
    if (record) {
        known = *record;
    } else {
        // Without a record only these three fields can be told from the options; the others keep
        // what a default RunRecord holds.
        known.trigger = options.trigger;
        known.script = options.script;
        known.instanceFolder = options.instanceFolder;
    }
    // Status, result text, log and folder come from result, not from the record, so they are told
    // even when record is null. An id of 0 or less counts as no id and is written empty.
    const std::pair<const char*, std::string> fields[] = {
        {"SORV_RUN_ID", known.id > 0 ? std::to_string(known.id) : ""},
        {"SORV_RUN_STATUS", StatusOfResult(result)},
        {"SORV_RUN_EXIT_STATUS", std::to_string(result.ExitStatus())},
        {"SORV_RUN_RESULT", result.text},
        {"SORV_RUN_LOG", result.log},
        {"SORV_RUN_STARTED", known.started},
        {"SORV_RUN_ENDED", known.ended},
        {"SORV_RUN_TRIGGER", TriggerName(known.trigger)},
        {"SORV_RUN_SCRIPT", known.script},
        {"SORV_RUN_INSTANCE", known.instance},
        {"SORV_RUN_INSTANCE_FOLDER", known.instanceFolder},
        {"SORV_RUN_MODE", known.mode},
        {"SORV_RUN_PROCEDURE", known.procedure},
        {"SORV_RUN_DESTINATION", known.destination},
        {"SORV_RUN_FILES", Known(known.files)},
        {"SORV_RUN_BYTES", Known(known.bytes)},
        {"SORV_RUN_FOLDER", result.folder},
        {"SORV_EXPIRY_PROBLEM", expiryProblem},
        {"SORV_TEST_RESTORE", TestRestoreName(known.testRestore)},
        {"SORV_TEST_RESTORE_REASON", known.testRestoreReason},
    };
    std::vector<std::string> variables;
    for (const auto& [name, value] : fields) {
        // An environment holds no NUL; a line break stays (the notifier reads the value whole).
        std::string text = value;
        // Only the NUL goes, not what follows it: a, NUL, b arrives as ab, where a C string would
        // have ended after a.
        std::erase(text, '\0');
        variables.push_back(std::string(name) + "=" + text);
    }
    return variables;
}

void NotifyIfNotComplete(const BackupRunOptions& options, const BackupResult& result, const RunRecord* record,
                         const std::string& expiryProblem, BackupLog& log)
{
    // A failed test restore leaves the outcome Complete, so it needs a test of its own.
    const bool testRestoreFailed = record && record->testRestore == TestRestore::Failed;
    // One of three things is enough to go on: an outcome other than Complete, an expiry problem,
    // or a failed test restore. The test for an empty command must come before front(), which is
    // undefined on an empty vector.
    if (options.notify.empty() ||
        (result.outcome == BackupOutcome::Complete && expiryProblem.empty() && !testRestoreFailed))
        return;
    const std::string& program = options.notify.front();
    try {
        std::vector<std::string> environment = ChildEnvironment();
        // What a run that started this one was told is not this run's.
        std::erase_if(environment, [](const std::string& variable) {
            return variable.starts_with("SORV_RUN_") || variable.starts_with("SORV_EXPIRY_") ||
                   variable.starts_with("SORV_TEST_RESTORE");
        });
        environment = WithVariables(environment, NotifyVariables(options, result, record, expiryProblem));
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            throw JobError::FromErrno("No pipe could be made for the notifier's output");
        FileDescriptor reading(output[0]);
        FileDescriptor writing(output[1]);
        const pid_t child =
            StartChild(options.notify, environment, {.input = -1, .output = writing.Get(), .error = writing.Get()},
                       "The notifier " + program + " could not be started");
        // The child has its own writing end by now. A pipe reports its end only when no writer is
        // left, so this copy must not stay open while the output is read.
        writing.Reset();
        log.Line("notify: " + program + " started (process " + std::to_string(child) + ")");
        // A steady clock, so that setting the system's time neither shortens nor stretches the
        // limit.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kNotifyTimeoutSeconds);
        const ChildEnd end = WaitForChild(
            child, reading.Get(), [&](const std::string& line) { log.Line("notify output: " + line); },
            [&]() -> std::string {
                return Clock::now() > deadline ? "it did not finish within " + std::to_string(kNotifyTimeoutSeconds) +
                                                     " seconds and was stopped"
                                               : "";
            });
        // The reason for a stop goes ahead of the exit status, so a notifier that ran too long is
        // logged as stopped and not by a number.
        if (!end.stopped.empty())
            log.Line("notify: warning: the notifier " + program + " " + end.stopped +
                     "; the run's status stays as it was");
        else if (end.status != 0)
            log.Line("notify: warning: the notifier " + program + " ended with exit status " +
                     std::to_string(end.status) + "; the run's status stays as it was");
        else
            log.Line("notify: " + program + " ended with exit status 0");
    } catch (...) {
        log.Line("notify: warning: " + CurrentFailureText() + "; the run's status stays as it was");
    }
}
