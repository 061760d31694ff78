/*
 * Carries out one backup script from reading it to its result. RunBackupScript makes the log and,
 * unless it is a dry run, the history record, then lets BackupRun::Go check the script, take the
 * lock, undo what a killed run left and plan the files. What is raised before CopyAll ends as
 * Refused; inside it, a handler turns failures into Failed and puts the states back. Copied files
 * pass through one pending slot, so a file may wait for its check while the next is copied. The
 * test restore, expiry, notice and closing of the log follow after Go has returned.
 */
#include "jobs/backup_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "bdf/backupdefinition.h"
#include "jobs/backup_lock.h"
#include "jobs/backup_log.h"
#include "jobs/backup_plan.h"
#include "jobs/backup_states.h"
#include "jobs/file_stream.h"
#include "jobs/notify.h"
#include "jobs/restore_journal.h"
#include "jobs/run_recorder.h"
#include "jobs/sha256.h"
#include "jobs/test_restore.h"
#include "lumsql/comazses.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// A script is ten lines; its lists grow with the instance, never to this.
constexpr std::uint64_t kLargestScript = 64u << 20;

// Expects the mode of something other than a regular file, which would come out as "a special
// file". No link is named, since open follows links and fstat then sees the target.
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return S_ISSOCK(mode) ? "a socket" : "a special file";
}

std::string ReadScript(const std::string& path)
{
    // Opened without waiting, so that a pipe with no writer or a device is
    // refused here instead of holding the run; a regular file then reads as usual.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0)
        throw JobError::FromErrno("The script '" + path + "' cannot be read");
    if (!S_ISREG(status.st_mode))
        throw JobError("The script '" + path + "' is " + KindOf(status.st_mode) +
                       ", not a regular file. Give the file the backup wizard wrote. Nothing was changed.");
    const int flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw JobError::FromErrno("The script '" + path + "' cannot be read");
    // Checked before ReadAll is given the size, so a huge file is refused unread. Exactly 64 MiB,
    // 67108864 bytes, still passes; one byte more does not.
    if (static_cast<std::uint64_t>(status.st_size) > kLargestScript)
        throw JobError("The script '" + path + "' is " + std::to_string(status.st_size) +
                       " bytes long, far more than the wizard writes. Give the file the backup wizard wrote.");
    return ReadAll(file.Get(), static_cast<size_t>(status.st_size), "The script '" + path + "'");
}

std::string Counted(size_t index, size_t total)
{
    return "[" + std::to_string(index + 1) + "/" + std::to_string(total) + "]";
}

// One run, for a single call of Go: the manifest and the pending file are not reset for another.
// What the constructor is given is kept by reference or pointer and must outlive the object.
class BackupRun {
public:
    BackupRun(const BackupRunOptions& options, BackupProgress& progress, const BackupCancel& cancel, BackupLog& log,
              RunRecorder* history)
        : m_options(options), m_progress(progress), m_cancel(cancel), m_log(log), m_history(history)
    {
    }

    BackupResult Go()
    {
        // Read once: the digest in the log and the history is of the same bytes that are parsed,
        // even if the file is rewritten during the run.
        const std::string bytes = ReadScript(m_options.script);
        const std::string digest = Sha256OfBytes(bytes);
        m_log.Line("script " + m_options.script + " sha256 " + digest);
        BackupDefinition definition;
        try {
            definition = ReadBackupScript(bytes);
        } catch (const BackupScriptError& refused) {
            throw JobError("The script '" + m_options.script + "' cannot be run: " + refused.what() +
                           ". Write it again with the backup wizard. Nothing was changed.");
        }
        if (m_history)
            m_history->Described(definition, digest);
        std::shared_ptr<LumInstance> instance;
        try {
            instance = LumInstance::Open(m_options.instanceFolder);
            m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), instance);
        } catch (const COleDispatchException& refused) {
            throw JobError(refused.m_strDescription.str());
        }
        m_log.Line("instance " + instance->Name() + " in " + instance->Folder());
        // Declared here so that the lock outlasts CopyAll, which puts the states back: another
        // run's recovery takes any marked state for a leftover, so it must not get the lock while
        // this run's states are set.
        std::optional<BackupLock> lock;
        if (!m_options.dryRun) {
            lock.emplace(instance->Folder());
            // A killed restore's files first: its states are put back only once its datafiles are whole.
            RecoverLeftRestore(*instance, m_log);
            BackupStates::RecoverLeftStates(*m_session, m_log);
        } else {
            // Refused as the run would be, but the lock is not kept: a dry run never holds up a real one.
            BackupLock{instance->Folder()};
            if (const std::string left = LeftRestore(instance->Folder()); !left.empty())
                m_log.Line("plan: " + left + "; the run does that first");
            for (const std::string& left : LeftStates(*instance))
                m_log.Line("plan: " + left + "; the run puts it back first");
        }
        const BackupPlan plan = PlanBackup(definition, *instance, m_options.verify, m_options.dryRun);
        for (const std::string& line : DescribePlan(plan))
            m_log.Line(line);
        m_progress.OnPlan(plan.files.size(), plan.totalBytes);
        if (m_history)
            m_history->Planned(plan.files.size(), plan.totalBytes);
        if (m_options.dryRun)
            return {BackupOutcome::Complete, "dry run: the script can be run; nothing was changed", "", ""};

        const std::unique_ptr<CopyProcedureRun> procedure = MakeProcedure(plan);
        // If this raises, no state of this run is set yet, and the outcome is still Refused.
        procedure->Begin();
        m_manifest = {instance->Name(), ProcedureName(plan), ManifestMode(definition), definition.tablespaces, {}};
        return CopyAll(plan, *procedure);
    }

