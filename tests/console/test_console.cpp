// The console program as a person runs it, on an instance in a temporary folder.

#include "console/console_fixture.h"

namespace {

// Both runs take the same arguments apart from --dry-run, so that option alone decides whether the
// group comes into being. No number is given on the command line: the instance holds groups 1, 2
// and 3, and the new one becomes 4.
TEST_F(ConsoleTest, ADryRunShowsTheStatementAndChangesNothing)
{
    const Outcome dry = Console("add-group --size 10M --member a.log --member \"it's.log\" --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.output;
    // A quote inside a member name is doubled in the statement, so it's.log is written
    // 'it''s.log'. Left single, it would end the literal after "it".
    EXPECT_NE(dry.output.find("statement: CREATE LOG GROUP 4 MEMBERS ('a.log', 'it''s.log') SIZE 10M"),
              std::string::npos)
        << dry.output;
    // A separate command asks the instance itself, because the dry run's own output only tells
    // what would be sent.
    EXPECT_EQ(Console("groups").output.find("group 4"), std::string::npos);

    const Outcome commit = Console("add-group --size 10M --member a.log --member \"it's.log\"");
    EXPECT_EQ(commit.status, 0) << commit.output;
    // The size comes back in K, 10M being 10 * 1024 = 10240K, and the name has its single quote
    // again, as it was typed and not as it stood in the statement.
    EXPECT_NE(commit.output.find("group 4  size 10240K\n    a.log\n    it's.log\n"), std::string::npos)
        << commit.output;
    EXPECT_EQ(commit.output.find("SORV.DLL"), std::string::npos) << "load traces only with --trace";
}

// Status and text are checked together, so a command that fails for some other reason than the one
// meant is noticed. The cases share one instance and run in order, and the listed groups 1, 2, 3
// hold only while no earlier case adds or drops a group.
TEST_F(ConsoleTest, RefusalsAreShownWithTheirCauseAndAFailingStatus)
{
    struct Case {
        const char* arguments;
        const char* shown;
    };
    // The bare drop-group --group 1 has to be refused without dropping: the later case for group 9
    // still finds group 1 in the list. A dry run does not skip the check of its arguments either,
    // as --number abc shows.
    const Case cases[] = {
        {"add-members --group 1 --member redo02a.log", "(cause 4)"},
        {"add-group --member x.log", "(cause 1)"},
        {"rename-member --file nowhere.log --to x.log", "(cause 3)"},
        {"drop-group --group 1", "--yes or --no"},
        {"add-group --size lots --member x.log", "is not a size"},
        {"frobnicate", "There is no command frobnicate"},
        {"groups --verbose", "was not understood"},
        {"add-group --number abc --size 5 --member q.log --dry-run", "must be a decimal number"},
        {"drop-group --group 9 --yes", "The instance has no redo log group 9. Its groups are 1, 2, 3"},
        {"add-members --group 9 --member q.log", "The instance has no redo log group 9."},
    };
    for (const Case& c : cases) {
        const Outcome run = Console(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

// The steps build on one another: m1.log joins group 2, becomes m2.log, survives a declined drop
// and then goes. Reordering them or leaving one out makes the later ones fail.
TEST_F(ConsoleTest, MembersAreAddedRenamedAndDroppedAfterTheQuestion)
{
    // Renaming a file to its own name counts as success, not as a refusal, although no statement
    // goes out.
    const Outcome same = Console("rename-member --file redo01a.log --to redo01a.log");
    EXPECT_EQ(same.status, 0);
    EXPECT_NE(same.output.find("Nothing to change; nothing was sent."), std::string::npos) << same.output;
    EXPECT_EQ(Console("add-member --group 2 --file m1.log --reuse").status, 0);
    EXPECT_EQ(Console("rename-member --file m1.log --to m2.log").status, 0);
    // A declined drop ends with status 1, so a script can tell it from a drop that was done. The
    // file has to be still there for the next command to succeed.
    const Outcome declined = Console("drop-member --file m2.log --no");
    EXPECT_EQ(declined.status, 1);
    EXPECT_NE(declined.output.find("Nothing was dropped."), std::string::npos);
    const Outcome dropped = Console("drop-member --file m2.log --yes");
    EXPECT_EQ(dropped.status, 0) << dropped.output;
    // The name is searched together with a line end, the form a member has in a group listing, so
    // a mention of m2.log inside a sentence does not fail the check.
    EXPECT_EQ(dropped.output.find("m2.log\n"), std::string::npos) << dropped.output;
}

TEST_F(ConsoleTest, ThePromptReadsCommandsUntilQuit)
{
    // With no arguments the program reads its commands from the second string, one per line. The
    // quotes around "q r.log" keep the name with its space in one word.
    const Outcome run = Console("", "tablespaces\nadd-group --reuse --member \"q r.log\"\njournal\nquit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("SYSTEM"), std::string::npos);
    EXPECT_NE(run.output.find("q r.log"), std::string::npos);
    // The journal has the statement with REUSE and no SIZE: --reuse makes the size unnecessary,
    // whereas add-group --member x.log alone is refused with cause 1.
    EXPECT_NE(run.output.find("run AddRedoLogGroup: CREATE LOG GROUP 4 MEMBERS ('q r.log') REUSE"), std::string::npos)
        << run.output;
}

TEST_F(ConsoleTest, VersionAndTheUsageOfOneCommand)
{
    const Outcome version = Console("--version");
    EXPECT_EQ(version.status, 0);
    // The output is compared whole, so nothing else may be printed beside the version. Adjacent
    // literals are joined by the compiler, which needs SORV_VERSION to be a string literal too.
    EXPECT_EQ(version.output, "sorvcon " SORV_VERSION "\n");

    const Outcome one = Console("help drop-group");
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("Usage: sorvcon [--instance FOLDER] drop-group --group N [--yes | --no]\n"),
              std::string::npos)
        << one.output;
    EXPECT_EQ(one.output.find("add-group"), std::string::npos) << "only the command asked for";

    // --help wins even when it comes after a complete command with --yes. The groups are listed
    // afterwards because equal output alone would not prove that group 1 was kept.
    const Outcome asked = Console("drop-group --group 1 --yes --help");
    EXPECT_EQ(asked.status, 0) << asked.output;
    EXPECT_EQ(asked.output, one.output) << "the command's usage, and nothing dropped";
    EXPECT_NE(Console("groups").output.find("group 1"), std::string::npos);

    // A command name must be given in full: "drop" begins both drop-group and drop-member, yet it
    // is unknown rather than ambiguous.
    const Outcome unknown = Console("help drop");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("There is no command drop. Type help for the commands."), std::string::npos);
    EXPECT_EQ(Console("help groups tablespaces").status, 1);
}

TEST_F(ConsoleTest, CompletionOffersCommandsOptionsAndWhatTheInstanceHolds)
{
    struct Case {
        const char* words;
        const char* expected;
    };
    // Each element is spelled Case{...} so that the braces deduce to a std::initializer_list of
    // Case; plain inner braces would give the loop no type to deduce.
    for (const Case c : {
             Case{.words = "add-m", .expected = "add-member\nadd-members\n"},
             Case{.words = "--tr", .expected = "--trace\n"},
             Case{.words = "help dr", .expected = "drop-group\ndrop-member\n"},
             Case{.words = "add-group --s", .expected = "--size\n"},
             Case{.words = "drop-group --group ''", .expected = "1\n2\n3\n"},
             Case{.words = "backup --mode down --tablespace U", .expected = "USERS\n"},
             // Every tablespace is online: end-backup has nothing to put back on any.
             Case{.words = "end-backup --tablespace ''", .expected = ""},
             Case{.words = "end-backup --t", .expected = "--tablespace\n"},
             Case{.words = "backup --mode up-", .expected = "up-online\nup-offline\n"},
             Case{.words = "backup --replace ''", .expected = "yes\nno\n"},
             Case{.words = "backup --a", .expected = "--all-tablespaces\n"},
             Case{.words = "backup --tablespaces-from ''", .expected = "<files>\n"},
             Case{.words = "add-group --member red", .expected = "<files>\n"},
             Case{.words = "add-group --number ''", .expected = ""},
             Case{.words = "play --d", .expected = "--desktop\n<files>\n"},
             Case{.words = "play x.scn --desktop ''", .expected = "headless\ngui\n"},
             Case{.words = "no-such-command --group ''", .expected = ""},
             Case{.words = "jobs ''", .expected = "--limit\n--json\nshow\n"},
             Case{.words = "jobs show ''", .expected = ""},
             Case{.words = "run-backup --trigger ''", .expected = "command-line\ntimer\n"},
             Case{.words = "schedule ''", .expected = "add\nlist\nnext\nrun\nremove\n"},
             Case{.words = "schedule add --e", .expected = "--engine\n"},
             Case{.words = "schedule add --engine ''", .expected = "systemd\ncron\n"},
             Case{.words = "schedule add --script ''", .expected = "<files>\n"},
             Case{.words = "schedule next nightly --", .expected = "--count\n"},
             Case{.words = "schedule list --", .expected = ""},
             Case{.words = "expire --d", .expected = "--destination\n--dry-run\n"},
         }) {
        // The last word is the one being completed and those before it give the context, with ''
        // for a word not yet begun. So "backup --tablespace U" narrows to USERS, while "drop-group
        // --group ''" offers all three groups. Having nothing to offer is still status 0 with
        // empty output.
        const Outcome run = Console(std::string("complete ") + c.words);
        EXPECT_EQ(run.status, 0) << c.words;
        EXPECT_EQ(run.output, c.expected) << c.words;
    }
}

TEST_F(ConsoleTest, CompletionNeverCreatesAnInstance)
{
    const std::string missing = (folder / "missing").string();
    // Both spellings of the option are tried, --instance with a separate word and --instance= in
    // one. The words that follow ask for groups and tablespaces, which can only come from an
    // instance, so completion has to look for the folder and still leave it unmade.
    for (const std::string& words : {"complete --instance '" + missing + "' drop-group --group ''",
                                     "complete '--instance=" + missing + "' backup --tablespace ''"}) {
        EXPECT_EQ(Console(words).output, "") << words;
        EXPECT_FALSE(std::filesystem::exists(missing)) << words;
    }
}

} // namespace

TEST_F(ConsoleTest, InitDemoMakesABigInstanceFromItsCounts)
{
    const Outcome big = Console("init-demo --fresh --tablespaces 30 --datafiles-per-tablespace 2 --groups 5 "
                                "--members-per-group 1");
    ASSERT_EQ(big.status, 0) << big.output;
    const Outcome listed = Console("tablespaces");
    // The file name is built from the counts: ts000030 for the thirtieth tablespace, then 01 for
    // the first of its two datafiles.
    EXPECT_NE(listed.output.find("  TS000030  ONLINE\n    " + instance() + "/datafiles/000/ts00003001.dbf\n"),
              std::string::npos)
        << listed.output;
    EXPECT_NE(Console("groups").output.find("group 5  size 1024K\n    redo05a.log\n"), std::string::npos);

    // Zero, a word and a negative number get the same refusal, whichever of the three count
    // options they are given to.
    for (const char* bad : {"--tablespaces 0", "--groups many", "--members-per-group -1"}) {
        const Outcome refused = Console(std::string("init-demo --fresh ") + bad);
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_NE(refused.output.find("takes a count of 1 or more"), std::string::npos) << refused.output;
    }
    // One is a valid count, so this passes the check above and meets a separate one: the number of
    // groups has a lower limit of 2.
    const Outcome tooFew = Console("init-demo --fresh --groups 1");
    EXPECT_NE(tooFew.output.find("give 2 to"), std::string::npos) << tooFew.output;
    // The refused commands all carried --fresh, so this holds only if the counts are checked
    // before the old instance is cleared away.
    EXPECT_NE(Console("tablespaces").output.find("TS000030"), std::string::npos) << "a refusal replaces nothing";
}
