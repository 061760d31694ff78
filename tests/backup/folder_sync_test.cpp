// The wizard's writer when the folder cannot be synced after the rename:
// the script is written, closed and in place, so the person is told it was
// written, and the failure goes to the trace rather than being lost. This
// program stands in for fsync (its definition is reached before the
// system's) and makes it fail for folders.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/backup_fixture.h"
#include "bdf/backupdefinition.h"
#include "support/system_fsync.h"
#include "toolkit/trace.h"

namespace {

bool g_folderSyncFails = false;

} // namespace

extern "C" int fsync(int fd)
{
    struct stat info {};
    if (g_folderSyncFails && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return SystemFsync(fd);
}

namespace {

TEST_F(BackupTest, AFolderThatCannotBeSyncedLeavesTheScriptWrittenAndSaysWhy)
{
    std::vector<std::string> toolkitTraces;
    const AfxTraceSink previous = AfxSetTraceSink([&](std::string_view text) { toolkitTraces.emplace_back(text); });
    WizardChoices choices = Choices({"USERS"});
    WalkToLastPage(choices);
    g_folderSyncFails = true;
    const bool closed = Finish();
    g_folderSyncFails = false;
    AfxSetTraceSink(previous);

    EXPECT_TRUE(closed);
    EXPECT_EQ(MessagesShown(), (std::vector<std::string>{Message(6000)}));
    EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(*choices.script)));
    ASSERT_EQ(toolkitTraces.size(), 1u);
    EXPECT_NE(toolkitTraces[0].find(*choices.script + " is written, but its folder was not synced"), std::string::npos)
        << toolkitTraces[0];
    EXPECT_NE(toolkitTraces[0].find(std::strerror(EIO)), std::string::npos) << toolkitTraces[0];
}

} // namespace
