#include "jobs/restore_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "jobs/file_stream.h"
#include "jobs/joberror.h"
#include "jobs/sha256.h"

namespace {

bool StatusOf(const std::string& path, struct stat& status) { return lstat(path.c_str(), &status) == 0; }

void Unlink(const std::string& path, const std::string& what)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw JobError::FromErrno("The " + what + " '" + path + "' could not be removed");
}

// A datafile that was missing before the restore holds the backup's copy now.
bool IsTheCopy(const RestoreTarget& target, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) != target.entry.size)
        return false;
    try {
        return Sha256OfFile(target.datafile) == target.entry.sha256;
    } catch (const JobError&) {
        return false;
    }
}

} // namespace

std::string TemporaryNameOf(const std::string& datafile) { return datafile + ".sorv-restore"; }
std::string KeptNameOf(const std::string& datafile) { return datafile + ".sorv-before"; }

bool NameTaken(const std::string& path)
{
    struct stat status {};
    return StatusOf(path, status) || errno != ENOENT;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void SwapIn(const RestoreTarget& target)
{
    const std::string folder = FolderOf(target.datafile);
    if (target.existed) {
        // Kept under a second name rather than moved, so that the datafile's
        // name is never missing: at every moment it is the old file or the new.
        if (link(target.datafile.c_str(), target.kept.c_str()) != 0)
            throw JobError::FromErrno("The datafile '" + target.datafile + "' could not be kept as '" + target.kept +
                                      "' before its replacement");
        SyncFolder(folder);
    }
    if (rename(target.temporary.c_str(), target.datafile.c_str()) != 0)
        throw JobError::FromErrno("The restored copy '" + target.temporary + "' could not take the place of '" +
                                  target.datafile + "'");
    SyncFolder(folder);
}

void SwapBack(const RestoreTarget& target)
{
    const std::string folder = FolderOf(target.datafile);
    struct stat kept {};
    struct stat datafile {};
    if (target.existed && StatusOf(target.kept, kept)) {
        if (StatusOf(target.datafile, datafile) && datafile.st_ino == kept.st_ino && datafile.st_dev == kept.st_dev)
            // Cut short after the kept name was made and before the rename: both names are the old file.
            Unlink(target.kept, "kept datafile");
        else if (rename(target.kept.c_str(), target.datafile.c_str()) != 0)
            throw JobError::FromErrno("The datafile '" + target.datafile + "' could not be put back from '" +
                                      target.kept + "'");
    } else if (!target.existed && !NameTaken(target.temporary) && StatusOf(target.datafile, datafile) &&
               IsTheCopy(target, datafile)) {
        // Not there before, and its copy is no longer under the temporary
        // name: the datafile's name has the copy. Only the copy goes; a file
        // someone put there since stays.
        Unlink(target.datafile, "restored datafile");
    }
    Unlink(target.temporary, "restored copy");
    SyncFolder(folder);
}

void FinishSwap(const RestoreTarget& target)
{
    Unlink(target.kept, "kept datafile");
    Unlink(target.temporary, "restored copy");
    SyncFolder(FolderOf(target.datafile));
}

bool RemoveTemporary(const std::string& temporary) { return unlink(temporary.c_str()) == 0 || errno == ENOENT; }
