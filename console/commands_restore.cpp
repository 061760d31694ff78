// The console's restore command: restore-backup puts tablespaces back from
// a verified backup (a run folder, a tape, or a run through a command with
// the command that fetches its files), or into a folder of its own.

#include <unistd.h>

#include <iostream>
#include <ostream>

#include "console/backup_progress_printer.h"
#include "console/cancel_on_signals.h"
#include "console/console.h"
#include "console/tokenize.h"
#include "jobs/restore_runner.h"

int Console::RestoreBackup(CommandArguments& args)
{
    const std::optional<std::string> tape = args.Value("tape");
    const std::optional<std::string> manifest = args.Value("manifest");
    const std::optional<std::string> fetchCommand = args.Value("fetch-command");
    const std::vector<std::string> tablespaces = args.Values("tablespace");
    const std::optional<std::string> to = args.Value("to");
    const bool dryRun = args.Flag("dry-run");
    const bool yes = args.Flag("yes");
    const std::optional<std::string> folder = args.Word();
    if (const int bad = CheckArguments(args))
        return bad;
    if (folder.has_value() + tape.has_value() + manifest.has_value() != 1)
        return Fail("Give one backup to restore from: its run folder, --tape DEVICE, or --manifest FILE with "
                    "--fetch-command COMMAND. Usage: " +
                    std::string(m_usage));
    if (manifest.has_value() != fetchCommand.has_value())
        return Fail("--manifest FILE and --fetch-command COMMAND go together: the manifest a run through a command "
                    "wrote beside its log, and the command that fetches each of its files. Usage: " +
                    std::string(m_usage));
    std::vector<std::string> fetchWords;
    if (fetchCommand) {
        const std::optional<std::vector<std::string>> words = TokenizeCommandLine(*fetchCommand);
        if (!words)
            return Fail("A quote in --fetch-command is not closed; give the command again.");
        fetchWords = *words;
    }
    // Only replacing datafiles asks; a plan or a restore into a folder changes nothing of the instance.
    const bool asks = !dryRun && !to && !yes;
    if (asks && !m_interactive)
        return Fail("restore-backup replaces datafiles and asks before it does, but there is no terminal to ask at: "
                    "give --yes to go ahead (--dry-run shows the plan). Nothing was changed.");

    // The restore opens the instance itself; this console's session lets go of it meanwhile.
    m_session.reset();
    RestoreOptions options;
    options.instanceFolder = m_instanceFolder;
    options.runFolder = folder.value_or("");
    options.tape = tape.value_or("");
    options.manifest = manifest.value_or("");
    options.fetchCommand = fetchWords;
    options.tablespaces = tablespaces;
    options.toFolder = to.value_or("");
    options.dryRun = dryRun;
    if (asks)
        options.confirm = [this](const std::string& question) {
            // No is the default: Enter alone keeps the datafiles.
            return m_desktop.MessageBox(CString(question), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        };
    BackupProgressPrinter printer(m_out, &m_out == &std::cout && isatty(STDOUT_FILENO));
    const CancelOnSignals cancelOnSignals;
    const BackupResult result = RestoreFromBackup(options, printer, CancelOnSignals::Requested());
    if (!result.log.empty())
        m_out << "Log: " << result.log << '\n';
    if (result.outcome != BackupOutcome::Complete)
        m_err << "error: the restore " << (result.outcome == BackupOutcome::Refused ? "was refused" : "failed")
              << "; see the lines above.\n";
    return result.ExitStatus();
}
