// init-demo --fresh replaces an instance and nothing else: a folder that is
// not an instance is refused, and the files beside an instance stay.

#include <filesystem>
#include <set>

#include "console/console_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so these tests are
// listed and filtered under a name of their own.
class InitDemoTest : public ConsoleTest {};

// Everything below folder, as "path" lines in sorted order.
std::string Tree(const fs::path& folder)
{
    // A directory iterator promises no order, so the names pass through a set before they are
    // joined. Only then can two listings of the same folder be compared as strings.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

TEST_F(InitDemoTest, FreshRefusesAFolderThatIsNotAnInstance)
{
    const fs::path other = folder / "other";
    fs::create_directories(other / "precious");
    // The file has the name of a dictionary but not its content, so a check that looked at the
    // name alone would let the folder be replaced.
    WriteFileBytes(other / "dictionary.db", "junk that only looks like a dictionary by its name");
    WriteFileBytes(other / "precious" / "notes.txt", "keep me");
    const std::string before = Tree(other);

    // Run without the fixture's Console, which would put the fixture's own instance after
    // --instance.
    const ProgramRun run = RunProgram({SORVCON, "--instance", other.string(), "init-demo", "--fresh"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("was not replaced"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Created"), std::string::npos) << run.output;
    EXPECT_EQ(Tree(other), before);
    EXPECT_EQ(ReadFileBytes(other / "precious" / "notes.txt"), "keep me");
}

TEST_F(InitDemoTest, FreshReplacesTheInstanceAndKeepsWhatLiesBesideIt)
{
    // A group the demo does not have, so that its absence afterwards proves the dictionary was
    // really made anew.
    ASSERT_EQ(Console("add-group --size 1M --member mine.log").status, 0);
    fs::create_directories(folder / "i" / "precious");
    WriteFileBytes(folder / "i" / "precious" / "notes.txt", "keep me");
    WriteFileBytes(folder / "i" / "datafiles" / "my-own.dbf", "not the instance's");
    // Taken after the extra files are in place. It holds names only, so contents have to be
    // compared separately below.
    const std::string before = Tree(folder / "i");

    const Outcome fresh = Console("init-demo --fresh --name FRESH");
    EXPECT_EQ(fresh.status, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("Created the demo instance FRESH"), std::string::npos) << fresh.output;
    const Outcome groups = Console("groups");
    EXPECT_NE(groups.output.find("Redo log groups of FRESH"), std::string::npos) << groups.output;
    EXPECT_EQ(groups.output.find("mine.log"), std::string::npos) << groups.output;
    EXPECT_EQ(Tree(folder / "i"), before) << "the same files, no working folder left";
    EXPECT_EQ(ReadFileBytes(folder / "i" / "precious" / "notes.txt"), "keep me");
    EXPECT_EQ(ReadFileBytes(folder / "i" / "datafiles" / "my-own.dbf"), "not the instance's");
    // users01.dbf lies in the same folder as my-own.dbf but belongs to the instance, so it must
    // carry the new name while its neighbour is left alone.
    EXPECT_NE(ReadFileBytes(folder / "i" / "datafiles" / "users01.dbf").find("instance: FRESH"), std::string::npos);
}

} // namespace
