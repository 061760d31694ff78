/*
 * Restores a finished backup into a temporary folder and compares the copy with the run's
 * manifest. TestRestoreOfRun turns away runs that cannot be tried and makes exceptions a failed
 * finding; Tried creates the Scratch folder, runs RestoreFromBackup with its lines sent to the
 * run's log, then gets the manifest and has CompareDigests hash the copy. Scratch lives as long as
 * Tried's scope, so removal is attempted on success, failure and exception alike, and is logged
 * before the verdict line.
 */
#include "jobs/test_restore.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jobs/backup_log.h"
#include "jobs/backup_runner.h"
#include "jobs/manifest.h"
#include "jobs/restore_runner.h"
#include "jobs/restore_sources.h"
#include "jobs/sha256.h"
#include "toolkit/failure_text.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// The restore's lines go into the run's log; its plan and files are not the run's progress.
class IntoRunLog : public BackupProgress {
public:
    explicit IntoRunLog(BackupLog& log) : m_log(log) {}
    void OnLogLine(const std::string& line) override { m_log.Line("test-restore: " + line); }

private:
    BackupLog& m_log;
};

// An empty TMPDIR counts as unset. The fallback folder is made on demand, and the error number
// MakePrivateFolders returns goes into the message.
std::string ScratchParent()
{
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp)
        return tmp;
    const std::string folder = TovUtility::GetZunderHome().str() + "/sysman/tmp";
    if (const int error = TovUtility::MakePrivateFolders(folder))
        throw JobError("The folder '" + folder +
                       "' for the test restore's scratch copy cannot be made: " + std::strerror(error) + ".");
    return folder;
}

