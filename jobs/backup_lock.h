#pragma once
// One backup run at a time per instance: an exclusive lock on
// <instance>/backup.lock held for the whole run. The lock goes with the
// process, so a killed runner leaves it free for the next run (which then
// finds and puts back the states it left).

#include <string>

#include "jobs/joberror.h"

// Raised when another run holds the lock: a run that is alive now.
class BackupLockHeld : public JobError {
public:
    using JobError::JobError;
};

class BackupLock {
public:
    // Raises BackupLockHeld when another run holds the lock, JobError when
    // the file cannot be made or locked.
    explicit BackupLock(const std::string& instanceFolder);

private:
    FileDescriptor m_file;
};