private:
    std::unique_ptr<CopyProcedureRun> MakeProcedure(const BackupPlan& plan)
    {
        const CopyContext context{m_progress, m_cancel, m_log};
        std::string manifest = m_log.Path();
        // Cuts the last four characters, so the log's path must end in an extension of that
        // length: "run.log" becomes "run.manifest". A dry run returns from Go before it comes
        // here.
        manifest = manifest.substr(0, manifest.size() - 4) + ".manifest";
        switch (plan.definition.procedure) {
        case CopyProcedure::ToDirectory:
            return MakeDirectoryCopy(plan.definition.destination,
                                     SafeComponent(plan.definition.instance) + "-" + m_log.Stamp(), context);
        case CopyProcedure::ToTape:
            return MakeTapeCopy(plan.definition.destination, m_options.verify, manifest, context);
        case CopyProcedure::UsingCommand:
            break;
        }
        return MakeCommandCopy(plan.definition.commandWords, manifest, m_options.commandTimeoutSeconds, context);
    }

    // From here on the run has begun: a failure is a failed run, not a refusal.
    BackupResult CopyAll(const BackupPlan& plan, CopyProcedureRun& procedure)
    {
        const BackupDefinition& definition = plan.definition;
        BackupStates states(*m_session, m_log);
        try {
            if (plan.closesInstance)
                states.CloseInstance();
            // Runs on across the tablespaces, so plan.files must be grouped in the order of
            // definition.tablespaces. With files A, A, B and tablespaces A, B, the first round
            // takes 0 and 1 and stops at 2, where the second starts; a file out of that order
            // would not be reached.
            size_t index = 0;
            for (const std::string& tablespace : definition.tablespaces) {
                if (definition.databaseUp && definition.tablespacesOnline)
                    states.BeginBackup(tablespace);
                else if (definition.databaseUp)
                    states.TakeOffline(tablespace);
                for (; index < plan.files.size() && plan.files[index].tablespace == tablespace; ++index)
                    CopyOne(plan, procedure, index);
                // Its files are checked while the tablespace is still held.
                AcceptPending(plan);
                if (definition.databaseUp)
                    states.PutBackLast();
            }
            AcceptPending(plan);
            // A cancel that comes after the last file still ends the run as failed, because this
            // stands before Complete; later the flag is no longer looked at here.
            if (m_cancel.load())
                throw JobCancelled("The run was cancelled.");
            const std::string where = procedure.Complete(m_manifest);
            // Put back after Complete, so a state that is refused makes the run Failed though its
            // backup is whole. Only the first problem goes into the result; PutBackAll has logged
            // each of them.
            const std::vector<std::string> problems = states.PutBackAll();
            if (!problems.empty())
                return {BackupOutcome::Failed,
                        "failed: the backup in " + where + " is whole, but a state " + problems.front(), where,
                        m_log.Path()};
            // What was copied and verified, which a file that grew since the plan makes more than planned.
            std::uint64_t copied = 0;
            for (const ManifestEntry& entry : m_manifest.entries)
                copied += entry.size;
            return {BackupOutcome::Complete,
                    "complete: " + std::to_string(m_manifest.entries.size()) + " files, " + std::to_string(copied) +
                        " bytes, in " + where,
                    where, m_log.Path()};
        } catch (...) {
            const std::string failure = CurrentFailureText();
            m_log.Line("error: " + failure);
            try {
                // The file copied last may still be waiting to be accepted; doing it here gets it
                // into the partial manifest. If its check was what failed, the slot is already
                // empty and this does nothing.
                AcceptPending(plan);
            } catch (...) {
                m_log.Line("error: " + CurrentFailureText());
            }
            // The run has failed whatever keeping its verified files costs; the states go back all the same.
            std::string where;
            try {
                where = procedure.Abandon(m_manifest);
            } catch (...) {
                m_log.Line("error: " + CurrentFailureText());
            }
            const std::vector<std::string> problems = states.PutBackAll();
            std::string text = "failed: " + failure + " ";
            text += problems.empty() ? "Every state was put back." : "A state " + problems.front();
            text += " The " + std::to_string(m_manifest.entries.size()) + " files verified before are listed in " +
                    (where.empty() ? std::string("the log") : where) + "; no backup of this run is marked whole.";
            return {BackupOutcome::Failed, text, where, m_log.Path()};
        }
    }

    // Keeps at most one file pending. The next file is copied first and the previous one accepted
    // only then, so its check may go on during the copy. m_pending and m_pendingIndex may be
    // overwritten only after AcceptPending has used them.
    void CopyOne(const BackupPlan& plan, CopyProcedureRun& procedure, size_t index)
    {
        const PlannedFile& file = plan.files[index];
        m_progress.OnFileStart(index, file.tablespace, file.path);
        PendingFile copied = procedure.Copy(file);
        AcceptPending(plan);
        m_pending = std::move(copied);
        m_pendingIndex = index;
    }

    void AcceptPending(const BackupPlan& plan)
    {
        if (!m_pending.valid())
            return;
        // Moved out before get(), which raises when the check failed: the slot is then empty, and
        // the call from CopyAll's handler does not meet the same failure again.
        PendingFile pending = std::move(m_pending);
        const ManifestEntry entry = pending.get();
        m_manifest.entries.push_back(entry);
        m_log.Line(Counted(m_pendingIndex, plan.files.size()) + " " + entry.tablespace + " " + entry.source + " " +
                   std::to_string(entry.size) + " B sha256 " + entry.sha256 +
                   (entry.stored.empty() ? " exit " + std::to_string(entry.exitStatus) + ", source unchanged"
                                         : " verified as " + entry.stored));
        m_progress.OnFileDone(m_pendingIndex, entry.sha256, true);
    }

    const BackupRunOptions& m_options;
    BackupProgress& m_progress;
    const BackupCancel& m_cancel;
    BackupLog& m_log;
    RunRecorder* m_history; // none for a dry run
    std::unique_ptr<CoMazSes> m_session;
    Manifest m_manifest;
    PendingFile m_pending;
    size_t m_pendingIndex = 0;
};

} // namespace

