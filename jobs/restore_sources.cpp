/*
 * Checks a backup's manifest and then writes its files as temporaries beside the datafiles they
 * are to replace. A manifest comes first, from VerifiedRunFolder, VerifiedTape or
 * CommandRunManifest, which return it or throw a refusal. A source made for a folder or a fetch
 * command then stages one target per call: CreateTemporary makes the file, the source fills and
 * syncs it, and CheckCopy holds it against the manifest's size and digest. A Stage that throws
 * after making its temporary removes it again. Nothing here swaps a datafile, so refusals can say
 * that nothing was changed.
 */
#include "jobs/restore_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bdf/backupdefinition.h"
#include "jobs/file_stream.h"
#include "jobs/run_command.h"
#include "jobs/sha256.h"

namespace {

// Past this many, the rest are counted: the first ones show what happened to the backup.
constexpr size_t kDisagreementsShown = 40;
// A manifest is small; this bounds what a planted one makes the restore read.
constexpr off_t kLargestManifest = 256 << 20;

// The type and size are taken from the open descriptor, not the path, so the file that is tested
// is the file that is read, even if the name is replaced meanwhile.
std::string ReadManifestFile(const std::string& path)
{
    // Opened without waiting, so that a pipe or a device is refused rather than read.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0)
        throw BackupDisagrees(std::string("The manifest '") + path + "' cannot be read: " + std::strerror(errno) +
                              ". Give the manifest the run wrote beside its log. Nothing was changed.");
    // The type is tested before the size because st_size has a dependable meaning only for a plain
    // file. A manifest of exactly 268435456 bytes (256 << 20) still passes.
    if (!S_ISREG(status.st_mode) || status.st_size > kLargestManifest)
        throw BackupDisagrees("The manifest '" + path +
                              "' is no manifest a run writes. Give the manifest the run wrote beside its log. "
                              "Nothing was changed.");
    return ReadAll(file.Get(), static_cast<size_t>(status.st_size), "The manifest '" + path + "'");
}

// The word with %s and %d put in; each is replaced once, so that a name
// holding "%d" is not read again.
std::string FetchWordFor(const std::string& word, const std::string& stored, const std::string& temporary)
{
    std::string result;
    // One pass from left to right over the word, never over the inserted names. "--to=%d" with the
    // temporary "/d/a%s" gives "--to=/d/a%s". There is no escape: "%%s" becomes "%" followed by
    // the stored name. At the last character compare sees one character only, so a trailing "%" is
    // copied as it is.
    for (size_t i = 0; i < word.size(); ++i) {
        if (word.compare(i, 2, "%s") == 0) {
            result += stored;
            ++i;
        } else if (word.compare(i, 2, "%d") == 0) {
            result += temporary;
            ++i;
        } else {
            result += word[i];
        }
    }
    return result;
}

// Copies files out of a run folder. The folder stays open for the life of the source, so stored
// names are looked up in the same directory even if its path is later renamed or replaced.
class FolderSource : public RestoreSource {
public:
    explicit FolderSource(std::string folder) : m_folder(std::move(folder))
    {
        m_root = FileDescriptor(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_root)
            throw JobError::FromErrno("The run folder '" + m_folder + "' cannot be opened");
    }

    std::string From() const override { return "the folder " + m_folder; }

