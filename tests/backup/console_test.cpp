// The console's backup command: the wizard's pages walked from the options.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "backup/backup_fixture.h"
#include "bdf/backupdefinition.h"
#include "console/console.h"
#include "support/demo_session.h"

namespace {

namespace fs = std::filesystem;

// Runs the backup command on a demo instance made anew for each test, with both output streams
// captured. Tests judge a run by its exit code, by which stream carries the message and by the
// script file on disk.
class ConsoleBackupTest : public testing::Test {
protected:
    int Run(std::vector<std::string> args)
    {
        // Several tests call Run more than once, so the streams are emptied to let the checks see
        // the latest run alone. The input stream is empty too, so an answer cannot come from there
        // and has to come from the options.
        out.str({});
        err.str({});
        std::istringstream in;
        Console console(in, out, err, false);
        // The instance option goes before the command word, and the test's own arguments follow
        // it.
        args.insert(args.begin(), {"--instance", demo.instance()->Folder(), "backup"});
        return console.Run(args);
    }
    static std::string Message(unsigned number)
    {
        DruString text;
        text.LoadMessage(number, "QRB", 0);
        return text.str();
    }

    DemoInstance demo{"SALES"};
    TempDir scripts;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ConsoleBackupTest, WritesTheScriptFromTheOptions)
{
    // The option below names the script without an extension, yet the file is expected with .bdf
    // added.
    const std::string path = (scripts / "nightly.bdf").string();
    EXPECT_EQ(Run({"--tablespace", "USERS", "--tablespace", "tools", "--mode", "down", "--command", "copy %s /save",
                   "--script", (scripts / "nightly").string()}),
              0)
        << err.str();
    EXPECT_NE(out.str().find(Message(6000)), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(path), std::string::npos) << out.str();
    const BackupDefinition script = ReadBackupScript(ReadFileBytes(path));
    EXPECT_FALSE(script.databaseUp);
    // The option said "tools"; the script must carry the name as the instance spells it.
    EXPECT_EQ(script.tablespaces, (std::vector<std::string>{"USERS", "TOOLS"}));
    // The command is split into words at its blanks, and the %s placeholder stays in the script
    // unfilled.
    EXPECT_EQ(script.commandWords, (std::vector<std::string>{"copy", "%s", "/save"}));
}

TEST_F(ConsoleBackupTest, ARefusedFinishEndsTheRunWithItsMessage)
{
    const std::string path = (scripts / "refused.bdf").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        unsigned message;
    };
    // Each row is accepted as options but refused by the wizard at Finish, with the message number
    // in the last column.
    const Case cases[] = {
        {"SYSTEM offline", {"--mode", "up-offline", "--tablespace", "SYSTEM", "--directory", "/save"}, 3008},
        {"no destination", {"--tablespace", "USERS"}, 3003},
        {"nothing chosen", {"--tape", "/dev/st0"}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", path});
        EXPECT_EQ(Run(args), 1);
        // The wizard's own message goes to the normal output, while the error stream says that the
        // run did not finish.
        EXPECT_NE(out.str().find(Message(c.message)), std::string::npos) << out.str();
        EXPECT_NE(err.str().find("did not finish"), std::string::npos) << err.str();
        // All rows share one path, so a script written by mistake in one row would also show up in
        // the rows after it.
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(ConsoleBackupTest, AnExistingScriptIsReplacedOnlyWhenTold)
{
    const std::string path = (scripts / "old.bdf").string();
    WriteFileBytes(path, "earlier\r\n");
    const std::vector<std::string> args = {"--tablespace", "USERS", "--directory", "/save", "--script", path};
    EXPECT_EQ(Run(args), 1);
    // With no --replace given, the run must stop and name the option that would settle the
    // question.
    EXPECT_NE(err.str().find("--replace yes"), std::string::npos) << err.str();
    std::vector<std::string> no = args;
    no.insert(no.end(), {"--replace", "no"});
    EXPECT_EQ(Run(no), 1);
    // This one check covers both refused runs, since either of them could have touched the file.
    EXPECT_EQ(ReadFileBytes(path), "earlier\r\n");
    std::vector<std::string> yes = args;
    yes.insert(yes.end(), {"--replace", "yes"});
    EXPECT_EQ(Run(yes), 0) << err.str();
    // The new content is judged only by whether it parses as a backup script.
    EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(path)));
}

// A script far longer than the pieces the writer hands on: every line
// still reads whole and renders back to the same bytes.
TEST(ConsoleBigBackupTest, AScriptOfThousandsOfDatafilesReadsWhole)
{
    const TempDir folder;
    const TempDir scripts;
    // The shape asks for 100 tablespaces of 50 datafiles, about 5000 file names, to push the
    // script past one chunk.
    LumDemoShape shape;
    shape.tablespaces = 100;
    shape.datafilesPerTablespace = 50;
    const std::shared_ptr<LumInstance> instance = LumInstance::CreateDemo((folder / "BIG").string(), "BIG", shape);
    const std::vector<LumInstance::Tablespace> tablespaces = instance->Tablespaces();
    const std::string path = (scripts / "big.bdf").string();
    std::vector<std::string> args = {"--instance", instance->Folder(), "backup", "--directory", "/save", "--script", path};
    for (const LumInstance::Tablespace& tablespace : tablespaces)
        args.insert(args.end(), {"--tablespace", tablespace.name});
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(Console(in, out, err, false).Run(args), 0) << err.str();

    const std::string bytes = ReadFileBytes(path);
    // Without this check a smaller demo shape or a larger chunk would let the test pass without
    // covering a chunk boundary.
    ASSERT_GT(bytes.size(), BackupScriptText::kChunkBytes);
    const BackupDefinition script = ReadBackupScript(bytes);
    EXPECT_EQ(RenderBackupScript(script), bytes);
    ASSERT_EQ(script.tablespaces.size(), tablespaces.size());
    // The script holds all datafiles in one flat list, with fileCounts giving each tablespace's
    // share, so this index runs on across tablespaces. At 50 files each, the third tablespace
    // starts at index 100.
    size_t file = 0;
    for (size_t at = 0; at < tablespaces.size(); ++at) {
        EXPECT_EQ(script.tablespaces[at], tablespaces[at].name);
        ASSERT_EQ(script.fileCounts[at], static_cast<int>(tablespaces[at].datafiles.size()));
        // The use of at() turns a list that is too short into a test failure instead of a read
        // past its end.
        for (const std::string& datafile : tablespaces[at].datafiles)
            EXPECT_EQ(script.datafiles.at(file++), datafile);
    }
}

TEST_F(ConsoleBackupTest, WrongOptionsAreRefusedBeforeTheWizardRuns)
{
    const std::string path = (scripts / "never.bdf").string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--tablespace", "NOPE"}, "no tablespace NOPE"},
        {{"--tablespace", "USERS", "--tablespace", "USERS"}, "named twice"},
        {{"--tablespace", "USERS", "--mode", "sideways"}, "not a backup mode"},
        {{"--tablespace", "USERS", "--tape", "t", "--directory", "d"}, "one destination"},
        {{"--tablespace", "USERS", "--replace", "maybe"}, "yes or no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--script", path});
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        // An empty normal output shows that the wizard gave no message: these refusals come from
        // the option checks and go to the error stream alone.
        EXPECT_TRUE(out.str().empty()) << out.str();
        EXPECT_FALSE(fs::exists(path));
    }
}

} // namespace

