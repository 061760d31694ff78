/*
 * Restores datafiles from a run folder, a tape or a command's backup, into the instance or into a
 * folder apart. RestoreFromBackup makes the log and the history record, runs one RestoreRun and
 * turns a raised error into a refused result. Into the instance, the steps are lock, recovery of a
 * killed run, plan, confirmation, journal, checked copies, swap, and removal of the replaced
 * files; the journal on disk follows them so that a later command can take over. A tape is copied
 * before it is planned, as its manifest comes last. Into a folder there is neither lock nor
 * journal, only lists of what was made.
 */
#include "jobs/restore_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "jobs/backup_lock.h"
#include "jobs/backup_log.h"
#include "jobs/backup_plan.h"
#include "jobs/backup_states.h"
#include "jobs/file_stream.h"
#include "jobs/restore_journal.h"
#include "jobs/restore_plan.h"
#include "jobs/restore_recorder.h"
#include "jobs/restore_sources.h"
#include "lumsql/comazses.h"
#include "toolkit/exceptions.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// The index counts from 0 and the text from 1: Counted(0, 12) gives "[1/12]".
std::string Counted(size_t index, size_t total)
{
    return "[" + std::to_string(index + 1) + "/" + std::to_string(total) + "]";
}

// What the result says of the backup: where it is, its mode and when it was taken.
std::string Backup(const RestorePlan& plan)
{
    // The latest time among the entries, compared as text, so it relies on times written in a form
    // that sorts by date. With no entries it stays empty and the result leaves out "taken".
    std::string taken;
    for (const ManifestEntry& entry : plan.manifest.entries)
        taken = std::max(taken, entry.time);
    return plan.from + ", a " + plan.manifest.mode + " backup" + (taken.empty() ? "" : " taken " + taken);
}

std::string Restored(const RestorePlan& plan)
{
    return std::to_string(plan.targets.size()) + " files, " + std::to_string(plan.totalBytes) +
           " bytes of the tablespaces " + Listed(plan.tablespaces) + " from " + Backup(plan);
}

// One restore, run once through Go. How it ends depends on how an error leaves it: an exception
// out of Go is reported as refused, while a failure after work has begun is returned as a Failed
// result that says what was undone. A backup that disagrees with its manifest is mostly raised
// again after the copies are removed, so it counts as refused.
class RestoreRun {
public:
    RestoreRun(const RestoreOptions& options, BackupProgress& progress, const BackupCancel& cancel, BackupLog& log,
               RestoreRecorder* history)
        : m_options(options), m_progress(progress), m_cancel(cancel), m_log(log),
          m_history(history), m_context{m_progress, m_cancel, m_log}
    {
    }

    BackupResult Go()
    {
        // Comes before the instance is opened, so options that name no backup, or two, are refused
        // without a session.
        CheckOptions();
        try {
            m_instance = LumInstance::Open(m_options.instanceFolder);
            m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), m_instance);
        } catch (const COleDispatchException& refused) {
            throw JobError(refused.m_strDescription.str());
        }
        m_log.Line("instance " + m_instance->Name() + " in " + m_instance->Folder());
        m_choice.tablespaces = m_options.tablespaces;
        m_choice.toFolder = m_options.toFolder;
        // A real restore puts such states back before it plans; a dry run may not, so its plan has
        // to reckon as if they were back, or it would judge a situation the restore won't meet.
        m_choice.leftStatesPutBack = m_options.dryRun;
        // For a tape, m_manifest and m_source stay unset here. IntoInstance and IntoFolder fill in
        // the manifest once the stream has been read, and no source is needed because
        // StageFromTape writes the copies.
        if (!m_options.tape.empty())
            m_from = "the tape " + m_options.tape;
        else
            ReadBackup();
        return m_options.toFolder.empty() ? IntoInstance() : IntoFolder();
    }

