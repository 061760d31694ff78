// The console's backup command: the wizard's pages walked from the options.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "backup/backup_fixture.h"
#include "bdf/backupdefinition.h"
#include "console/console.h"
#include "support/childprocess.h"
#include "support/demo_session.h"

namespace {

namespace fs = std::filesystem;

// Drives Console::Run inside the test process, with string streams as its input, output and error,
// and then reads back the script it wrote to a temporary folder. A run gives 0 when the script was
// written and 1 when it was refused. Where the refusal appears tells how far the run came: a wrong
// option is reported on err with out still empty, while a refused Finish has its message on out
// and a closing remark on err. One test starts the installed program instead, and a second fixture
// adds tablespaces whose names differ only in case.
class ConsoleBackupTest : public testing::Test {
protected:
    // input is what the console reads on its standard input.
    int Run(std::vector<std::string> args, const std::string& input = "")
    {
        // A test may call Run several times, and its searches in out and err must see the text of
        // the last run only.
        out.str({});
        err.str({});
        std::istringstream in(input);
        Console console(in, out, err, false);
        // The instance and the command go in front, so a test passes just the options of the
        // command: {"--tape", "/dev/st0"} is run as --instance, the folder, backup, --tape,
        // /dev/st0.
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
    // The option further down names the script without an ending, so finding the file under this
    // path shows that .bdf was added. Likewise "tools" is typed in lower case and has to reach the
    // script as TOOLS, the dictionary's spelling.
    const std::string path = (scripts / "nightly.bdf").string();
    EXPECT_EQ(Run({"--tablespace", "USERS", "--tablespace", "tools", "--mode", "down", "--command", "copy %s /save",
                   "--script", (scripts / "nightly").string()}),
              0)
        << err.str();
    EXPECT_NE(out.str().find(Message(6000)), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(path), std::string::npos) << out.str();
    const BackupDefinition script = ReadBackupScript(ReadFileBytes(path));
    EXPECT_FALSE(script.databaseUp);
    EXPECT_EQ(script.tablespaces, (std::vector<std::string>{"USERS", "TOOLS"}));
    EXPECT_EQ(script.commandWords, (std::vector<std::string>{"copy", "%s", "/save"}));
}

TEST_F(ConsoleBackupTest, ARefusedFinishEndsTheRunWithItsMessage)
{
    // The path already ends in .bdf, so the file looked for after a refusal is the very one a
    // successful run would have written.
    const std::string path = (scripts / "refused.bdf").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        unsigned message;
    };
    // Each case breaks a single rule, so the number tells which check refused. USERS without a
    // destination gives 3003, the message for an empty directory, because the directory is the
    // kind checked when no option names another.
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
        EXPECT_NE(out.str().find(Message(c.message)), std::string::npos) << out.str();
        EXPECT_NE(err.str().find("did not finish"), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(ConsoleBackupTest, AnExistingScriptIsReplacedOnlyWhenTold)
{
    const std::string path = (scripts / "old.bdf").string();
    WriteFileBytes(path, "earlier\r\n");
    const std::vector<std::string> args = {"--tablespace", "USERS", "--directory", "/save", "--script", path};
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(err.str().find("--replace yes"), std::string::npos) << err.str();
    std::vector<std::string> no = args;
    no.insert(no.end(), {"--replace", "no"});
    EXPECT_EQ(Run(no), 1);
    // Compared after both refused runs, the one without --replace and the one with no, so a run
    // that opened the file for writing before it decided would show up here.
    EXPECT_EQ(ReadFileBytes(path), "earlier\r\n");
    std::vector<std::string> yes = args;
    yes.insert(yes.end(), {"--replace", "yes"});
    EXPECT_EQ(Run(yes), 0) << err.str();
    EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(path)));
}

// A script far longer than the pieces the writer hands on: every line
// still reads whole and renders back to the same bytes.
TEST(ConsoleBigBackupTest, AScriptOfThousandsOfDatafilesReadsWhole)
{
    const TempDir folder;
    const TempDir scripts;
    // 100 tablespaces of 50 datafiles ask for 5000 datafiles in one script.
    LumDemoShape shape;
    shape.tablespaces = 100;
    shape.datafilesPerTablespace = 50;
    const std::shared_ptr<LumInstance> instance = LumInstance::CreateDemo((folder / "BIG").string(), "BIG", shape);
    const std::vector<LumInstance::Tablespace> tablespaces = instance->Tablespaces();
    const std::string path = (scripts / "big.bdf").string();
    std::vector<std::string> args = {"--instance", instance->Folder(), "backup", "--directory",
                                     "/save",      "--script",         path};
    for (const LumInstance::Tablespace& tablespace : tablespaces)
        args.insert(args.end(), {"--tablespace", tablespace.name});
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(Console(in, out, err, false).Run(args), 0) << err.str();

    const std::string bytes = ReadFileBytes(path);
    // The test means something only when the script is longer than one chunk. Should kChunkBytes
    // ever grow past the size of this script, the test stops here, and the shape has to grow too.
    ASSERT_GT(bytes.size(), BackupScriptText::kChunkBytes);
    const BackupDefinition script = ReadBackupScript(bytes);
    EXPECT_EQ(RenderBackupScript(script), bytes);
    ASSERT_EQ(script.tablespaces.size(), tablespaces.size());
    // The script keeps the datafiles of all tablespaces in one flat list, and fileCounts tells how
    // many belong to each. This index therefore runs on across tablespaces: with 50 files each,
    // the first covers 0 to 49 and the second starts at 50.
    size_t file = 0;
    for (size_t at = 0; at < tablespaces.size(); ++at) {
        EXPECT_EQ(script.tablespaces[at], tablespaces[at].name);
        ASSERT_EQ(script.fileCounts[at], static_cast<int>(tablespaces[at].datafiles.size()));
        for (const std::string& datafile : tablespaces[at].datafiles)
            EXPECT_EQ(script.datafiles.at(file++), datafile);
    }
}

TEST_F(ConsoleBackupTest, WrongOptionsAreRefusedBeforeTheWizardRuns)
{
    const std::string path = (scripts / "never.bdf").string();
    const std::string names = (scripts / "names.txt").string();
    WriteFileBytes(names, "USERS\r\nNOPE\r\n");
    const std::string users = (scripts / "users.txt").string();
    WriteFileBytes(users, "USERS\n");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--tablespace", "NOPE"}, "no tablespace NOPE"},
        {{"--tablespace", "USERS", "--tablespace", "USERS"}, "named twice"},
        {{"--tablespaces-from", names}, "no tablespace NOPE (line 2 of " + names + ")"},
        {{"--tablespace", "USERS", "--tablespaces-from", users}, "USERS (line 1 of " + users + ") is named twice"},
        {{"--tablespaces-from", (scripts / "missing.txt").string()}, "cannot be opened: No such file"},
        {{"--all-tablespaces", "--tablespace", "USERS"}, "without --tablespace and --tablespaces-from"},
        {{"--all-tablespaces", "--tablespaces-from", users}, "without --tablespace and --tablespaces-from"},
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
        // Wizard messages go to out, so an empty out shows that the options were refused before
        // the wizard could say anything.
        EXPECT_TRUE(out.str().empty()) << out.str();
        EXPECT_FALSE(fs::exists(path));
    }
}

