// The console's expire: by hand, what --keep-last and --keep-days do
// after a run (jobs/retention.h), on a destination folder and the runs of
// one instance, with a dry run that only tells what would go. Every
// removal goes into a log of its own and the history.

#include <ctime>
#include <filesystem>
#include <ostream>

#include "console/console.h"
#include "console/shown_text.h"
#include "jobs/backup_log.h"
#include "jobs/joberror.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"
#include "lumsql/luminstance.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// Gives the verb printed before a folder's name. A dry run changes the wording for Expired and
// Leftover, the two fates Expire counts as going; Kept and Left read the same either way.
const char* FateWord(FolderFate fate, bool dryRun)
{
    switch (fate) {
    case FolderFate::Kept:
        return "keep";
    case FolderFate::Expired:
        return dryRun ? "would remove" : "remove";
    case FolderFate::Leftover:
        return dryRun ? "would finish" : "finish";
    // Left shares the return after the switch, which also gives a value outside the enumerators a
    // word instead of running off the end.
    case FolderFate::Left:
        break;
    }
    return "leave";
}

} // namespace

int Console::Expire(CommandArguments& args)
{
    const std::optional<std::string> destination = args.Value("destination");
    const std::optional<std::string> keepLast = args.Value("keep-last");
    const std::optional<std::string> keepDays = args.Value("keep-days");
    const std::optional<std::string> instanceName = args.Value("instance-name");
    const bool dryRun = args.Flag("dry-run");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!destination)
        return Fail("Give the folder the runs are in with --destination FOLDER. Usage: " + std::string(m_usage));
    // Equal has_value() results mean that neither or both were given, so one comparison refuses
    // both cases.
    if (keepLast.has_value() == keepDays.has_value())
        return Fail("Give --keep-last N or --keep-days D (one of them). Usage: " + std::string(m_usage));
    const std::string& count = keepLast ? *keepLast : *keepDays;
    const std::optional<unsigned> kept = RetentionCount(count);
    if (!kept)
        return Fail(std::string(keepLast ? "--keep-last" : "--keep-days") + " takes a number of 1 to 100000, not '" +
                    OneLine(count) + "'.");
    const RetentionRule rule{keepLast ? RetentionRule::Kind::KeepLast : RetentionRule::Kind::KeepDays, *kept};
    // Instance() creates a demo instance when the default folder holds none. This test keeps
    // expire from doing that and then looking for runs under the demo's name.
    if (!instanceName && !LumInstance::Exists(m_instanceFolder))
        return Fail("There is no instance in " + m_instanceFolder +
                    " to tell whose runs to expire. Give its name with --instance-name NAME.");
    const std::string instance = instanceName ? *instanceName : Instance().Name();
    // The plan, the log and the history get this absolute form: from /data, ../runs becomes /runs.
    // The ".." is resolved in the text alone, without following symbolic links.
    const std::string folder = fs::absolute(*destination).lexically_normal().string();

    try {
        // One plan serves both the printed list and the removals, so the folders told are the ones
        // handed to CarryOutExpiry.
        const ExpiryPlan plan = PlanExpiry(folder, instance, rule, std::time(nullptr));
        m_out << DescribeRule(rule) << " for the runs of " << OneLine(instance) << " in " << OneLine(folder) << ":\n";
        size_t going = 0;
        for (const FolderVerdict& verdict : plan.folders) {
            m_out << "  " << FateWord(verdict.fate, dryRun) << "  " << OneLine(verdict.name) << "  (" << verdict.reason
                  << ")\n";
            going += verdict.fate == FolderFate::Expired || verdict.fate == FolderFate::Leftover ? 1 : 0;
        }
        // A dry run ends before the log and the history are opened, so it leaves no record in
        // either.
        if (dryRun) {
            m_out << "Dry run: " << going << (going == 1 ? " folder" : " folders")
                  << " would be removed; nothing was.\n";
            return 0;
        }
        if (going == 0) {
            m_out << "Nothing to remove.\n";
            return 0;
        }
        BackupProgress quiet;
        BackupLog log(TovUtility::GetZunderHome().str() + "/sysman/log", "expire", quiet);
        log.Line("expire: " + DescribeRule(rule) + " for the runs of " + instance + " in " + folder + ", by hand");
        std::unique_ptr<RunHistory> history;
        std::string unrecorded;
        // An unwritable history must not stop the removals: the HistoryError is caught here,
        // history stays null, and the reason is kept for the warning at the end.
        try {
            history = RunHistory::OpenForWriting(DefaultHistoryPath());
        } catch (const HistoryError& unwritable) {
            unrecorded = unwritable.what();
            log.Line("history: the removals could not be recorded: " + unrecorded);
        }
        bool failed = false;
        // The range expression is evaluated once, before the first pass of the body. The callback
        // copies each line to the log and the console; the body then records the outcomes that
        // came back.
        for (const RemovalOutcome& outcome : CarryOutExpiry(plan, [&](const std::string& line) {
                 log.Line("expire: " + line);
                 m_out << line << '\n';
             })) {
            // Once true, failed stays true, and the loop still goes on to the remaining outcomes.
            failed = failed || !outcome.removed;
            RemovalRecord removal;
            removal.at = HistoryTimeNow();
            removal.instance = instance;
            removal.destination = folder;
            removal.folder = outcome.folder;
            removal.rule = DescribeRule(rule);
            removal.removed = outcome.removed;
            removal.problem = outcome.problem;
            removal.log = log.Path();
            // Each insertion has its own try, so one that fails does not keep later outcomes from
            // being recorded. unrecorded then holds the latest reason.
            try {
                if (history)
                    history->InsertRemoval(removal);
            } catch (const HistoryError& unwritable) {
                unrecorded = unwritable.what();
                log.Line("history: the removal of " + outcome.folder + " could not be recorded: " + unrecorded);
            }
        }
        if (!log.Close())
            m_err << "warning: " << log.Problem() << '\n';
        m_out << "Log: " << log.Path() << '\n';
        if (!unrecorded.empty())
            m_err << "warning: the history lacks these removals: " << unrecorded << '\n';
        // A folder that could not be removed decides the exit status. Trouble with the log or the
        // history gave a warning above and leaves the status alone.
        return failed ? Fail("Not every folder could be removed; see the lines above.") : 0;
    } catch (const JobError& refused) {
        return Fail(refused.what());
    }
}