private:
    void CheckOptions() const
    {
        // Adds up three truth values: a run folder together with a tape gives 2 and no source at
        // all gives 0, and both are refused.
        const int sources = !m_options.runFolder.empty() + !m_options.tape.empty() + !m_options.manifest.empty();
        if (sources != 1)
            throw JobError("Give one backup to restore from: its run folder, --tape DEVICE, or --manifest FILE with "
                           "--fetch-command COMMAND. Nothing was changed.");
        // Either both are given or neither. With --manifest alone this compares false with true,
        // and the second message asks for the command; with --fetch-command alone the first asks
        // for the manifest.
        if (m_options.manifest.empty() != m_options.fetchCommand.empty())
            throw JobError(m_options.manifest.empty()
                               ? "--fetch-command restores the files of a run through a command: give that run's "
                                 "manifest with --manifest FILE. Nothing was changed."
                               : "The files of a run through a command are fetched by a command: give it with "
                                 "--fetch-command COMMAND (%s the file's name in the manifest, %d the file to fill). "
                                 "Nothing was changed.");
        if (!m_options.manifest.empty()) {
            if (const std::string problem = FetchCommandProblem(m_options.fetchCommand); !problem.empty())
                throw JobError(problem + " Nothing was changed.");
        }
    }

    // A run folder is checked whole now, a command's manifest on its own.
    void ReadBackup()
    {
        if (!m_options.runFolder.empty()) {
            m_manifest = VerifiedRunFolder(m_options.runFolder);
            m_source = MakeFolderSource(m_options.runFolder);
            m_log.Line("backup " + m_source->From() + " verifies: " + std::to_string(m_manifest.entries.size()) +
                       " files agree with its manifest, which agrees with its digest");
        } else {
            m_manifest = CommandRunManifest(m_options.manifest);
            m_source = MakeCommandSource(m_options.fetchCommand, m_options.manifest, m_options.commandTimeoutSeconds);
            m_log.Line("backup " + m_source->From() + ": the manifest lists " +
                       std::to_string(m_manifest.entries.size()) +
                       " files and agrees with its digest; each file is checked as it is fetched");
        }
        m_from = m_source->From();
        // Done before IntoInstance takes the lock and recovers what a killed run left, so a backup
        // of another instance is refused before anything is written.
        CheckBackupOfInstance(m_manifest, m_from, *m_instance);
    }

    BackupResult IntoInstance()
    {
        const std::string& folder = m_instance->Folder();
        // Declared at the level of the function so that a real restore holds it until its result
        // is made, through planning, copying, swapping and putting states back. It stays empty for
        // a dry run.
        std::optional<BackupLock> lock;
        if (!m_options.dryRun) {
            lock.emplace(folder);
            // Files are recovered before states, as in Swap, so that no tablespace comes online
            // while its files are half swapped. Both come before the plan, which looks at files
            // and states as they are then, and before this run writes its own journal in the same
            // folder.
            RecoverLeftRestore(*m_instance, m_log);
            BackupStates::RecoverLeftStates(*m_session, m_log);
        } else {
            // Refused as the restore would be, but the lock is not kept: a dry run never holds up a real one.
            BackupLock{folder};
            if (const std::string left = LeftRestore(folder); !left.empty())
                m_log.Line("plan: " + left + "; the restore does that first");
            // The copies and kept files of a killed restore still lie beside the datafiles in a
            // dry run. Without their names the plan would refuse over files that the real restore
            // has cleared by the time it plans.
            if (const std::optional<RestoreJournal> left = ReadRestoreJournal(folder)) {
                for (const RestoreTarget& target : left->targets)
                    m_choice.journalled.insert({target.temporary, target.kept});
            }
            for (const std::string& left : LeftStates(*m_instance))
                m_log.Line("plan: " + left + "; the restore puts it back first");
        }
        // Only a real restore from tape takes the other path, where copies are written before
        // there is a plan. A dry run reads the tape just to check it and then plans like the other
        // sources.
        if (!m_options.tape.empty() && !m_options.dryRun)
            return FromTape();
        if (!m_options.tape.empty())
            m_manifest = VerifiedTape(m_options.tape);
        const RestorePlan plan = PlanRestore(m_manifest, m_from, *m_instance, m_choice);
        Show(plan);
        m_progress.OnPlan(plan.targets.size(), plan.totalBytes);
        if (m_options.dryRun)
            return DryRun();
        // Asked before the journal and the first copy, so a no leaves nothing to clean up.
        // FromTape can't ask this early.
        if (!Confirmed(plan))
            return NotConfirmed();
        m_journal = {.process = getpid(),
                     .from = m_from,
                     .phase = RestoreJournal::Phase::Staging,
                     .targets = plan.targets,
                     .swapped = {}};
        // Begin and StageAll give an empty optional when the restore may go on, and otherwise the
        // result to return.
        if (std::optional<BackupResult> failed = Begin())
            return *failed;
        if (std::optional<BackupResult> failed = StageAll(plan))
            return *failed;
        return Swap(plan);
    }

    // The tape is read once: each member the dictionary has a datafile for is
    // written beside it, and only once the whole stream agrees with its
    // manifest is the plan made and a file swapped.
    BackupResult FromTape()
    {
        // byMember keeps pointers into this vector, and the reader hands them on, so it must
        // neither grow nor go away while the tape is read.
        std::vector<TapeCandidate> candidates = TapeCandidates(*m_instance, m_choice);
        std::map<std::string, const TapeCandidate*> byMember;
        std::uint64_t estimate = 0;
        // The journal names the copies of all the usable candidates, since which of them the plan
        // will choose is not known until the tape's end. It is narrowed to the plan's targets
        // later.
        m_journal = {
            .process = getpid(), .from = m_from, .phase = RestoreJournal::Phase::Staging, .targets = {}, .swapped = {}};
        for (const TapeCandidate& candidate : candidates) {
            // A refused candidate is passed over rather than raised: the tape may not hold it.
            // CheckStagedFromTape raises the refusal if the plan turns out to need that file.
            if (!candidate.refusal.empty())
                continue;
            byMember[candidate.target.entry.stored] = &candidate;
            m_journal.targets.push_back(candidate.target);
            // The size of the present datafile stands in for the copy's, for the progress only.
            // Two files of 10 MB and one that is missing give 20 MB; the plan's own total replaces
            // it later.
            struct stat status {};
            if (lstat(candidate.target.datafile.c_str(), &status) == 0)
                estimate += static_cast<std::uint64_t>(status.st_size);
        }
        m_progress.OnPlan(m_journal.targets.size(), estimate);
        if (std::optional<BackupResult> failed = Begin())
            return *failed;
        m_log.Line("reading " + m_from + " once: each member is written beside its datafile and checked at the end");
        TapeStaging staging;
        try {
            staging = StageFromTape(
                m_options.tape,
                [&](const std::string& member) -> const RestoreTarget* {
                    // Null tells the reader that the member has no place here, as for a tablespace
                    // that was not chosen or a candidate that was refused.
                    const auto found = byMember.find(member);
                    return found == byMember.end() ? nullptr : &found->second->target;
                },
                m_context);
        } catch (const std::exception& failure) {
            return StagingFailed(failure.what());
        }
        RestorePlan plan;
        // Whatever fails in this block is a refusal, so the copies go and the exception is passed
        // on. The journal still lists all the candidates here, which lets RemoveStaged reach
        // copies the plan would not have named.
        try {
            m_manifest = VerifiedManifest(staging.check);
            RestoreChoice staged = m_choice;
            // The copies already take up room and names beside the datafiles; the plan would
            // otherwise hold them against the restore.
            staged.staged = true;
            plan = PlanRestore(m_manifest, m_from, *m_instance, staged);
            for (const RestoreTarget& target : plan.targets)
                CheckStagedFromTape(target, candidates, staging);
        } catch (...) {
            RemoveStaged();
            throw;
        }
        // Members of tablespaces the plan leaves out were only a way to check the stream.
        for (const RestoreTarget& target : m_journal.targets) {
            const bool planned = std::any_of(plan.targets.begin(), plan.targets.end(), [&](const RestoreTarget& kept) {
                return kept.datafile == target.datafile;
            });
            if (!planned)
                RemoveTemporary(target.temporary);
        }
        // Narrowed only after the copies left out are dealt with. Until the write below, the
        // journal on disk still names them, so a kill during their removal leaves them known to
        // the next command.
        m_journal.targets = plan.targets;
        try {
            WriteRestoreJournal(m_instance->Folder(), m_journal);
            Show(plan);
            m_progress.OnPlan(plan.targets.size(), plan.totalBytes);
            // What the tape holds is known only now, so the question comes after the copying, and
            // a no has copies and a journal to remove.
            if (!Confirmed(plan)) {
                RemoveStaged();
                return NotConfirmed();
            }
        } catch (const JobError& failure) {
            return StagingFailed(failure.what());
        } catch (...) {
            RemoveStaged();
            throw;
        }
        return Swap(plan);
    }

    // Each planned file came from its member, under the name a run gives it, and is the manifest's.
    void CheckStagedFromTape(const RestoreTarget& target, const std::vector<TapeCandidate>& candidates,
                             const TapeStaging& staging) const
    {
        // Looks for the candidate under which this datafile was read. The plan may also hold a
        // datafile that has none, which ends in the second error below.
        const auto candidate = std::find_if(candidates.begin(), candidates.end(), [&](const TapeCandidate& c) {
            return c.target.datafile == target.datafile;
        });
        // Tested before the lookup of the copy: a refused candidate was not read, and would
        // otherwise be reported as stored under a wrong name instead of with its real reason.
        if (candidate != candidates.end() && !candidate->refusal.empty())
            throw JobError(candidate->refusal + " Nothing was changed.");
        const auto staged =
            candidate == candidates.end() ? staging.staged.end() : staging.staged.find(candidate->target.entry.stored);
        // A copy that was found is not enough. If the candidate expects the stored name "a" and
        // the manifest gives this datafile the name "b", the copy beside it holds the bytes of
        // another member.
        if (staged == staging.staged.end() || candidate->target.entry.stored != target.entry.stored)
            throw BackupDisagrees("The tape stores '" + target.datafile + "' of the tablespace " + target.tablespace +
                                  " as '" + target.entry.stored +
                                  "', which is not the name a run gives it here, so "
                                  "it was not read into its place. Restore it into a folder with --to. Nothing was "
                                  "changed.");
        CheckCopy(target, staged->second.sha256, staged->second.size, "The copy read from " + m_from);
    }

    BackupResult IntoFolder()
    {
        CheckOutsideTheBackup(m_options.toFolder);
        // Set at once for a run folder, a command or a dry run. A real restore from tape leaves it
        // empty until TapeIntoFolder has read the stream, and the test further down tells the two
        // apart.
        std::optional<RestorePlan> plan;
        if (m_options.tape.empty() || m_options.dryRun) {
            if (!m_options.tape.empty())
                m_manifest = VerifiedTape(m_options.tape);
            plan = PlanRestore(m_manifest, m_from, *m_instance, m_choice);
            Show(*plan);
            m_progress.OnPlan(plan->targets.size(), plan->totalBytes);
            if (m_options.dryRun)
                return DryRun();
        }
        bool makes = false;
        // Asked with staged false because nothing is written yet, so the folder must be new or
        // empty. From a tape, this is the first check of it.
        const std::string folder = TestRestoreFolder(*m_instance, m_options.toFolder, false, makes);
        try {
            if (makes) {
                if (mkdir(folder.c_str(), 0750) != 0)
                    throw JobError::FromErrno("The folder '" + folder + "' could not be made");
                // Listed first, so the removal in reverse order takes it last, after the
                // subfolders inside it.
                m_madeFolders.push_back(folder);
                // The entry of a new folder is kept in its parent, so it is the parent that has to
                // reach the disk.
                SyncFolder(FolderOf(folder));
            }
            if (!plan)
                plan = TapeIntoFolder(folder);
            else
                StageIntoFolder(*plan);
            Place(*plan, folder);
        } catch (const BackupDisagrees&) {
            RemoveFromFolder();
            throw;
        } catch (const std::exception& failure) {
            m_log.Line(std::string("error: ") + failure.what());
            RemoveFromFolder();
            return {BackupOutcome::Failed,
                    std::string("failed: ") + failure.what() + " What the restore wrote into " + folder +
                        " was removed; the instance was not touched.",
                    "", m_log.Path()};
        }
        return {BackupOutcome::Complete,
                "complete: " + Restored(*plan) + ", restored into " + folder + "; the instance was not touched",
                SourcePath(), m_log.Path()};
    }

    // Relies on CheckOptions having found exactly one source: when neither of the first two is
    // set, it is the manifest. The reference points into the caller's options.
    const std::string& SourcePath() const
    {
        return !m_options.runFolder.empty() ? m_options.runFolder
               : !m_options.tape.empty()    ? m_options.tape
                                            : m_options.manifest;
    }

    // A test restore into the run folder it reads would make that folder no whole backup any more.
    void CheckOutsideTheBackup(const std::string& folder) const
    {
        if (m_options.runFolder.empty())
            return;
        std::error_code error;
        // The slash added to both paths makes the comparison stop at whole names: "/b/run10/" does
        // not begin with "/b/run1/", while the run folder itself and "/b/run1/x/" do. The paths
        // are resolved first, so a symbolic link into the run folder is found as well, and the
        // target need not exist yet.
        const std::string backup = fs::weakly_canonical(m_options.runFolder, error).string() + "/";
        if ((fs::weakly_canonical(folder, error).string() + "/").starts_with(backup))
            throw JobError("The folder '" + folder + "' lies inside the run folder " + m_options.runFolder +
                           ", which would then hold more than its backup. Choose a folder outside it. Nothing was "
                           "changed.");
    }

    RestorePlan TapeIntoFolder(const std::string& folder)
    {
        // A deque, because the reader is given pointers to its elements while more are added at
        // the end; a vector would move them as it grows.
        std::deque<RestoreTarget> members;
        m_log.Line("reading " + m_from + " once: each member is written into " + folder + " and checked at the end");
        // What the stream holds is known only at its end: its size stands in for the bytes to come.
        struct stat tape {};
        // Only a regular file has a size that tells how much there is to read; for a tape device
        // the total is given as 0.
        m_progress.OnPlan(0, stat(m_options.tape.c_str(), &tape) == 0 && S_ISREG(tape.st_mode)
                                 ? static_cast<std::uint64_t>(tape.st_size)
                                 : 0);
        TapeStaging staging = StageFromTape(
            m_options.tape,
            [&](const std::string&) -> const RestoreTarget* {
                RestoreTarget& target = members.emplace_back();
                target.existed = false;
                // The real names are in the manifest at the end of the stream, so members get
                // numbers. The element was added already, so the first is ".sorv-restore-1".
                target.datafile = folder + "/.sorv-restore-" + std::to_string(members.size());
                target.temporary = target.datafile;
                // Listed before the reader gets it, so that a copy broken off halfway is removed
                // too.
                m_folderFiles.push_back(target.temporary);
                return &target;
            },
            m_context);
        m_manifest = VerifiedManifest(staging.check);
        RestoreChoice staged = m_choice;
        // The folder is no longer empty, and without this the plan would refuse it for the copies
        // just written.
        staged.staged = true;
        RestorePlan plan = PlanRestore(m_manifest, m_from, *m_instance, staged);
        for (RestoreTarget& target : plan.targets) {
            const auto found = staging.staged.find(target.entry.stored);
            if (found == staging.staged.end())
                throw BackupDisagrees("'" + target.entry.stored + "' was not read from " + m_from +
                                      ". Nothing was changed.");
            // The plan chose a temporary name of its own, but the bytes lie under the number given
            // while reading. Place renames from this name.
            target.temporary = found->second.temporary;
            CheckCopy(target, found->second.sha256, found->second.size, "The copy read from " + m_from);
        }
        Show(plan);
        return plan;
    }

    void StageIntoFolder(const RestorePlan& plan)
    {
        for (size_t i = 0; i < plan.targets.size(); ++i) {
            const RestoreTarget& target = plan.targets[i];
            // Listed before the copy is begun, so a failure inside StageOne still has it removed.
            m_folderFiles.push_back(target.temporary);
            StageOne(plan, i);
        }
    }

    // Each copy, checked, takes its name in the folder; none had one before all were checked.
    void Place(const RestorePlan& plan, const std::string& folder)
    {
        for (const RestoreTarget& target : plan.targets) {
            const std::string subfolder = FolderOf(target.datafile);
            // Datafiles that share a subfolder need it made once: three files in one give a single
            // mkdir. Finding the folder in the list also means this restore made it and may remove
            // it.
            if (std::find(m_madeFolders.begin(), m_madeFolders.end(), subfolder) == m_madeFolders.end()) {
                if (mkdir(subfolder.c_str(), 0750) != 0)
                    throw JobError::FromErrno("The folder '" + subfolder + "' could not be made");
                m_madeFolders.push_back(subfolder);
            }
            RenameNoReplace(target.temporary, target.datafile);
            // Added once the file has this name, so that a failure with a later file takes this
            // one away as well.
            m_folderFiles.push_back(target.datafile);
            m_log.Line("restored " + target.datafile + " " + std::to_string(target.entry.size) + " B sha256 " +
                       target.entry.sha256);
        }
        // The renames are changes to the folders, so these are synced before the restore is called
        // complete.
        for (const std::string& made : m_madeFolders)
            SyncFolder(made);
        SyncFolder(folder);
        // From here the files are kept. They leave the list only after the last sync, since until
        // then a failure has to remove them.
        for (const RestoreTarget& target : plan.targets)
            m_folderFiles.erase(std::remove(m_folderFiles.begin(), m_folderFiles.end(), target.datafile),
                                m_folderFiles.end());
        // What is left are the members the plan did not choose.
        RemoveFromFolder(false);
    }

    // Removes what the test restore wrote; with all, the folders it made too.
    void RemoveFromFolder(bool all = true)
    {
        // Called from handlers, so a file that can't be removed is logged and the rest are still
        // tried.
        for (const std::string& file : m_folderFiles) {
            if (!RemoveTemporary(file))
                m_log.Line("the file '" + file + "' could not be removed; remove it by hand");
        }
        m_folderFiles.clear();
        if (!all)
            return;
        // Backwards, because rmdir takes only an empty folder and the subfolders were made after
        // the folder that holds them.
        for (auto made = m_madeFolders.rbegin(); made != m_madeFolders.rend(); ++made) {
            if (rmdir(made->c_str()) != 0)
                m_log.Line("the folder '" + *made + "' could not be removed; remove it by hand");
        }
        m_madeFolders.clear();
    }

    void Show(const RestorePlan& plan)
    {
        for (const std::string& line : DescribeRestorePlan(plan))
            m_log.Line(line);
        if (m_history)
            m_history->Planned(plan);
    }

    BackupResult DryRun()
    {
        return {BackupOutcome::Complete, "dry run: the backup can be restored as planned; nothing was changed", "", ""};
    }

    bool Confirmed(const RestorePlan& plan)
    {
        // Without a callback nobody is asked and the restore goes ahead.
        if (!m_options.confirm)
            return true;
        // For two files of USERS and a backup whose entries carry no time: "Replace the 2
        // datafiles of USERS with the copies from the folder F, a UP/ONLINE backup?"
        std::string question = "Replace the " + std::to_string(plan.targets.size()) + " datafiles of " +
                               Listed(plan.tablespaces) + " with the copies from " + Backup(plan) + "?";
        if (plan.closesInstance)
            question += " The instance is closed while they are swapped.";
        else if (!plan.takenOffline.empty())
            question += " " + Listed(plan.takenOffline) + (plan.takenOffline.size() == 1 ? " is" : " are") +
                        " offline while they are swapped.";
        const bool yes = m_options.confirm(question);
        m_log.Line(yes ? "answered yes: the datafiles are replaced" : "answered no");
        return yes;
    }

    BackupResult NotConfirmed()
    {
        return {BackupOutcome::Refused, "refused: the restore was not confirmed; nothing was changed", "",
                m_log.Path()};
    }

    void StageOne(const RestorePlan& plan, size_t index)
    {
        const RestoreTarget& target = plan.targets[index];
        m_progress.OnFileStart(index, target.tablespace, target.datafile);
        // Raises if the copy can't be made or does not agree with the manifest, so the lines after
        // it are reached only for a verified copy.
        m_source->Stage(target, m_context);
        m_log.Line(Counted(index, plan.targets.size()) + " " + target.tablespace + " " + target.datafile + " " +
                   std::to_string(target.entry.size) + " B sha256 " + target.entry.sha256 + " verified as " +
                   target.temporary);
        m_progress.OnFileDone(index, target.entry.sha256, true);
    }

    // The journal is on the disk before the first copy is made, so that a
    // killed restore leaves no copy it does not name.
    std::optional<BackupResult> Begin()
    {
        try {
            WriteRestoreJournal(m_instance->Folder(), m_journal);
        } catch (const JobError& failure) {
            return StagingFailed(failure.what());
        }
        return std::nullopt;
    }

    // Every copy written and checked beside its datafile; nothing is changed
    // yet. A failure gives the failed result, a disagreement is raised.
    std::optional<BackupResult> StageAll(const RestorePlan& plan)
    {
        try {
            for (size_t i = 0; i < plan.targets.size(); ++i)
                StageOne(plan, i);
            // Looked at once more after the last copy, so that a request that came too late for
            // the copying still stops the restore before any state changes.
            if (m_cancel.load())
                throw JobCancelled("The restore was cancelled.");
        } catch (const BackupDisagrees&) {
            RemoveStaged();
            throw;
        } catch (const std::exception& failure) {
            return StagingFailed(failure.what());
        }
        return std::nullopt;
    }

    // Removes every copy the journal names and then the journal; a copy that
    // cannot be removed keeps the journal, for the next command to remove.
    bool RemoveStaged()
    {
        // One copy that can't be removed does not end the loop, so as little as possible is left
        // for the next command.
        bool removed = true;
        for (const RestoreTarget& target : m_journal.targets) {
            if (!RemoveTemporary(target.temporary)) {
                m_log.Line("the copy '" + target.temporary + "' could not be removed");
                removed = false;
            }
        }
        try {
            if (removed)
                RemoveRestoreJournal(m_instance->Folder());
        } catch (const JobError& failure) {
            m_log.Line(std::string("error: ") + failure.what());
            removed = false;
        }
        return removed;
    }

    BackupResult StagingFailed(const std::string& what)
    {
        m_log.Line("error: " + what);
        // Cleaned up before the text is made, since the text says whether the copies are gone.
        const bool removed = RemoveStaged();
        return {BackupOutcome::Failed,
                "failed: " + what + " No datafile was replaced and no state changed" +
                    (removed ? "; the copies written were removed."
                             : "; a copy could not be removed, and the next restore or backup run of this instance "
                               "removes it."),
                "", m_log.Path()};
    }

    BackupResult Swap(const RestorePlan& plan)
    {
        // Made outside the try, because the handler and the successful end both need it to put
        // back what was changed.
        BackupStates states(*m_session, m_log);
        try {
            if (plan.closesInstance)
                states.CloseInstance();
            for (const std::string& tablespace : plan.takenOffline)
                states.TakeOffline(tablespace);
            if (m_cancel.load())
                throw JobCancelled("The restore was cancelled.");
            // On the disk before the first datafile is touched. A journal still in the staging
            // phase therefore means that no datafile was replaced and only copies have to go.
            SetPhase(RestoreJournal::Phase::Swapping);
            for (const std::string& tablespace : plan.tablespaces)
                SwapTablespace(plan, tablespace);
            // Inside the try on purpose: if this write fails, the datafiles are still swapped
            // back. Once it is written, Finish removes the replaced files and there is no way
            // back.
            SetPhase(RestoreJournal::Phase::Finishing);
        } catch (const std::exception& failure) {
            m_log.Line(std::string("error: ") + failure.what());
            // Files before states: the datafiles have to be the old ones again before a tablespace
            // goes online or the instance opens.
            const std::string back = SwapAllBack(plan);
            const std::vector<std::string> problems = states.PutBackAll();
            std::string text = std::string("failed: ") + failure.what() + " " + back;
            text += problems.empty() ? " Every state was put back." : " A state " + problems.front();
            return {BackupOutcome::Failed, text, "", m_log.Path()};
        }
        const std::string left = Finish(plan);
        const std::vector<std::string> problems = states.PutBackAll();
        // The new datafiles stay in place. It is still reported as failed because a tablespace or
        // the instance may not be usable as before; only the first problem is quoted.
        if (!problems.empty())
            return {BackupOutcome::Failed,
                    "failed: the restore of " + Restored(plan) + " is complete, but a state " + problems.front(),
                    SourcePath(), m_log.Path()};
        return {BackupOutcome::Complete,
                "complete: restored " + Restored(plan) +
                    "; every tablespace is in the state it had before the restore" + left,
                SourcePath(), m_log.Path()};
    }

    void SetPhase(RestoreJournal::Phase phase)
    {
        m_journal.phase = phase;
        WriteRestoreJournal(m_instance->Folder(), m_journal);
    }

    void SwapTablespace(const RestorePlan& plan, const std::string& tablespace)
    {
        // Looked at between tablespaces, not between the files of one. Cancelling here raises, and
        // Swap then puts back what was already swapped.
        if (m_cancel.load())
            throw JobCancelled("The restore was cancelled.");
        for (const RestoreTarget& target : plan.targets) {
            if (target.tablespace != tablespace)
                continue;
            SwapIn(target);
            m_log.Line("swapped: " + target.datafile + " is the backup's copy now" +
                       (target.existed ? "; the file it replaced is kept as " + target.kept + " until the end"
                                       : "; it was missing before"));
        }
        // Added only when all files of the tablespace are in, so after a kill halfway the journal
        // does not count it as swapped although some of its files may be.
        m_journal.swapped.insert(tablespace);
        WriteRestoreJournal(m_instance->Folder(), m_journal);
        m_log.Line("swapped: every file of the tablespace " + tablespace + " is in");
    }

    // Every datafile as it was before, last swapped first; the journal goes
    // once all are, and otherwise stays for the next command.
    std::string SwapAllBack(const RestorePlan& plan)
    {
        // If the phase can't be written, this is logged and the files are put back all the same,
        // as that matters more than the record of it.
        try {
            SetPhase(RestoreJournal::Phase::RollingBack);
        } catch (const JobError& failure) {
            m_log.Line(std::string("error: ") + failure.what());
        }
        std::string problem;
        // Goes through all the plan's targets, also those the failure kept from being swapped, so
        // SwapBack is called for datafiles that may still be the old ones.
        for (auto target = plan.targets.rbegin(); target != plan.targets.rend(); ++target) {
            try {
                SwapBack(*target);
            } catch (const JobError& failure) {
                m_log.Line(std::string("error: ") + failure.what());
                // The first failure is kept for the result; later ones are only logged, and the
                // remaining files are still tried.
                if (problem.empty())
                    problem = failure.what();
            }
        }
        if (problem.empty()) {
            try {
                // Failing to remove the journal does not change the answer, because the datafiles
                // are back by then.
                RemoveRestoreJournal(m_instance->Folder());
            } catch (const JobError& failure) {
                m_log.Line(std::string("error: ") + failure.what());
            }
            m_log.Line("every datafile is as it was before the restore");
            return "Every datafile is as it was before the restore.";
        }
        return "Not every datafile could be put back yet (" + problem + "); the restore journal " +
               RestoreJournalPath(m_instance->Folder()) +
               " keeps what is left, and the next restore or backup run of this instance puts it back.";
    }

    // The replaced files go; what cannot go now is left to the next command, from the journal.
    std::string Finish(const RestorePlan& plan)
    {
        // Either stays empty, and the result gets nothing added, or makes a text that begins with
        // a full stop because it is joined to the end of the result's sentence.
        std::string problem;
        for (const RestoreTarget& target : plan.targets) {
            try {
                FinishSwap(target);
            } catch (const JobError& failure) {
                m_log.Line(std::string("error: ") + failure.what());
                if (problem.empty())
                    problem = failure.what();
            }
        }
        try {
            // The journal stays while a replaced file is left, since it is what tells the next
            // command which file to remove.
            if (problem.empty())
                RemoveRestoreJournal(m_instance->Folder());
        } catch (const JobError& failure) {
            m_log.Line(std::string("error: ") + failure.what());
            problem = failure.what();
        }
        if (problem.empty()) {
            m_log.Line("finished: the replaced files were removed");
            return "";
        }
        return ". A replaced file could not be removed yet (" + problem +
               "); the next restore or backup run of this instance removes it";
    }

    const RestoreOptions& m_options;
    BackupProgress& m_progress;
    const BackupCancel& m_cancel;
    BackupLog& m_log;
    RestoreRecorder* m_history; // none for a dry run or a backup run's test restore
    // Built from the three members above, so it has to be declared after them: members are
    // initialised in the order of their declaration.
    CopyContext m_context;
    std::shared_ptr<LumInstance> m_instance;
    std::unique_ptr<CoMazSes> m_session;
    RestoreChoice m_choice;
    std::string m_from;
    Manifest m_manifest;
    std::unique_ptr<RestoreSource> m_source;
    RestoreJournal m_journal;
    std::vector<std::string> m_folderFiles; // a test restore's files, removed if it fails
    std::vector<std::string> m_madeFolders; // and the folders it made
};

} // namespace

