// A generated demo instance: the shape asked for, real datafiles where the
// dictionary says they are, and refusals that leave nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace fs = std::filesystem;

namespace {

// Generates demo instances on disk and compares them with the shape that was asked for. The first
// test builds a big instance, reads it back through Open and visits all 3006 datafiles, 3 for each
// of 1002 tablespaces. The second gives shapes that must be refused and checks the message and the
// folder, and the last one ties the default shape to the small demo.
TEST(DemoGenerator, MakesTheShapeAskedForWithRealEmptyDatafiles)
{
    TempDir dir;
    const std::string folder = (dir / "big").string();
    const LumInstance::DemoShape shape{.tablespaces = 1002, .datafilesPerTablespace = 3, .groups = 4,
                                       .membersPerGroup = 3};
    const auto instance = LumInstance::CreateDemo(folder, "BIG", shape);

    EXPECT_EQ(GroupsText(*instance), "1:1024[redo01a.log,redo01b.log,redo01c.log] "
                                     "2:1024[redo02a.log,redo02b.log,redo02c.log] "
                                     "3:1024[redo03a.log,redo03b.log,redo03c.log] "
                                     "4:1024[redo04a.log,redo04b.log,redo04c.log] ");
    // Opened again from the folder, so the list comes from what was stored and not from the object
    // that made it.
    const std::vector<LumInstance::Tablespace> tablespaces = LumInstance::Open(folder)->Tablespaces();
    ASSERT_EQ(tablespaces.size(), 1002u);
    EXPECT_EQ(tablespaces[0].name, "SYSTEM");
    EXPECT_EQ(tablespaces[3].name, "INDX");
    // After the first four names the number is the position counted from 1, so index 4 is TS000005
    // and index 1001 is TS001002.
    EXPECT_EQ(tablespaces[4].name, "TS000005");
    EXPECT_EQ(tablespaces[1001].name, "TS001002");
    // The file name joins the tablespace number 001002 and the file number 03.
    EXPECT_EQ(tablespaces[1001].datafiles.back(), folder + "/datafiles/001/ts00100203.dbf");
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        ASSERT_EQ(tablespace.datafiles.size(), 3u) << tablespace.name;
        for (const std::string& file : tablespace.datafiles) {
            ASSERT_TRUE(fs::is_regular_file(file)) << file;
            ASSERT_EQ(fs::file_size(file), 0u) << file;
        }
    }
}

TEST(DemoGenerator, RefusesAShapeItCannotMakeAndLeavesNoDictionary)
{
    struct Case {
        LumInstance::DemoShape shape;
        const char* described;
    };
    // Fields not named keep their defaults. The last two cases are refused for their product:
    // 1000000 times 3 datafiles, and 2000 times 1000 members.
    const Case cases[] = {
        {.shape = {.groups = 1}, .described = "cannot have 1 redo log groups: give 2 to"},
        {.shape = {.membersPerGroup = 0}, .described = "cannot have 0 members per redo log group"},
        {.shape = {.tablespaces = 1000000, .datafilesPerTablespace = 3}, .described = "cannot have 3000000 datafiles"},
        {.shape = {.groups = 2000, .membersPerGroup = 1000}, .described = "cannot have 2000000 redo log members"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string described = DescriptionOf([&] { LumInstance::CreateDemo(dir.str(), "BIG", c.shape); });
        EXPECT_NE(described.find(c.described), std::string::npos) << described;
        // All cases share one folder, so a dictionary left by one would also be there for the
        // next.
        EXPECT_FALSE(LumInstance::Exists(dir.str()));
    }
}

// The default shape is the small demo, whatever the generator does for big ones.
TEST(DemoGenerator, TheDefaultShapeIsTheSmallDemo)
{
    EXPECT_TRUE(LumInstance::DemoShape{}.IsSmallDemo());
    EXPECT_TRUE(LumInstance::DemoShape{}.Problem().empty());
    // Setting the number of tablespaces to 4 is enough to make the shape differ from the default.
    EXPECT_FALSE(LumInstance::DemoShape{.tablespaces = 4}.IsSmallDemo());
}

} // namespace
