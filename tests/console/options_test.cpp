// Each word of a command line is read once, as what it looks like, and
// every name meets the same rule whichever command it enters by.

#include <sqlite3.h>

#include "console/console_fixture.h"

namespace {

// SetUp keeps the text of the groups listing before a test body runs, and the tests list again
// after their commands and compare the two as text. A group or member that was added, dropped or
// renamed on the way makes the texts differ, so the one comparison covers both a refusal and a
// change that was undone.
class OptionsTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        before = Console("groups").output;
    }
    std::string before; // the groups as the demo has them
};

TEST_F(OptionsTest, AnOptionNeverTakesAnotherOptionAsItsValue)
{
    struct Case {
        std::vector<std::string> words;
        const char* shown;
    };
    // In the first case the second --member is followed by --dry-run. Taken as a file name, that
    // word would no longer ask for a dry run, and the group would be made with a member called
    // --dry-run. The third case has no word at all after --member, and in the last --file would
    // swallow the --yes.
    const Case cases[] = {
        {.words = {"add-group", "--size", "10M", "--member", "a.log", "--member", "--dry-run"},
         .shown = "The option --member needs a value"},
        {.words = {"add-group", "--size", "1M", "--member", "--reuse", "--member", "x.log"},
         .shown = "The option --member needs a value"},
        {.words = {"add-group", "--reuse", "--member"}, .shown = "The option --member needs a value"},
        {.words = {"add-members", "--group", "--dry-run", "--member", "a.log"},
         .shown = "The option --group needs a value"},
        {.words = {"rename-member", "--file", "redo01a.log", "--to", "--dry-run"},
         .shown = "The option --to needs a value"},
        {.words = {"drop-member", "--file", "--yes"}, .shown = "The option --file needs a value"},
    };
    for (const Case& c : cases) {
        const Outcome run = ConsoleWords(c.words);
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.shown), std::string::npos);
        EXPECT_NE(run.output.find("=VALUE"), std::string::npos) << "the way to give such a value is shown";
        EXPECT_EQ(Console("groups").output, before) << "nothing was committed";
    }
}

TEST_F(OptionsTest, AValueStartingWithDashesIsGivenAfterAnEqualsSign)
{
    const Outcome added = ConsoleWords({"add-group", "--size", "1M", "--member=--odd.log", "--dry-run"});
    EXPECT_EQ(added.status, 0) << added.output;
    // The name must arrive whole, with its own dashes and without the equals sign that joined it
    // to the option.
    EXPECT_NE(added.output.find("MEMBERS ('--odd.log') SIZE 1M"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("Dry run: nothing was sent."), std::string::npos) << added.output;
    EXPECT_EQ(Console("groups").output, before);

    // This time the member is really added, so that the drop has something to find. The listing
    // equals the first one again only when both commands did their work.
    EXPECT_EQ(ConsoleWords({"add-members", "--group", "1", "--member=--odd.log"}).status, 0);
    const Outcome dropped = ConsoleWords({"drop-member", "--file=--odd.log", "--yes"});
    EXPECT_EQ(dropped.status, 0) << dropped.output;
    EXPECT_EQ(Console("groups").output, before);
}

TEST_F(OptionsTest, TheInstanceOptionTakesNoOtherOptionAsItsFolder)
{
    const ProgramRun run = RunProgram({SORVCON, "--instance", "--trace", "groups"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("The option --instance needs a value"), std::string::npos) << run.output;
    // The path is relative, so it is looked for in the test's working directory, where a folder
    // named after the option would be made.
    EXPECT_FALSE(std::filesystem::exists("--trace"));
}

TEST_F(OptionsTest, ANameWithAControlCharacterIsRefusedByEveryCommandBeforeAnythingIsSent)
{
    const std::string refusal = "contains a control character";
    // Tab, carriage return, line feed, a terminal escape sequence and DEL. DEL is 0x7f, above the
    // printable characters, so a check for codes below the space alone would let it through.
    for (const char* bad : {"a\tb.log", "a\rb.log", "a\nb.log", "a\x1b[2Jb.log", "a\x7f.log"}) {
        const std::string name = bad;
        // These are the four ways a new member name comes in. In add-group a good name stands
        // before the bad one, so a check of the first name only would not do, and ok.log must not
        // be added either.
        const std::vector<std::vector<std::string>> commands = {
            {"add-group", "--size", "1M", "--member", "ok.log", "--member", name},
            {"add-members", "--group", "1", "--member", name},
            {"add-member", "--group", "1", "--file", name},
            {"rename-member", "--file", "redo01a.log", "--to", name},
        };
        for (const auto& words : commands) {
            const Outcome run = ConsoleWords(words);
            SCOPED_TRACE(words.front() + " " + run.output);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.output.find(refusal), std::string::npos);
            EXPECT_EQ(run.output.find("statement:"), std::string::npos) << "refused before a statement is made";
            EXPECT_EQ(Console("groups").output, before);
        }
    }
}

TEST_F(OptionsTest, GroupNumbersTheObjectsCannotHoldAreRefusedAndTheNextNumberStaysUsable)
{
    // The largest signed 64-bit number, and the first number past the signed 32-bit range.
    for (const char* number : {"9223372036854775807", "2147483648"}) {
        const Outcome run = ConsoleWords({"add-group", "--number", number, "--reuse", "--member", "a.log"});
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("go up to 2147483647"), std::string::npos);
    }
    // The limit itself is still a valid number, which makes it the highest one in use for the next
    // command.
    EXPECT_EQ(ConsoleWords({"add-group", "--number", "2147483647", "--reuse", "--member", "top.log"}).status, 0);
    const Outcome next = ConsoleWords({"add-group", "--reuse", "--member", "next.log"});
    EXPECT_EQ(next.status, 0) << next.output;
    // With no number given, the new group becomes 4, the first free one after the demo's three.
    // One more than the highest in use would be 2147483648, which was just refused.
    EXPECT_NE(next.output.find("group 4  size 0K\n    next.log"), std::string::npos) << next.output;
    EXPECT_NE(next.output.find("group 2147483647  size 0K\n    top.log"), std::string::npos) << next.output;
}

TEST_F(OptionsTest, ANameAnOlderDictionaryHoldsIsListedOnOneLineAndRenamedFrom)
{
    // The name is put straight into the dictionary, as the commands would refuse it. char(10) is a
    // line feed and char(27) an escape.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "i" / "dictionary.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE log_member SET file_name = 'two' || char(10) || 'lines' || char(27) || '.log' "
                           "WHERE file_name = 'redo01a.log'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const Outcome groups = Console("groups");
    // Each control character is shown as backslash text, so the name stays on one line of the
    // listing.
    EXPECT_NE(groups.output.find("\n    two\\nlines\\x1b.log\n    redo01b.log\n"), std::string::npos) << groups.output;
    // The rule is for new names: the one the dictionary holds can be renamed from.
    const Outcome renamed = ConsoleWords({"rename-member", "--file", "two\nlines\x1b.log", "--to", "redo01a.log"});
    EXPECT_EQ(renamed.status, 0) << renamed.output;
    // Renaming back to redo01a.log undoes the update above, hence the listing is the first one
    // again.
    EXPECT_EQ(Console("groups").output, before);
}

TEST_F(OptionsTest, ANewInstanceNameIsOneLineToo)
{
    const std::string other = (folder / "other").string();
    const ProgramRun run = RunProgram({SORVCON, "--instance", other, "init-demo", "--name", "TWO\nLINES"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("control character"), std::string::npos) << run.output;
    // The refusal must leave no dictionary behind in the folder of the new instance.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(other) / "dictionary.db"));
}

} // namespace