// Reports a refusal or a failure in the result instead of raising it, and calls OnFinish once,
// after the text of the result is complete.
BackupResult RestoreFromBackup(const RestoreOptions& options, BackupProgress& progress, const BackupCancel& cancel)
{
    // Both live outside the try because they are needed after a failure. The recorder keeps a
    // reference to the log, so it is declared second and destroyed first.
    std::unique_ptr<BackupLog> log;
    std::optional<RestoreRecorder> history;
    BackupResult result;
    try {
        // The inner try turns the library's CException into a JobError, so that the outer handler
        // reports both kinds in the same way.
        try {
            const std::string folder =
                options.logFolder.empty() ? TovUtility::GetZunderHome().str() + "/sysman/log" : options.logFolder;
            log = options.dryRun ? std::make_unique<BackupLog>(progress)
                                 : std::make_unique<BackupLog>(folder, "restore", progress);
            if (!options.dryRun && options.recorded)
                history.emplace(options, *log);
            result = RestoreRun(options, progress, cancel, *log, history ? &*history : nullptr).Go();
        } catch (const CException& refused) {
            throw JobError(refused.GetErrorMessage().str());
        }
    } catch (const std::exception& refused) {
        // The log is null when making it was itself what failed, and the result then has no log
        // path.
        result = {BackupOutcome::Refused, std::string("refused: ") + refused.what(), "", log ? log->Path() : ""};
    }
    if (log) {
        if (history)
            history->End(result);
        log->Line("result: " + result.text);
        // Said, but no reason to call a restore failed: that would say its datafiles are the old ones.
        if (!log->Close())
            result.text += " " + log->Problem();
    } else {
        // With no log to pass it on, the line goes straight to the progress.
        progress.OnLogLine("result: " + result.text);
    }
    progress.OnFinish(result);
    return result;
}