BackupResult RunBackupScript(const BackupRunOptions& options, BackupProgress& progress, const BackupCancel& cancel)
{
    // Outside the try because the result is still logged, recorded and notified after a failure.
    // history comes after log, so it is destroyed first and the log it was given outlives it.
    std::unique_ptr<BackupLog> log;
    std::optional<RunRecorder> history;
    BackupResult result;
    try {
        const std::string folder =
            options.logFolder.empty() ? TovUtility::GetZunderHome().str() + "/sysman/log" : options.logFolder;
        log = options.dryRun ? std::make_unique<BackupLog>(progress)
                             : std::make_unique<BackupLog>(folder, fs::path(options.script).stem().string(), progress);
        if (!options.dryRun)
            history.emplace(options, *log);
        result = BackupRun(options, progress, cancel, *log, history ? &*history : nullptr).Go();
    } catch (...) {
        // CopyAll handles its own failures, so what arrives here came before the copying, or from
        // making the log or the history; log is null if making it failed.
        result = {BackupOutcome::Refused, "refused: " + CurrentFailureText(), "", log ? log->Path() : ""};
    }
    if (log) {
        std::string expiryProblem;
        if (history) {
            // Ended before the test restore and the expiry, which are given the record; the
            // finding of the restore is added afterwards.
            history->End(result);
            if (options.testRestore) {
                const TestRestoreFinding found = TestRestoreOfRun(options, history->Record(), result, *log, cancel);
                history->TestRestored(found.state, found.reason);
            }
            expiryProblem = ExpireAfterRun(options, result, *history, *log);
        }
        log->Line("result: " + result.text);
        if (!options.dryRun)
            NotifyIfNotComplete(options, result, history ? &history->Record() : nullptr, expiryProblem, *log);
        // A failed close takes Complete down to Failed; Refused and Failed keep their outcome and
        // only gain the text. The history is ended a second time so that its record carries the
        // changed result.
        if (!log->Close()) {
            result.text += " " + log->Problem();
            if (result.outcome == BackupOutcome::Complete)
                result.outcome = BackupOutcome::Failed;
            if (history)
                history->End(result);
        }
    } else {
        progress.OnLogLine("result: " + result.text);
        // No log could be made, so the notifier is the one who can tell.
        BackupLog told(progress);
        NotifyIfNotComplete(options, result, nullptr, "", told);
    }
    ReleaseReaderThreadData();
    progress.OnFinish(result);
    return result;
}
