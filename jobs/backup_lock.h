#pragma once
// One backup run at a time per instance: an exclusive lock on
// <instance>/backup.lock held for the whole run. The lock goes with the
// process, so a killed runner leaves it free for the next run (which then
// finds and puts back the states it left).

#include <string>

#include "jobs/joberror.h"

class BackupLock {
public:
    // Raises JobError when another run holds the lock or the file cannot be made.
    explicit BackupLock(const std::string& instanceFolder);

private:
    FileDescriptor m_file;
};
