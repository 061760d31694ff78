// The instance's statement language: what reads, and what a person is told
// when a statement does not.

#include <gtest/gtest.h>

#include "support/demo_session.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Passes statement texts straight to an instance and checks both how they are read and what is
// said when they cannot be. The first test expects each refusal to quote the statement, give a
// position and say what was wrong, with the log groups the same before and after. The second runs
// valid statements in varied layouts and compares the groups they leave. Both use GroupsText to
// see the result, so a statement that was half applied would show there.
TEST(LumStatementLanguage, UnreadableStatementsShowTheTextAndWhereItWentWrong)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    const std::string before = GroupsText(instance);
    // Positions count from 1 and point at the start of the piece that could not be read, or one
    // past the end when something is missing: "DROP LOG GROUP" has 14 characters, so 15. In
    // "RENAME LOG MEMBER 'a.log TO 'b'" the first literal runs on to the quote at 29, which makes
    // the b at 30 the word found where TO was expected. A literal that is never closed is reported
    // at its opening quote.
    const struct {
        const char* statement;
        int position;
        const char* described;
    } cases[] = {
        {"CREATE LOG GROUP 4 MEMBERS 'x.log' SIZE 1M", 28, "goes between '(' and ')'"},
        {"CREATE LOG GROUP 4 MEMBERS ('x.log' 'y.log') SIZE 1M", 37, "expected ',' and another file name, or ')'"},
        {"CREATE LOG GROUP 4 MEMBERS ('x.log') SIZE 10", 43, "needs its unit"},
        {"CREATE LOG GROUP 4 MEMBERS ('x.log') SIZE 1M REUSE", 46, "expected the end of the statement"},
        {"ADD LOG MEMBERS 'x.log' SIZE 1M TO LOG GROUP 1", 25, "has no SIZE"},
        {"ADD LOG MEMBERS ('x.log') TO LOG GROUP 1", 17, "expected a quoted file name or TO"},
        {"DROP LOG GROUP 1; DROP LOG GROUP 2", 17, "the character ';'"},
        {"DROP LOG GROUP", 15, "(at the end): expected a group number"},
        {"DROP LOG GROUP 2M", 16, "expected a group number"},
        {"DROP LOG GROUP 2x", 16, "decimal digits only"},
        {"DROP LOG GROUP 99999999999999999999", 16, "too large"},
        {"DROP LOG TABLESPACE 'x'", 10, "expected GROUP or MEMBER"},
        {"DROP LOG MEMBER redo01a.log", 17, "between single quotes"},
        {"RENAME LOG MEMBER 'a.log TO 'b'", 30, "expected TO"},
        {"RENAME LOG MEMBER 'a.log' TO 'b", 30, "no closing quote"},
        {"SELECT * FROM log_group", 1, "expected CREATE, ADD, DROP, RENAME, COMMIT, CLOSE, OPEN, SET, BEGIN or END"},
        {"CLOSE INSTANCE BY PROCESS 0", 27, "a process number is 1 or more"},
        {"CLOSE INSTANCE BY 12", 19, "expected PROCESS"},
        {"SET TABLESPACE USERS OFFLINE", 16, "the quoted name of the tablespace"},
        {"SET TABLESPACE 'USERS' BACKUP", 24, "expected OFFLINE or ONLINE"},
        {"END BACKUP OF TABLESPACE 'USERS' BY PROCESS 5", 34, "expected the end of the statement"},
        {"", 1, "the statement is empty"},
        {"COMMIT WORK", 8, "expected the end of the statement"},
    };
    for (const auto& c : cases) {
        const std::string description = DescriptionOf([&] { instance.Execute(c.statement); });
        SCOPED_TRACE(description);
        // The space after the number matters: without it an expected 1 would also match 15 or 16.
        EXPECT_NE(description.find("The statement \"" + std::string(c.statement) + "\" cannot be read at position " +
                                   std::to_string(c.position) + " "),
                  std::string::npos);
        EXPECT_NE(description.find(c.described), std::string::npos);
        EXPECT_NE(description.find("Nothing was run"), std::string::npos);
    }
    // One of the texts begins with a complete DROP LOG GROUP 1, so this also shows that a text is
    // read to its end before anything runs.
    EXPECT_EQ(GroupsText(instance), before);
}

TEST(LumStatementLanguage, ReadsSizesQuotesAndLayout)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    instance.Execute("CREATE LOG GROUP 4 MEMBERS ('d.log') SIZE 500K");
    instance.Execute("CREATE LOG GROUP 5 MEMBERS ('e.log') SIZE 10M");
    // Without a size the group is recorded with 0.
    instance.Execute("CREATE LOG GROUP 6 MEMBERS ('f.log') REUSE");
    // Keywords and the size unit may be in lower case. The comma and brackets inside the quotes
    // belong to the name, so this group has two members, not three.
    instance.Execute("create log group 7 members ('g.log', 'it''s (1), g.log') size 2m");
    // ADD takes its list without brackets, and REUSE comes before TO.
    instance.Execute("ADD LOG MEMBERS 'x''y.log' REUSE TO LOG GROUP 4");
    // Tabs, line breaks and repeated spaces separate words just as one space does.
    instance.Execute("DROP\tLOG\n GROUP   3");
    instance.Execute("COMMIT");
    // Sizes are in kilobytes: 500K stays 500, 10M becomes 10 * 1024 = 10240 and 2m becomes 2048.
    EXPECT_EQ(GroupsText(instance), "1:1024[redo01a.log,redo01b.log] 2:1024[redo02a.log,redo02b.log] "
                                    "4:500[d.log,x'y.log] 5:10240[e.log] 6:0[f.log] 7:2048[g.log,it's (1), g.log] ");
}

} // namespace