namespace {

// Names that differ only in letter case are two tablespaces.
class ConsoleSpellingTest : public BackupTest {
protected:
    int Run(std::vector<std::string> args)
    {
        out.str({});
        err.str({});
        std::istringstream in;
        Console console(in, out, err, false);
        args.insert(args.begin(), {"--instance", demo.instance()->Folder(), "backup"});
        // The runs of a test share one script path, so replacing is allowed up front; otherwise
        // the second successful run would be refused because of the first one's file.
        args.insert(args.end(), {"--directory", "/backup", "--script", ScriptPath("spelt.bdf"), "--replace", "yes"});
        return console.Run(args);
    }
    // A refused run leaves the script of the run before it in place, so call this only after a run
    // that returned 0.
    std::vector<std::string> Written() const { return ReadBackupScript(ReadFileBytes(ScriptPath("spelt.bdf"))).tablespaces; }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ConsoleSpellingTest, ATablespaceIsChosenAsSpeltAndAnotherSpellingOnlyWhenItFitsOne)
{
    // The demo already has USERS, so the dictionary now holds two names that differ only in case.
    // The console opens the same instance by its folder and finds both.
    AddTablespace("Users", {"/data/mixed01.dbf"});
    ASSERT_EQ(Run({"--tablespace", "Users"}), 0) << err.str();
    EXPECT_EQ(Written(), (std::vector<std::string>{"Users"}));
    EXPECT_EQ(Run({"--tablespace", "USERS", "--tablespace", "Users"}), 1) << "the wizard holds one of them at a time";
    EXPECT_NE(err.str().find("differ only in letter case"), std::string::npos) << err.str();
    // No tablespace is spelt "tools", but TOOLS is the single one that matches when case is
    // ignored, so it is taken.
    ASSERT_EQ(Run({"--tablespace", "tools"}), 0) << err.str();
    EXPECT_EQ(Written(), (std::vector<std::string>{"TOOLS"}));
    // This spelling equals neither USERS nor Users and fits both, so the run is refused rather
    // than one of them picked.
    EXPECT_EQ(Run({"--tablespace", "users"}), 1);
    EXPECT_NE(err.str().find("differ only in letter case"), std::string::npos) << err.str();
}

} // namespace