// A folder of its own, removed with everything in it when it goes.
class Scratch {
public:
    explicit Scratch(BackupLog& log) : m_log(log)
    {
        const std::string parent = ScratchParent();
        std::string name = parent + "/sorv-test-restore-XXXXXX";
        // mkdtemp writes the chosen letters over the six X's in name itself, so name is the real
        // path only after it succeeds.
        if (!mkdtemp(name.data()))
            throw JobError::FromErrno("The scratch folder for the test restore could not be made in '" + parent + "'");
        m_path = name;
    }
    // The error_code forms report trouble in error instead of raising it, as this may run while
    // another exception unwinds.
    ~Scratch()
    {
        std::error_code error;
        // What a failure left unreadable or unwritable is opened up first: it is ours alone.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        // A folder is opened up when the walk reaches it, before increment steps into it; the
        // other order would fail on an unreadable one.
        for (auto entry = fs::recursive_directory_iterator(m_path, error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->is_directory(error))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        error.clear();
        fs::remove_all(m_path, error);
        if (error)
            m_log.Line("test-restore: warning: the scratch folder " + m_path + " could not be removed (" +
                       error.message() + "); remove it by hand");
        else
            m_log.Line("test-restore: the scratch folder " + m_path + " was removed");
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& Path() const { return m_path; }

private:
    BackupLog& m_log;
    std::string m_path;
};

Manifest ManifestOfRun(const RunRecord& run, const std::string& where)
{
    if (run.procedure == "tape")
        return VerifiedTape(where);
    std::ifstream file(where + "/MANIFEST", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A failed open shows in file's state. An empty manifest sets the fail bit on text alone, so
    // it goes on to ParseManifest as empty text.
    if (!file)
        throw JobError("The manifest of " + where + " cannot be read.");
    return ParseManifest(text.str());
}

// Every stored file restored with its size and SHA-256, and nothing else; the problem, or empty.
std::string CompareDigests(const Manifest& manifest, const std::string& folder, std::uint64_t& bytes)
{
    std::size_t found = 0;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
        found += entry->is_regular_file(error) ? 1 : 0;
    // An error ends the walk early and would leave the count short, so it is looked at before the
    // count is used.
    if (error)
        return "the scratch copy in " + folder + " cannot be read: " + error.message();
    for (const ManifestEntry& entry : manifest.entries) {
        const std::string path = folder + "/" + entry.stored;
        std::uint64_t size = 0;
        std::string digest;
        // A listed file that was not restored fails to open here, so the problem names it instead
        // of giving just a wrong count.
        try {
            digest = Sha256OfFile(path, &size);
        } catch (const std::exception& unreadable) {
            return unreadable.what();
        }
        if (digest != entry.sha256 || size != entry.size)
            return "the restored copy of " + entry.stored + " has " + std::to_string(size) + " bytes with SHA-256 " +
                   digest + ", not the manifest's " + std::to_string(entry.size) + " bytes with " + entry.sha256;
        bytes += size;
    }
    // The listed files have matched by now, so a higher count means files the manifest does not
    // list: 4 found for 3 entries gives "holds 4 files where the manifest lists 3".
    if (found != manifest.entries.size())
        return "the scratch copy holds " + std::to_string(found) + " files where the manifest lists " +
               std::to_string(manifest.entries.size());
    return "";
}

TestRestoreFinding Tried(const BackupRunOptions& options, const RunRecord& run, const BackupResult& result,
                         BackupLog& log, const BackupCancel& cancel)
{
    // Declared first so that it is destroyed last, after the restore and the comparison are done
    // with the folder.
    const Scratch scratch(log);
    RestoreOptions restore;
    restore.instanceFolder = options.instanceFolder;
    restore.logFolder = options.logFolder;
    (run.procedure == "tape" ? restore.tape : restore.runFolder) = result.folder;
    // One level below the scratch folder and not there yet; CompareDigests counts the files in it,
    // so nothing but the restore may write there.
    restore.toFolder = scratch.Path() + "/restored";
    restore.commandTimeoutSeconds = options.commandTimeoutSeconds;
    restore.trigger = options.trigger;
    restore.recorded = false;
    log.Line("test-restore: restoring " + result.folder + " into " + restore.toFolder);
    IntoRunLog into(log);
    const BackupResult restored = RestoreFromBackup(restore, into, cancel);
    if (restored.outcome != BackupOutcome::Complete)
        return {TestRestore::Failed, "the restore into a scratch folder " +
                                         std::string(restored.outcome == BackupOutcome::Refused ? "was " : "") +
                                         restored.text + (restored.log.empty() ? "" : " (log " + restored.log + ")")};
    const Manifest manifest = ManifestOfRun(run, result.folder);
    std::uint64_t bytes = 0;
    if (const std::string problem = CompareDigests(manifest, restore.toFolder, bytes); !problem.empty())
        return {TestRestore::Failed, "restored into a scratch folder, but " + problem};
    return {TestRestore::Restored, "restored into a scratch folder: " + std::to_string(manifest.entries.size()) +
                                       " files, " + std::to_string(bytes) +
                                       " bytes, each with the size and SHA-256 of the manifest"};
}

} // namespace

TestRestoreFinding TestRestoreOfRun(const BackupRunOptions& options, const RunRecord& run, const BackupResult& result,
                                    BackupLog& log, const BackupCancel& cancel)
{
    TestRestoreFinding finding;
    if (result.outcome != BackupOutcome::Complete)
        finding = {TestRestore::NotTried, "the run did not end complete, so there is no backup to restore"};
    else if (run.procedure == "command")
        finding = {TestRestore::NotTried, "a run through a command is not fetched back: there is no fetch command "
                                          "to restore its files with"};
    else {
        try {
            finding = Tried(options, run, result, log, cancel);
        } catch (...) {
            // Takes an exception of whatever type. Unwinding has already left Tried, so a scratch
            // folder that was made has had its removal logged by now.
            finding = {TestRestore::Failed, CurrentFailureText()};
        }
    }
    // A restored finding's reason already opens with "restored", so the state's name is left out:
    // "test-restore: restored into a scratch folder: 3 files, ...". The other states put their
    // name and a colon before the reason.
    log.Line(std::string("test-restore: ") +
             (finding.state == TestRestore::Restored ? "" : TestRestoreName(finding.state)) +
             (finding.state == TestRestore::Restored ? "" : ": ") + finding.reason);
    return finding;
}
