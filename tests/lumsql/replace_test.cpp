// Replacing an instance that cannot be replaced leaves it as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/childprocess.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

namespace fs = std::filesystem;

// Sets up an instance named OLD and offers one check that it survived a failed replacement.
class ReplaceInstance : public ::testing::Test {
protected:
    ReplaceInstance()
    {
        const auto created = LumInstance::CreateDemo(home.string(), "OLD");
        // The extra member tells the old instance from a new demo, whose groups would otherwise
        // read the same.
        created->Execute("ADD LOG MEMBERS 'kept.log' TO LOG GROUP 1");
        before = GroupsText(*created);
    }

    // The old instance is still there, whole, and no working folder is left.
    void ExpectOldInstance()
    {
        const auto opened = LumInstance::Open(home.string());
        EXPECT_EQ(opened->Name(), "OLD");
        EXPECT_EQ(GroupsText(*opened), before);
        // Looks at the top level of the folder only; an entry starting with a dot counts as a
        // working folder left behind.
        for (const auto& entry : fs::directory_iterator(home))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        // The datafiles must be the old ones too, not just the dictionary.
        EXPECT_NE(ReadFileBytes(home / "datafiles" / "users01.dbf").find("instance: OLD"), std::string::npos);
    }

    TempDir dir;
    fs::path home = dir / "old";
    std::string before;
};

TEST_F(ReplaceInstance, AFileInTheWayOfTheNewInstanceStopsTheSwapAndPutsTheOldOneBack)
{
    // A datafile the old dictionary no longer lists belongs to someone else.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home / "dictionary.db").c_str(), &db), SQLITE_OK);
    // Removes only the row, so indx03.dbf stays on disk without an owner in the dictionary. The
    // leading % is needed because the column holds a full path.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM datafile WHERE file_name LIKE '%indx03.dbf'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    before = GroupsText(*LumInstance::Open(home.string()));
    // Kept for the comparison at the end, since the file must come through unchanged.
    const std::string theirs = ReadFileBytes(home / "datafiles" / "indx03.dbf");

    // The new demo needs a datafile of the same name, which is what stops the swap.
    const std::string refusal = DescriptionOf([&] { LumInstance::ReplaceWithDemo(home.string(), "NEW"); });
    EXPECT_NE(refusal.find("could not be replaced"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("indx03.dbf"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("left as it was"), std::string::npos) << refusal;
    ExpectOldInstance();
    EXPECT_EQ(ReadFileBytes(home / "datafiles" / "indx03.dbf"), theirs);
}

TEST_F(ReplaceInstance, AFolderClosedToWritingKeepsItsInstance)
{
    // Run without root's rights, because root could write to the folder in spite of its mode.
    const std::string result = RunWithoutRoot({dir.path()}, [&] {
        if (::chmod(home.c_str(), 0555) != 0)
            return std::string("cannot close the folder");
        // The mode 0555 still allows reading and entering the folder. It is set back to 0755
        // before the refusal is judged, so every way out leaves a folder that can be written to
        // and removed.
        const std::string refusal = DescriptionOf([&] { LumInstance::ReplaceWithDemo(home.string(), "NEW"); });
        ::chmod(home.c_str(), 0755);
        if (refusal.find("left as it was") == std::string::npos)
            return "refused with: " + refusal;
        return std::string();
    });
    EXPECT_EQ(result, "");
    ExpectOldInstance();
}

TEST_F(ReplaceInstance, ABadNameForTheNewInstanceLeavesTheOldOne)
{
    // The name must be refused before anything of the old instance is lost.
    EXPECT_NE(DescriptionOf([&] { LumInstance::ReplaceWithDemo(home.string(), ""); }).find("needs a name"),
              std::string::npos);
    ExpectOldInstance();
}

} // namespace
