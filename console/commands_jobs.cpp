// The console's backup runner commands: run-backup runs a written script,
// verify-backup checks a stored backup again later, end-backup puts back
// what a killed run left.

#include <unistd.h>

#include <iostream>
#include <ostream>

#include "bdf/backupdefinition.h"
#include "console/backup_progress_printer.h"
#include "console/cancel_on_signals.h"
#include "console/console.h"
#include "jobs/backup_runner.h"
#include "jobs/end_backup.h"
#include "jobs/verify_backup.h"

// Runs a written backup script, checks a stored backup and ends one that was left open, turning
// each outcome into printed lines and an exit status. RunBackup turns the command's options into
// BackupRunOptions, while RunBackupScriptFile fills the same options from plain arguments; both
// end in RunBackupWith, which adds the instance folder and calls the runner. The three command
// handlers first read their arguments, then call CheckArguments, and only then act. EndBackup
// works through the console's own session, while RunBackupWith drops it before the run.
int Console::RunBackupScriptFile(const std::string& script, bool dryRun, bool verify, RunTrigger trigger)
{
    BackupRunOptions options;
    options.script = script;
    options.dryRun = dryRun;
    options.verify = verify;
    options.trigger = trigger;
    return RunBackupWith(std::move(options));
}

int Console::RunBackupWith(BackupRunOptions options)
{
    // The runner opens the instance itself; this console's session lets go of it meanwhile.
    m_session.reset();
    options.instanceFolder = m_instanceFolder;
    // The second argument is true only when m_out is std::cout itself and standard output is a
    // terminal; output into a file, a pipe or another stream gets false.
    BackupProgressPrinter printer(m_out, &m_out == &std::cout && isatty(STDOUT_FILENO));
    // Has to stay in scope until the run has returned, as the runner is given
    // CancelOnSignals::Requested().
    const CancelOnSignals cancelOnSignals;
    const BackupResult result = RunBackupScript(options, printer, CancelOnSignals::Requested());
    if (!result.log.empty())
        m_out << "Log: " << result.log << '\n';
    if (result.outcome != BackupOutcome::Complete)
        m_err << "error: the backup " << (result.outcome == BackupOutcome::Refused ? "was refused" : "failed")
              << "; see the lines above.\n";
    return result.ExitStatus();
}

int Console::RunBackup(CommandArguments& args)
{
    const std::optional<std::string> script = args.Value("script");
    const bool dryRun = args.Flag("dry-run");
    const bool verify = args.Flag("verify");
    const std::optional<std::string> triggerName = args.Value("trigger");
    const std::optional<std::string> keepLast = args.Value("keep-last");
    const std::optional<std::string> keepDays = args.Value("keep-days");
    const std::optional<std::string> notify = args.Value("notify");
    const bool testRestore = args.Flag("test-restore");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!script)
        return Fail("Give the script to run with --script FILE. Usage: " + std::string(m_usage));
    // A timer's unit says --trigger timer, so that the history tells its runs from a person's.
    const std::optional<RunTrigger> trigger = triggerName ? TriggerNamed(*triggerName) : RunTrigger::CommandLine;
    // An unknown name gives no trigger, and Window is a known one that the command line may not
    // claim. Without --trigger the value is CommandLine, so triggerName is set whenever this
    // message is built.
    if (!trigger || *trigger == RunTrigger::Window)
        return Fail("--trigger takes command-line or timer, not '" + *triggerName + "'.");
    BackupRunOptions options;
    options.script = *script;
    options.dryRun = dryRun;
    options.verify = verify;
    options.trigger = *trigger;
    options.testRestore = testRestore && !dryRun;
    if (keepLast && keepDays)
        return Fail("Give --keep-last N or --keep-days D, not both.");
    // At most one of the two is set here, so count is the one given, or empty when neither was,
    // and options.keep is then left alone. With --keep-days 30, kept is 30 and the rule's kind is
    // KeepDays.
    if (const std::optional<std::string>& count = keepLast ? keepLast : keepDays) {
        const std::optional<unsigned> kept = RetentionCount(*count);
        if (!kept)
            return Fail(std::string(keepLast ? "--keep-last" : "--keep-days") +
                        " takes a number of 1 to 100000, not '" + *count + "'.");
        options.keep = RetentionRule{keepLast ? RetentionRule::Kind::KeepLast : RetentionRule::Kind::KeepDays, *kept};
    }
    if (notify) {
        try {
            options.notify = SplitCommandWords(*notify);
        } catch (const BackupScriptError& refused) {
            return Fail("--notify takes a command, as the copy command is written: " + refused.Reason() + ".");
        }
        // A text that splits into no words would leave options.notify empty, just as if --notify
        // had not been given, so it is refused.
        if (options.notify.empty())
            return Fail("--notify takes a command, such as --notify \"notify-send {SORV backup failed}\".");
    }
    return RunBackupWith(std::move(options));
}

int Console::VerifyBackup(CommandArguments& args)
{
    const std::optional<std::string> tape = args.Value("tape");
    const std::optional<std::string> folder = args.Word();
    if (const int bad = CheckArguments(args))
        return bad;
    // Equal means both were given or neither was; exactly one is needed, and the choice below
    // relies on it to dereference folder.
    if (tape.has_value() == folder.has_value())
        return Fail("Give one run folder or --tape DEVICE. Usage: " + std::string(m_usage));
    const VerifyReport report = tape ? VerifyTapeStream(*tape) : VerifyRunFolder(*folder);
    for (const std::string& line : report.lines)
        m_out << line << '\n';
    // Tested before ok, so a report with filesOnly set ends with 3 whatever ok says.
    if (report.filesOnly) {
        // Its files agree, but the manifest itself cannot be checked: told apart from a whole backup by status too.
        m_out << "The backup's files verify: " << report.files << " files, " << report.bytes
              << " bytes match its manifest. Its manifest was written by an older runner without its own digest, "
                 "so a change to the manifest itself cannot be told.\n";
        return 3;
    }
    if (!report.ok)
        return Fail("The backup does not verify: " + report.problem);
    m_out << "The backup verifies: " << report.files << " files, " << report.bytes << " bytes match its manifest.\n";
    return 0;
}

int Console::EndBackup(CommandArguments& args)
{
    const std::vector<std::string> tablespaces = args.Values("tablespace");
    if (const int bad = CheckArguments(args))
        return bad;
    const EndBackupReport report = EndLeftBackup(Session(), tablespaces);
    // Printed before ok is looked at, so the report's lines are shown even when the end failed.
    for (const std::string& line : report.lines)
        m_out << line << '\n';
    if (!report.ok)
        return Fail(report.problem);
    return 0;
}
