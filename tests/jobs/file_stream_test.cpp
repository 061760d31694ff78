// The runner's file steps where the file system is not an ordinary disk.

#include <gtest/gtest.h>

#include "jobs/file_stream.h"

// procfs, like some network and FUSE file systems, refuses to sync a
// folder with EINVAL: it has nothing to commit, so a run folder there is
// no reason to fail a backup that was copied whole.
TEST(FileStreamTest, AFolderTheFileSystemCannotSyncIsNoFailure)
{
    EXPECT_NO_THROW(SyncFolder("/proc"));
    EXPECT_THROW(SyncFolder("/no/such/folder"), JobError);
}
