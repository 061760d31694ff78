// A run whose last step fails: the run folder has its whole name, and the
// sync of the destination that makes the name last fails. This program
// stands in for fsync (its definition is reached before the system's) and
// fails it for the destination once a folder there has a whole name; it
// stands in for renameat2 too, to fail the rename back when told to.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "jobs/verify_backup.h"
#include "support/system_fsync.h"
#include "support/system_rename.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

std::atomic<ino_t> g_destination{0};
std::atomic<bool> g_failRenameBack{false};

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

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    const std::string name = to;
    if (g_failRenameBack && name.ends_with(".incomplete") && !std::string(from).ends_with(".incomplete")) {
        errno = EIO;
        return -1;
    }
    return SystemRenameat2(fromFolder, from, toFolder, to, flags);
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

TEST_F(JobTest, AWholeNamedFolderThatCannotBeRenamedBackIsMarkedPartialAndSaysSo)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    struct stat info {};
    ASSERT_EQ(::stat(dest.c_str(), &info), 0);
    g_destination = info.st_ino;
    g_failRenameBack = true;
    RecordingProgress progress;
    const BackupResult result = Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), progress);
    g_destination = 0;
    g_failRenameBack = false;

    EXPECT_EQ(result.outcome, BackupOutcome::Failed) << result.text;
    const std::vector<std::string> folders = RunFolders(dest);
    ASSERT_EQ(folders.size(), 1u);
    const fs::path folder = fs::path(dest) / folders.front();
    EXPECT_FALSE(folders.front().ends_with(".incomplete")) << "the rename back failed";
    EXPECT_TRUE(Contains(result.text, "could not be renamed back to '" + folder.string() + ".incomplete' either"))
        << result.text;
    EXPECT_TRUE(Contains(result.text, "its manifest is now MANIFEST.partial: it is not a backup")) << result.text;
    EXPECT_EQ(result.folder, folder.string());
    EXPECT_FALSE(fs::exists(folder / "MANIFEST"));
    EXPECT_TRUE(fs::exists(folder / "MANIFEST.partial"));
    EXPECT_FALSE(Contains(Joined(progress.lines), "the partial manifest could not be written"))
        << Joined(progress.lines);
    const VerifyReport verified = VerifyRunFolder(folder.string());
    EXPECT_FALSE(verified.ok);
    EXPECT_TRUE(Contains(verified.problem, "it is not a whole backup")) << verified.problem;
    EXPECT_EQ(States(), AllOnline());
}

} // namespace
