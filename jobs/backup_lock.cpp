/*
 * Takes an exclusive flock on a file in the instance folder, creating the file when it is missing.
 * The lock lasts as long as the descriptor in m_file stays open.
 */
#include "jobs/backup_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

BackupLock::BackupLock(const std::string& instanceFolder)
{
    const std::string path = instanceFolder + "/backup.lock";
    // Close-on-exec: a command the runner starts must not keep the lock alive after the runner.
    m_file = FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (!m_file)
        throw JobError::FromErrno("The lock file '" + path + "' cannot be opened");
    // An interrupted call is tried again; a lock held elsewhere raises at once, without waiting.
    while (flock(m_file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            throw BackupLockHeld("Another backup of this instance is running (it holds '" + path +
                                 "'). Wait until it has finished, then run this one again. Nothing was changed.");
        throw JobError::FromErrno("The lock file '" + path + "' cannot be locked");
    }
}