// Many tablespaces named at once, every one the wizard lists or the lines
// of a file, give the script that naming them one by one gives.
TEST_F(ConsoleBackupTest, AllTablespacesAndANameFileWriteTheScriptOfTheSameNames)
{
    const std::string path = (scripts / "many.bdf").string();
    const std::vector<std::string> common = {"--directory", "/save", "--script", path, "--replace", "yes"};
    // Appends the shared options to its own copy of args and returns the bytes of the script. With
    // --replace yes among them, it works whether or not the file exists.
    const auto written = [&](std::vector<std::string> args, const std::string& input) {
        args.insert(args.end(), common.begin(), common.end());
        EXPECT_EQ(Run(args, input), 0) << err.str();
        return ReadFileBytes(path);
    };
    std::vector<std::string> each;
    for (const LumInstance::Tablespace& tablespace : demo.instance()->Tablespaces())
        each.insert(each.end(), {"--tablespace", tablespace.name});
    // Two arguments for each tablespace, so 8 stands for four. The name files below list these
    // four by hand and in the same order, and would no longer match if the demo changed.
    ASSERT_EQ(each.size(), 8u) << "the demo's four tablespaces";
    const std::string expected = written(each, "");

    const std::string file = (scripts / "names.txt").string();
    const std::string rest = (scripts / "rest.txt").string();
    // Mixes CR LF with LF, an empty line, a line of two blanks and a last name without a line end;
    // exactly four names must come out of it.
    WriteFileBytes(file, "SYSTEM\r\n\r\nUSERS\n  \nTOOLS\r\nINDX");
    WriteFileBytes(rest, "TOOLS\nINDX\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
    };
    // The last case gives the file option first, yet the names from --tablespace must lead: SYSTEM
    // and USERS, then TOOLS and INDX from the file, which is the order of the expected script.
    const Case cases[] = {
        {"every tablespace", {"--all-tablespaces"}, ""},
        {"a file with blank lines and CR LF", {"--tablespaces-from", file}, ""},
        {"standard input", {"--tablespaces-from", "-"}, "SYSTEM\nUSERS\nTOOLS\r\nINDX\n"},
        {"--tablespace first, then the file",
         {"--tablespaces-from", rest, "--tablespace", "SYSTEM", "--tablespace", "USERS"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed so that the bytes compared come from this case and not from the one before.
        std::filesystem::remove(path);
        EXPECT_EQ(written(c.args, c.input), expected);
        EXPECT_EQ(out.str().find("Left out"), std::string::npos) << out.str();
    }
}

TEST_F(ConsoleBackupTest, EveryTablespaceLeavesOutWhatTheModeCannotBackUpAndSaysSo)
{
    const std::string path = (scripts / "offline.bdf").string();
    const std::vector<std::string> common = {"--mode",   "up-offline", "--directory", "/save",
                                             "--script", path,         "--replace",   "yes"};
    std::vector<std::string> others = common;
    others.insert(others.end(), {"--tablespace", "USERS", "--tablespace", "TOOLS", "--tablespace", "INDX"});
    ASSERT_EQ(Run(others), 0) << err.str();
    const std::string expected = ReadFileBytes(path);

    std::vector<std::string> all = common;
    all.push_back("--all-tablespaces");
    ASSERT_EQ(Run(all), 0) << err.str();
    EXPECT_EQ(ReadFileBytes(path), expected);
    // rfind with position 0 can match only at the very start, so the line about SYSTEM has to be
    // the first thing on out.
    EXPECT_EQ(out.str().rfind("Left out, as the mode up-offline cannot back them up: SYSTEM\n", 0), 0u) << out.str();
}

// Standard input as a shell hands it on, through the program as shipped.
TEST_F(ConsoleBackupTest, TheShippedConsoleReadsNamesFromItsStandardInput)
{
    // getenv gives null when the variable is not set, and a std::string must not be built from
    // null; the check where the path is put together covers that.
    const char* home = std::getenv("ZUNDER_HOME");
    const std::string path = (scripts / "piped.bdf").string();
    const ProgramRun run =
        RunProgram({std::string(home ? home : "") + "/bin/sorvcon", "--instance", demo.instance()->Folder(), "backup",
                    "--tablespaces-from", "-", "--directory", "/save", "--script", path},
                   "USERS\r\n\r\nTOOLS\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadBackupScript(ReadFileBytes(path)).tablespaces, (std::vector<std::string>{"USERS", "TOOLS"}));
}

} // namespace

namespace {

// Names that differ only in letter case are two tablespaces.
class ConsoleSpellingTest : public BackupTest {
protected:
    // Adds the same destination and script to each run. --replace yes is needed because a test
    // writes spelt.bdf more than once.
    int Run(std::vector<std::string> args)
    {
        out.str({});
        err.str({});
        std::istringstream in;
        Console console(in, out, err, false);
        args.insert(args.begin(), {"--instance", demo.instance()->Folder(), "backup"});
        args.insert(args.end(), {"--directory", "/backup", "--script", ScriptPath("spelt.bdf"), "--replace", "yes"});
        return console.Run(args);
    }
    std::vector<std::string> Written() const
    {
        return ReadBackupScript(ReadFileBytes(ScriptPath("spelt.bdf"))).tablespaces;
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ConsoleSpellingTest, ATablespaceIsChosenAsSpeltAndAnotherSpellingOnlyWhenItFitsOne)
{
    // From here on the dictionary holds both USERS and Users. An exact spelling picks its own
    // tablespace; "tools" has no exact match but fits TOOLS alone and is taken; "users" has no
    // exact match either and fits two, so it is refused.
    AddTablespace("Users", {"/data/mixed01.dbf"});
    ASSERT_EQ(Run({"--tablespace", "Users"}), 0) << err.str();
    EXPECT_EQ(Written(), (std::vector<std::string>{"Users"}));
    EXPECT_EQ(Run({"--tablespace", "USERS", "--tablespace", "Users"}), 1) << "the wizard holds one of them at a time";
    EXPECT_NE(err.str().find("differ only in letter case"), std::string::npos) << err.str();
    ASSERT_EQ(Run({"--tablespace", "tools"}), 0) << err.str();
    EXPECT_EQ(Written(), (std::vector<std::string>{"TOOLS"}));
    EXPECT_EQ(Run({"--tablespace", "users"}), 1);
    EXPECT_NE(err.str().find("differ only in letter case"), std::string::npos) << err.str();
    // Every tablespace would hold both: the person names the ones to back up.
    EXPECT_EQ(Run({"--all-tablespaces"}), 1);
    EXPECT_NE(err.str().find("USERS and Users differ only in letter case"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--tablespaces-from"), std::string::npos) << err.str();
}

} // namespace