    void Stage(const RestoreTarget& target, CopyContext& context) override
    {
        // The stored name was checked to be "<tablespace folder>/<name>"; neither part is followed if it is a link.
        const std::string& stored = target.entry.stored;
        // For "users/users01.dbf" the slash is at 5, giving the folder "users" and the name
        // "users01.dbf". They are opened in two steps because O_NOFOLLOW refuses a link only in
        // the last part of a path.
        const size_t slash = stored.find('/');
        const std::string path = m_folder + "/" + stored;
        const FileDescriptor folder(
            openat(m_root.Get(), stored.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // When the folder did not open, the second openat is skipped, so errno still tells of the
        // first failure. O_NONBLOCK keeps a pipe put at the name from holding up the open; the
        // plain file test then refuses it.
        const FileDescriptor source(folder ? openat(folder.Get(), stored.substr(slash + 1).c_str(),
                                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                           : -1);
        struct stat status {};
        const bool opened = source && fstat(source.Get(), &status) == 0;
        if (!opened || !S_ISREG(status.st_mode))
            throw BackupDisagrees("The stored file '" + path + "' cannot be read as the file it was checked to be (" +
                                  (opened ? std::string("it is no longer a plain file") : std::strerror(errno)) +
                                  "). The backup changed since it was checked. Nothing was changed.");
        // Made outside the try: if the name is already taken this throws, and the handler below
        // must not remove a file this call did not create.
        FileDescriptor copy = CreateTemporary(target);
        try {
            const std::string writing = "The copy of '" + path + "' to '" + target.temporary + "' failed";
            EarlyWriteback writeback(copy.Get());
            // The digest and byte count come from the same pass that writes the copy, so the
            // source is read once.
            const StreamedFile streamed = StreamFile(
                source.Get(), path,
                [&](const char* data, size_t size) {
                    WriteAll(copy.Get(), data, size, writing);
                    writeback.Wrote(size);
                },
                context);
            // A write error may show only at the sync or the close, so both results are tested
            // before the copy is accepted.
            if (fsync(copy.Get()) != 0 || !copy.Close())
                throw JobError::FromErrno(writing + " when it was written to the disk");
            CheckCopy(target, streamed.sha256, streamed.bytes, "The copy of '" + path + "'");
        } catch (...) {
            // Any exception, a cancellation included, ends here; the bare throw passes it on with
            // its type unchanged.
            RemoveTemporary(target.temporary);
            throw;
        }
    }

private:
    std::string m_folder;
    FileDescriptor m_root;
};

// Fetches files by running the operator's command once for each target. The words must not be
// empty, since the messages take the first one; FetchCommandProblem reports an empty command.
class CommandSource : public RestoreSource {
public:
    CommandSource(std::vector<std::string> words, std::string manifestPath, int timeoutSeconds)
        : m_words(std::move(words)), m_manifestPath(std::move(manifestPath)), m_timeout(timeoutSeconds)
    {
    }

    std::string From() const override
    {
        return "the command " + m_words.front() + " with the manifest " + m_manifestPath;
    }

    void Stage(const RestoreTarget& target, CopyContext& context) override
    {
        // Files of a command run are known by their source name: CommandRunManifest refuses
        // entries that have a stored name or lack a source.
        const std::string& stored = target.entry.source;
        // The command fills a file the restore made, so that nothing planted at the name is taken.
        CreateTemporary(target).Reset();
        try {
            std::vector<std::string> argv;
            // Each configured word stays one argument, so a file name with spaces is not split
            // here.
            for (const std::string& word : m_words)
                argv.push_back(FetchWordFor(word, stored, target.temporary));
            const int status = RunCommandWords(argv, stored, m_timeout, context);
            // Cancellation is tested before the plain failure, so a command that ended badly after
            // a cancel is not reported as a failed fetch. With status 0 the file is still checked,
            // even if a cancel has come in.
            if (status != 0 && context.cancel.load())
                throw JobCancelled("The restore was cancelled while the command ran for '" + stored + "'.");
            if (status != 0)
                throw JobError("The fetch command " + m_words.front() + " failed for '" + stored +
                               "' with exit status " + std::to_string(status) + "; its output is in the log.");
            // Opened again by name, because the command may have replaced the file made above
            // instead of writing into it.
            const FileDescriptor fetched(
                open(target.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat status_ {};
            if (!fetched || fstat(fetched.Get(), &status_) != 0)
                throw JobError::FromErrno("The fetch command " + m_words.front() + " left no file at '" +
                                          target.temporary + "'");
            // A link or a second name would make the datafile another file's: only a file of its own is taken.
            if (!S_ISREG(status_.st_mode) || status_.st_nlink != 1)
                throw JobError("The fetch command " + m_words.front() + " left at '" + target.temporary +
                               "' something other than a file of its own (a link, or a file with another name). "
                               "Make it write the file's bytes into %d.");
            // The command's bytes do not pass through this process, so the finished file is read
            // back for its digest, and the progress hears of its whole size at once.
            std::uint64_t bytes = 0;
            const std::string sha256 = Sha256OfOpenFile(fetched.Get(), target.temporary, &bytes);
            context.progress.OnBytes(bytes);
            if (fsync(fetched.Get()) != 0)
                throw JobError::FromErrno("The file '" + target.temporary + "' could not be written to the disk");
            CheckCopy(target, sha256, bytes, "The file the fetch command wrote for '" + stored + "'");
        } catch (...) {
            RemoveTemporary(target.temporary);
            throw;
        }
    }

private:
    std::vector<std::string> m_words;
    std::string m_manifestPath;
    // In seconds, handed over with each file's command rather than counted over the whole restore.
    int m_timeout;
};

} // namespace

// A single disagreement is returned as it is, to read on within the caller's sentence; several
// become a counted list. With 43 found, the first 40 are listed, then "and 3 more."; with exactly
// 40 there is no closing line.
std::string Disagreements(const BackupCheck& check)
{
    const std::vector<std::string>& found = check.disagreements;
    if (found.size() == 1)
        return found.front();
    std::string text = std::to_string(found.size()) + " things disagree:";
    for (size_t i = 0; i < found.size() && i < kDisagreementsShown; ++i)
        text += "\n  " + found[i];
    if (found.size() > kDisagreementsShown)
        text += "\n  and " + std::to_string(found.size() - kDisagreementsShown) + " more.";
    return text;
}

Manifest VerifiedManifest(const BackupCheck& check)
{
    // This case must come first: the next test would catch it too, but would say that the backup
    // does not verify when only the manifest's own digest is lacking.
    if (check.FilesAgree() && !check.Whole())
        throw BackupDisagrees("The files in " + check.where +
                              " agree with its manifest, but the manifest was written by an older runner and "
                              "carries no digest of its own, so a change to the manifest itself could not be told. "
                              "A restore trusts only a manifest that carries its digest: take a new backup, or "
                              "check the files by hand and copy them back yourself. Nothing was changed.");
    if (!check.Whole())
        throw BackupDisagrees("The backup in " + check.where + " does not verify, so nothing is restored from it: " +
                              Disagreements(check) + " Nothing was changed.");
    return check.manifest;
}

// FolderSource takes the digest again while copying, so a file changed after this check is still
// found before it is accepted.
Manifest VerifiedRunFolder(const std::string& folder) { return VerifiedManifest(CheckRunFolder(folder)); }

Manifest VerifiedTape(const std::string& device) { return VerifiedManifest(CheckTapeStream(device)); }

// Only the manifest can be checked here, as the files are still to be fetched; their contents are
// checked one by one in CommandSource::Stage. Disagreements are gathered so that one refusal tells
// of them together.
Manifest CommandRunManifest(const std::string& path)
{
    if (path.ends_with(".partial"))
        throw BackupDisagrees("'" + path +
                              "' is the partial manifest of a run that failed: it lists the files verified before "
                              "the failure, and is no whole backup. Give the manifest of a run that completed. "
                              "Nothing was changed.");
    BackupCheck check;
    check.where = "the manifest " + path;
    try {
        check.manifest = ReadManifest(ReadManifestFile(path), check.disagreements);
        // Set only after ReadManifest has returned. The tests below rely on it, so that an unread
        // manifest is not also reported as having the wrong procedure or no files.
        check.manifestRead = true;
    } catch (const BackupDisagrees&) {
        // Already a complete refusal, so it goes on unchanged; another JobError becomes one entry
        // in the list.
        throw;
    } catch (const JobError& refused) {
        check.disagreements.push_back(refused.what());
    }
    const std::string procedure(CopyProcedureName(CopyProcedure::UsingCommand));
    if (check.manifestRead && check.manifest.procedure != procedure)
        check.disagreements.push_back("The manifest " + path + " is of a " + check.manifest.procedure +
                                      " run, not of " + procedure + "; restore that run from its folder or tape.");
    if (check.manifestRead && check.manifest.entries.empty())
        check.disagreements.push_back("The manifest lists no file; a backup holds at least one.");
    for (const ManifestEntry& entry : check.manifest.entries) {
        // An entry without a source would leave nothing to put in for %s, and a non-zero exit
        // status marks a copy that failed.
        if (!entry.stored.empty() || entry.exitStatus != 0 || entry.source.empty())
            check.disagreements.push_back("The manifest lists '" + entry.source +
                                          "' as no run through a command records a file it copied.");
    }
    if (!check.disagreements.empty())
        throw BackupDisagrees("The manifest " + path + " cannot be restored from: " + Disagreements(check) +
                              " Nothing was changed.");
    // Tested last, so a manifest with other disagreements is refused for those first.
    if (check.manifest.version < kManifestVersion)
        throw BackupDisagrees("The manifest " + path +
                              " was written by an older runner and carries no digest of its own, so a change to it "
                              "could not be told. A restore trusts only a manifest that carries its digest: take a "
                              "new backup. Nothing was changed.");
    return check.manifest;
}

std::unique_ptr<RestoreSource> MakeFolderSource(const std::string& folder)
{
    // The constructor opens the folder, so one that cannot be opened throws here and not at the
    // first Stage.
    return std::make_unique<FolderSource>(folder);
}

std::unique_ptr<RestoreSource> MakeCommandSource(const std::vector<std::string>& words, const std::string& manifestPath,
                                                 int timeoutSeconds)
{
    return std::make_unique<CommandSource>(words, manifestPath, timeoutSeconds);
}

// Returns an empty string when the command can be used, otherwise the sentence to show. The
// placeholders may stand inside longer words or share one, as FetchWordFor replaces them wherever
// they occur.
std::string FetchCommandProblem(const std::vector<std::string>& words)
{
    bool stored = false;
    bool temporary = false;
    for (const std::string& word : words) {
        stored = stored || word.find("%s") != std::string::npos;
        temporary = temporary || word.find("%d") != std::string::npos;
    }
    if (words.empty())
        return "The fetch command is empty.";
    // The words "scp", "host:%s", "/tmp/x" set only the first flag, so the message ends in "no
    // %d".
    if (!stored || !temporary)
        return "The fetch command must hold %s (the file's name in the manifest) and %d (the file to fill), so "
               "that it fetches each file into its place; it has " +
               std::string(stored      ? "no %d"
                           : temporary ? "no %s"
                                       : "neither") +
               ".";
    return {};
}

FileDescriptor CreateTemporary(const RestoreTarget& target)
{
    struct stat original {};
    // lstat looks at the name itself, so a link there does not lend its target's mode and owner; a
    // link, or a datafile that is gone, is handled like a new one.
    const bool replaces = target.existed && lstat(target.datafile.c_str(), &original) == 0 && S_ISREG(original.st_mode);
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    const mode_t mode = replaces ? original.st_mode & 07777 : 0640;
    // O_EXCL makes an existing name an error instead of overwriting it. Mode 0600 keeps the file
    // to its owner until the final mode is set below.
    FileDescriptor copy(open(target.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy)
        throw JobError::FromErrno("The copy '" + target.temporary + "' could not be created");
    // Set on the open file, past the umask; an owner only a privileged user may give.
    if (fchmod(copy.Get(), mode) != 0) {
        // Saved first, because unlink may overwrite errno before the message is built.
        const int error = errno;
        unlink(target.temporary.c_str());
        throw JobError::FromErrno("The copy '" + target.temporary + "' could not be given its permissions", error);
    }
    if (replaces && geteuid() == 0 && fchown(copy.Get(), original.st_uid, original.st_gid) != 0) {
        const int error = errno;
        unlink(target.temporary.c_str());
        throw JobError::FromErrno("The copy '" + target.temporary + "' could not be given its owner", error);
    }
    return copy;
}

// Size and digest must both match, and the digest is compared as text, so it must be spelled as in
// the manifest. The throw reaches the handler in Stage, which removes the temporary.
void CheckCopy(const RestoreTarget& target, const std::string& sha256, std::uint64_t size, const std::string& what)
{
    if (size == target.entry.size && sha256 == target.entry.sha256)
        return;
    throw BackupDisagrees(what + " for '" + target.datafile + "' is " + std::to_string(size) + " bytes with SHA-256 " +
                          sha256 + ", but the manifest lists " + std::to_string(target.entry.size) +
                          " bytes with SHA-256 " + target.entry.sha256 +
                          ". The backup is not as it was written. Nothing was changed.");
}
