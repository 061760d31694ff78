// The run-folder check. Every entry of the folder is looked at as it is,
// never through a link: each is opened relative to its folder's descriptor
// with O_NOFOLLOW, so a name swapped for a link while the check runs is not
// followed either. The top holds MANIFEST, SHA256SUMS and the tablespaces'
// folders the manifest stores files in; those hold the files; anything
// else is a disagreement.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "bdf/backupdefinition.h"
#include "jobs/backup_check.h"
#include "jobs/file_stream.h"
#include "jobs/hash_pool.h"
#include "jobs/joberror.h"
#include "jobs/sha256.h"
#include "jobs/stored_files.h"

namespace {

// A run's own files are small; this bounds what a planted one makes the check read into memory.
constexpr off_t kLargestOwnFile = 256 << 20;

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "something other than a file";
}

// The names in the folder open at fd, sorted so the report reads the same each time.
std::vector<std::string> NamesIn(int fd, const std::string& path)
{
    // closedir closes the descriptor it was given; the caller keeps its own.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* folder = copy < 0 ? nullptr : fdopendir(copy);
    if (!folder) {
        const int error = errno;
        if (copy >= 0)
            close(copy);
        throw JobError::FromErrno("The folder '" + path + "' cannot be listed", error);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(folder);
    if (error != 0)
        throw JobError::FromErrno("The folder '" + path + "' could not be listed to its end", error);
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatusOf(int folder, const std::string& name, const std::string& path)
{
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        throw JobError::FromErrno("'" + path + "' cannot be examined");
    return status;
}

class FolderCheck {
public:
    FolderCheck(BackupCheck& check, std::string folder) : m_check(check), m_folder(std::move(folder)) {}

    void Run()
    {
        m_root = FileDescriptor(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_root)
            return Say("'" + m_folder + "' cannot be opened as a folder: " + std::strerror(errno) +
                       ". Give the run folder of a backup.");
        struct stat partial {};
        if (m_folder.ends_with(".incomplete") || m_folder.ends_with(".incomplete/") ||
            fstatat(m_root.Get(), "MANIFEST.partial", &partial, AT_SYMLINK_NOFOLLOW) == 0)
            return Say("'" + m_folder +
                       "' is the folder of a run that did not finish; it is not a whole backup. "
                       "Its MANIFEST.partial lists the files that were verified.");
        const std::optional<std::string> manifest =
            ReadOwnFile("MANIFEST", "'" + m_folder +
                                        "' holds no MANIFEST, so it is not the folder of a finished "
                                        "backup run.");
        if (!manifest || !TakeManifest(m_check, *manifest, std::string(CopyProcedureName(CopyProcedure::ToDirectory))))
            return;
        if (const std::optional<std::string> sums =
                ReadOwnFile("SHA256SUMS", "SHA256SUMS is missing from " + m_check.where + "."))
            CompareSums(*sums);
        StoredFiles found;
        {
            // The files are hashed on the pool while the walk goes on; its
            // threads end before found does.
            HashPool pool;
            Walk(found, pool);
            pool.Wait();
        }
        CompareStored(m_check, found);
    }

private:
    void Say(const std::string& text) { m_check.disagreements.push_back(text); }

    std::string Quoted(const std::string& stored) const { return "'" + stored + "' in " + m_check.where; }

    // MANIFEST or SHA256SUMS: absent, a link or not a plain file is said.
    std::optional<std::string> ReadOwnFile(const std::string& name, const std::string& whenAbsent)
    {
        const FileDescriptor file(openat(m_root.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!file && errno == ENOENT)
            Say(whenAbsent);
        else if (!file && errno == ELOOP)
            Say(Quoted(name) + " is a link; a run writes it as a file, and it was not followed.");
        else if (!file || fstat(file.Get(), &status) != 0)
            Say(Quoted(name) + " cannot be read: " + std::strerror(errno) + ".");
        else if (!S_ISREG(status.st_mode))
            Say(Quoted(name) + " is " + KindOf(status.st_mode) + ", not a file.");
        else if (status.st_size > kLargestOwnFile)
            Say(Quoted(name) + " is " + std::to_string(status.st_size) + " bytes, far more than a run writes.");
        else {
            return ReadAll(file.Get(), static_cast<size_t>(status.st_size), Quoted(name));
        }
        return std::nullopt;
    }

    // SHA256SUMS is what the run wrote for its manifest, byte for byte; when
    // not, each line that differs is named.
    void CompareSums(const std::string& text)
    {
        const std::vector<ManifestEntry>& entries = m_check.manifest.entries;
        if (text == RenderSha256Sums(entries))
            return;
        const size_t before = m_check.disagreements.size();
        std::map<std::string, std::string> listed;
        int number = 0;
        for (const Sha256SumsLine& line : ReadSha256Sums(text)) {
            ++number;
            if (!line.readable)
                Say("Line " + std::to_string(number) + " of SHA256SUMS does not read as a SHA-256 and a name.");
            else if (!listed.emplace(line.name, line.sha256).second)
                Say("SHA256SUMS lists '" + line.name + "' twice.");
        }
        for (const ManifestEntry& entry : entries) {
            const auto it = listed.find(entry.stored);
            if (it == listed.end())
                Say("SHA256SUMS does not list '" + entry.stored + "', which the manifest does.");
            else if (it->second != entry.sha256)
                Say("SHA256SUMS gives '" + entry.stored + "' the SHA-256 " + it->second + ", the manifest " +
                    entry.sha256 + ".");
            if (it != listed.end())
                listed.erase(it);
        }
        for (const auto& [name, sha256] : listed)
            Say("SHA256SUMS lists '" + name + "', which the manifest does not.");
        if (m_check.disagreements.size() == before)
            Say("SHA256SUMS is not as a run writes it for its manifest: the same files and SHA-256s, but in another "
                "order or form.");
    }

    // Something at stored that a run never leaves: said, and not read.
    void Unexpected(int folder, const std::string& name, const std::string& stored, const struct stat& status,
                    StoredFiles& found)
    {
        if (S_ISLNK(status.st_mode)) {
            std::string target(4096, '\0');
            const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
            target.resize(length > 0 ? static_cast<size_t>(length) : 0);
            Say(Quoted(stored) + " is a link to '" + target + "'; a run stores no link, and it was not followed.");
        } else {
            Say(Quoted(stored) + " is " + KindOf(status.st_mode) + ", not a file a run stores.");
        }
        found[stored].named = true;
    }

    void Walk(StoredFiles& found, HashPool& pool)
    {
        std::set<std::string> folders; // the tablespaces' folders the manifest stores files in
        for (const ManifestEntry& entry : m_check.manifest.entries)
            folders.insert(entry.stored.substr(0, entry.stored.find('/')));
        for (const std::string& name : NamesIn(m_root.Get(), m_folder)) {
            if (name == "MANIFEST" || name == "SHA256SUMS")
                continue; // read on their own
            const struct stat status = StatusOf(m_root.Get(), name, m_folder + "/" + name);
            if (S_ISDIR(status.st_mode) && folders.count(name))
                WalkTablespaceFolder(name, found, pool);
            else if (S_ISDIR(status.st_mode))
                Say(Quoted(name) + " is a folder, but no tablespace of the manifest has its files there.");
            else if (S_ISREG(status.st_mode))
                found[name].size = static_cast<std::uint64_t>(status.st_size); // more than the manifest lists
            else
                Unexpected(m_root.Get(), name, name, status, found);
        }
    }

    void WalkTablespaceFolder(const std::string& tablespaceFolder, StoredFiles& found, HashPool& pool)
    {
        const std::string path = m_folder + "/" + tablespaceFolder;
        // Shared with the files' hashing, which may outlast this walk of the folder.
        const int opened =
            openat(m_root.Get(), tablespaceFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        const auto shared = std::make_shared<FileDescriptor>(opened);
        const FileDescriptor& folder = *shared;
        errno = error;
        if (!folder)
            throw JobError::FromErrno("The folder '" + path + "' cannot be opened");
        std::map<std::string, std::uint64_t> listed;
        for (const ManifestEntry& entry : m_check.manifest.entries)
            listed[entry.stored] = entry.size;
        for (const std::string& name : NamesIn(folder.Get(), path)) {
            const std::string stored = tablespaceFolder + "/" + name;
            const struct stat status = StatusOf(folder.Get(), name, path + "/" + name);
            if (!S_ISREG(status.st_mode)) {
                Unexpected(folder.Get(), name, stored, status, found);
                continue;
            }
            StoredFile& file = found[stored];
            file.size = static_cast<std::uint64_t>(status.st_size);
            const auto it = listed.find(stored);
            if (it != listed.end() && it->second == file.size)
                pool.Add([shared, name, whole = path + "/" + name, &file] {
                    file.sha256 = HashOf(shared->Get(), name, whole, file);
                });
        }
    }

    // The file as opened is the one examined: a swap for a link or a pipe since is refused, not followed.
    static std::string HashOf(int folder, const std::string& name, const std::string& path, StoredFile& file)
    {
        const FileDescriptor opened(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!opened || fstat(opened.Get(), &status) != 0)
            throw JobError::FromErrno("The stored file '" + path + "' cannot be read");
        if (!S_ISREG(status.st_mode))
            throw JobError("The stored file '" + path + "' was changed into " + KindOf(status.st_mode) +
                           " while it was checked.");
        file.size = static_cast<std::uint64_t>(status.st_size);
        return Sha256OfOpenFile(opened.Get(), path);
    }

    BackupCheck& m_check;
    std::string m_folder;
    FileDescriptor m_root;
};

} // namespace

BackupCheck CheckRunFolder(const std::string& folder)
{
    BackupCheck check;
    check.where = "the folder " + folder;
    try {
        FolderCheck(check, folder).Run();
    } catch (const JobError& failure) {
        check.disagreements.push_back(std::string(failure.what()) + " The folder could not be checked whole.");
    }
    return check;
}
