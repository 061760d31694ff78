// A run whose last step fails: the run folder has its whole name, and the
// sync of the destination that makes the name last fails. This program
// stands in for fsync (its definition is reached before the system's) and
// fails it for the destination once a folder there has a whole name.

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "support/system_fsync.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

std::atomic<ino_t> g_destination{0};

// A folder directly in the open folder whose name is not an unfinished run's.
bool HoldsAWholeRun(int fd)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd/" + std::to_string(fd), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error) && !name.ends_with(".incomplete"))
            return true;
    }
    return false;
}

} // namespace

extern "C" int fsync(int fd)
{
    struct stat info {};
    if (g_destination != 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_ino == g_destination &&
        HoldsAWholeRun(fd)) {
        errno = EIO;
        return -1;
    }
    return SystemFsync(fd);
}

namespace {

TEST_F(JobTest, AFolderThatCannotBeSyncedAfterTheLastRenameLeavesNoRunMarkedWhole)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    struct stat info {};
    ASSERT_EQ(::stat(dest.c_str(), &info), 0);
    g_destination = info.st_ino;
    RecordingProgress progress;
    const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), progress);
    g_destination = 0;

    EXPECT_EQ(result.outcome, BackupOutcome::Failed) << result.text;
    EXPECT_NE(result.text.find("could not be synced to the disk"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("no backup of this run is marked whole"), std::string::npos) << result.text;
    const std::vector<std::string> folders = RunFolders(dest);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders.front().ends_with(".incomplete")) << folders.front();
    EXPECT_EQ(result.folder, dest + "/" + folders.front());
    EXPECT_TRUE(fs::exists(fs::path(result.folder) / "MANIFEST.partial"));
    EXPECT_EQ(States(), AllOnline());
}

} // namespace
