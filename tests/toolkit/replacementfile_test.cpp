// The replacement of a file on real files, with the program's own fsync
// calls watched: this test program defines fsync, which the toolkit's calls
// reach first, and passes each call on to the system's.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/system_fsync.h"
#include "support/tempdir.h"
#include "toolkit/replacementfile.h"

namespace {

// One fsync call as seen by the function below: whether it was for a folder, and which inode it
// synced.
struct Synced {
    bool folder;
    ino_t inode;
    std::string targetHeld; // what the target held at that moment
};
std::vector<Synced> g_synced;
// While this is empty, calls are recorded without reading a file. A test that sets it must clear
// it again, as it is shared by the whole program.
std::string g_watchedTarget;
bool g_folderSyncFails = false;

} // namespace

// C linkage gives the function the plain name that calls to fsync are bound to. The record is made
// before the sync is passed on or refused, so it shows the state at the moment of the call.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        std::string held;
        // ReadFileBytes throws when it cannot open a file, so a target that does not exist yet is
        // left as an empty text.
        if (!g_watchedTarget.empty() && ::access(g_watchedTarget.c_str(), F_OK) == 0)
            held = ReadFileBytes(g_watchedTarget);
        g_synced.push_back({S_ISDIR(info.st_mode), info.st_ino, held});
        // Only folders fail here; the sync of the new file itself still succeeds, so Commit gets
        // as far as the folder.
        if (g_folderSyncFails && S_ISDIR(info.st_mode)) {
            errno = EIO;
            return -1;
        }
    }
    return SystemFsync(fd);
}

namespace {

TEST(ReplacementFile, SyncsTheFileThenItsFolderOnceTheNewVersionIsInPlace)
{
    const TempDir folder;
    const std::string target = (folder / "script.bdf").string();
    WriteFileBytes(target, "old\r\n");
    g_watchedTarget = target;
    // Calls from tests run earlier in the same process would otherwise be counted below.
    g_synced.clear();

    CReplacementFile file{CString(target)};
    ASSERT_TRUE(file.Open());
    file.Write("new\r\n", 5);
    file.Commit();
    g_watchedTarget.clear();

    struct stat info {};
    // The inode tells this folder from another one, which the S_ISDIR flag alone could not.
    ASSERT_EQ(::stat(folder.str().c_str(), &info), 0);
    ASSERT_EQ(g_synced.size(), 2u);
    EXPECT_FALSE(g_synced[0].folder) << "the new version first";
    EXPECT_EQ(g_synced[0].targetHeld, "old\r\n") << "while the old one is still in place";
    EXPECT_TRUE(g_synced[1].folder);
    EXPECT_EQ(g_synced[1].inode, info.st_ino) << "the folder of the file";
    EXPECT_EQ(g_synced[1].targetHeld, "new\r\n") << "after the rename";
}

TEST(ReplacementFile, WritesBytesByLengthAndDiscardsAnUnfinishedVersion)
{
    const TempDir folder;
    const std::string target = (folder / "data").string();
    {
        CReplacementFile file{CString(target)};
        ASSERT_TRUE(file.Open());
        // The four bytes are a, NUL, b and LF; taking the length from the text would stop after
        // the first.
        file.Write("a\0b\n", 4);
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(target), std::string("a\0b\n", 4)) << "no NUL ends it, no LF becomes CR LF";
    {
        CReplacementFile file{CString(target)};
        ASSERT_TRUE(file.Open());
        file.Write("half", 4);
    } // never committed
    EXPECT_EQ(ReadFileBytes(target), std::string("a\0b\n", 4));
    // One entry is left, the target itself, so the abandoned version left no working file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ReplacementFile, AFailedFolderSyncIsReportedWithTheFileInPlace)
{
    const TempDir folder;
    const std::string target = (folder / "script.bdf").string();
    CReplacementFile file{CString(target)};
    ASSERT_TRUE(file.Open());
    file.Write("new", 3);
    // Set only for the Commit and reset after the catch, because later tests share the flag.
    g_folderSyncFails = true;
    try {
        file.Commit();
        ADD_FAILURE() << "the failure was lost";
    } catch (CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EIO);
    }
    g_folderSyncFails = false;
    // The rename comes before the folder sync, so an exception from Commit does not mean that the
    // old version is still there.
    EXPECT_TRUE(file.IsInPlace());
    EXPECT_EQ(ReadFileBytes(target), "new");
}

// A chain of links is followed as far as the kernel follows one, and no further.
TEST(ReplacementFile, FollowsAsManyLinksAsTheKernelDoes)
{
    struct Case {
        int links;
        bool opens;
    };
    // Linux gives up with ELOOP after 40 links, so 40 must open and 41 must not.
    for (const Case c : {Case{.links = 40, .opens = true}, Case{.links = 41, .opens = false}}) {
        SCOPED_TRACE(c.links);
        const TempDir folder;
        // With 40 links, l0 points to l1 and so on up to l39, which points to l40. No l40 exists
        // yet; the Commit creates it at the end of the chain.
        for (int link = 0; link < c.links; ++link)
            std::filesystem::create_symlink("l" + std::to_string(link + 1), folder / ("l" + std::to_string(link)));
        CReplacementFile file{CString((folder / "l0").string())};
        CFileException error;
        EXPECT_EQ(file.Open(&error) != FALSE, c.opens);
        if (c.opens) {
            file.Write("x", 1);
            file.Commit();
            EXPECT_EQ(ReadFileBytes(folder / ("l" + std::to_string(c.links))), "x");
        } else {
            EXPECT_EQ(error.m_lOsError, ELOOP);
        }
    }
}

} // namespace
