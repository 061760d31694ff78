// The toolkit's file layer that the script writer stands on: text mode,
// and errors that are reported rather than lost.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <sys/stat.h>

#include "support/tempdir.h"
#include "toolkit/file.h"

namespace {

// Both cases write to the same path, so each one proves that modeCreate empties the file: the 25
// bytes written first would leave a tail behind the 15 of the text case, and those 15 behind the
// 12 of the binary case.
TEST(StdioFile, TextModeWritesLineBreaksAsCrLfAndCreateEmptiesTheFile)
{
    TempDir dir;
    const std::string path = (dir / "text.txt").string();
    WriteFileBytes(path, "a longer earlier content\n");
    struct Case {
        unsigned type;
        const char* expected;
    };
    const Case cases[] = {{CFile::typeText, "one\r\ntwo\r\n\r\nend"}, {CFile::typeBinary, "one\ntwo\n\nend"}};
    for (const Case& c : cases) {
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | c.type));
        file.WriteString("one\ntwo\n");
        file.WriteString("\n");
        file.WriteString("end");
        // The file is read only after Close, since written text may still sit in the buffer until
        // then.
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadFileBytes(path), c.expected);
    }
}

TEST(StdioFile, CreateNewMakesAFileOfItsOwnAndFollowsNoLink)
{
    TempDir dir;
    const std::string elsewhere = (dir / "elsewhere").string();
    WriteFileBytes(elsewhere, "kept");
    const std::string planted = (dir / "planted").string();
    // The link points at a file that exists, so an open that followed it would reach "kept".
    // Creating a new file has to fail on the link itself.
    ASSERT_EQ(::symlink(elsewhere.c_str(), planted.c_str()), 0);

    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(planted.c_str(), CFile::modeCreateNew | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_lOsError, EEXIST);
    EXPECT_FALSE(file.Open(elsewhere.c_str(), CFile::modeCreateNew | CFile::modeWrite, &error));
    // Neither refused open may have emptied or changed the file, whether reached through the link
    // or by its own name.
    EXPECT_EQ(ReadFileBytes(elsewhere), "kept");

    const std::string fresh = (dir / "fresh").string();
    // The same object is used again after two failed opens, so a failed Open must leave it closed
    // and ready for another.
    ASSERT_TRUE(file.Open(fresh.c_str(), CFile::modeCreateNew | CFile::modeWrite | CFile::typeText));
    file.WriteString("new\n");
    file.Close();
    EXPECT_EQ(ReadFileBytes(fresh), "new\r\n");
}

TEST(StdioFile, FailuresAreReportedWithTheirCauseAndFile)
{
    TempDir dir;
    const std::string missing = (dir / "missing" / "x.txt").string();
    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_strFileName, missing.c_str());
    // The system refuses to open a folder for writing with EISDIR, which the layer has to report
    // as accessDenied.
    EXPECT_FALSE(file.Open(dir.str().c_str(), CFile::modeWrite, &error)) << "a folder is no file to write";
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    // Without an exception object to fill in, the return value alone tells of the failure.
    EXPECT_FALSE(file.Open("", CFile::modeRead));

    // A device that is always full takes the buffered text and refuses it when flushed.
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite | CFile::typeText));
    file.WriteString("lost\n");
    // A try block stands here instead of EXPECT_THROW because the fields of the exception are
    // examined. ADD_FAILURE is reached only if Close returns normally.
    try {
        file.Close();
        ADD_FAILURE() << "the write error was lost";
    } catch (CFileException& e) {
        EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CFileException)));
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_strFileName, "/dev/full");
        EXPECT_NE(e.GetErrorMessage().Find("/dev/full"), -1);
    }
    // Close threw, yet the file must count as closed, so a later write is refused instead of
    // reaching a dead handle.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_THROW(file.WriteString("closed"), CFileException);
}

TEST(File, StatusRenameAndRemoveByName)
{
    TempDir dir;
    const std::string a = (dir / "a.txt").string();
    const std::string b = (dir / "b.txt").string();
    WriteFileBytes(a, "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_EQ(status.m_szFullName, a.c_str());
    ASSERT_TRUE(CFile::GetStatus(dir.str().c_str(), status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
    EXPECT_FALSE(CFile::GetStatus(b.c_str(), status));
    ASSERT_TRUE(CFile::GetStatus("/dev/null", status));
    // Both bits are masked and compared with one, so this checks two things: the system bit is set
    // for a device and the directory bit is not.
    EXPECT_EQ(status.m_attribute & (CFile::system | CFile::directory), CFile::system);

    // The other fields still hold what was read from /dev/null. The mode is the only one set here
    // and the only one checked afterwards.
    status.m_mode = 0600;
    CFile::SetStatus(a.c_str(), status);
    struct stat info {};
    ASSERT_EQ(::stat(a.c_str(), &info), 0);
    // st_mode also carries the file type; the mask 07777 leaves the permission bits, here 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_EQ(ReadFileBytes(b), "12345");
    // The first rename moved the file away, so the second has no source and must throw. The second
    // Remove below fails for the same reason.
    EXPECT_THROW(CFile::Rename(a.c_str(), b.c_str()), CFileException);
    CFile::Remove(b.c_str());
    EXPECT_THROW(CFile::Remove(b.c_str()), CFileException);
}

} // namespace
