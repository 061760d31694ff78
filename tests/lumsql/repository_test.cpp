/*
 * Checks how a repository file is parsed and how its entries become SQL. Each entry has a key, a
 * kind and a text with typed placeholders such as {1:number}. Statements go through Render, which
 * puts checked parameters into the text, while queries go through Bind, which leaves ?1 in the SQL
 * and hands the values over separately. Most tests load the repository of the installation home,
 * so they hold its entries to their expected form as well; the parser tests write small files of
 * their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lumsql/lumrepository.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// One statement key with its parameters in order and the exact text Render must give.
struct RenderCase {
    const char* key;
    std::vector<const char*> params;
    const char* expected;
};

TEST(LumRepository, RendersStatementsWithTypedParameters)
{
    const auto repository = LumRepository::LoadFromHome();
    // Two kinds of text behave differently here. A members parameter arrives already quoted and
    // goes in as it stands, while a literal arrives plain and is quoted by Render: it's.log
    // becomes 'it''s.log'. That doubling keeps x'; DROP LOG GROUP 1; -- inside one quoted name.
    const RenderCase cases[] = {
        {"AddRedoLogGroup",
         {"4", "('a.log', 'b.log')", "SIZE 500K"},
         "CREATE LOG GROUP 4 MEMBERS ('a.log', 'b.log') SIZE 500K"},
        {"AddRedoLogGroup", {"4", "('a.log')", "REUSE"}, "CREATE LOG GROUP 4 MEMBERS ('a.log') REUSE"},
        // An empty clause leaves no double or trailing blank behind.
        {"AddRedoLogGroup", {"4", "('a.log')", ""}, "CREATE LOG GROUP 4 MEMBERS ('a.log')"},
        {"AddRedoLogMember", {"'a.log', 'b.log'", "", "2"}, "ADD LOG MEMBERS 'a.log', 'b.log' TO LOG GROUP 2"},
        {"AddRedoLogMember", {"'a.log'", "REUSE", "2"}, "ADD LOG MEMBERS 'a.log' REUSE TO LOG GROUP 2"},
        {"AddRedoLogMember", {"", "", "2"}, "ADD LOG MEMBERS TO LOG GROUP 2"},
        // Quoted names may hold doubled quotes, commas, blanks and parentheses.
        {"AddRedoLogMember", {"'it''s, (old) .log'", "", "1"}, "ADD LOG MEMBERS 'it''s, (old) .log' TO LOG GROUP 1"},
        {"AddRedoLogGroup", {"5", "()", "SIZE 10M"}, "CREATE LOG GROUP 5 MEMBERS () SIZE 10M"},
        {"RenameRedoLogMember",
         {"it's.log", "x'; DROP LOG GROUP 1; --"},
         "RENAME LOG MEMBER 'it''s.log' TO 'x''; DROP LOG GROUP 1; --'"},
        {"DropRedoLogMember", {""}, "DROP LOG MEMBER ''"},
        {"DropRedoLogGroup", {"-3"}, "DROP LOG GROUP -3"},
        {"CommitSQL", {}, "COMMIT"},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.expected);
        LumParamSet params;
        // The order of adding gives the parameter numbers, starting at 1.
        for (const char* param : c.params)
            params.AddItem(param);
        EXPECT_EQ(repository->Render(c.key, &params), c.expected);
    }
    // For an entry without parameters, a null set counts as an empty one.
    EXPECT_EQ(repository->Render("CommitSQL", nullptr), "COMMIT");
}

// A key and parameters that Render must refuse.
struct RefusalCase {
    const char* key;
    std::vector<const char*> params;
    std::vector<const char*> described; // parts the description must hold
};

TEST(LumRepository, RefusesParametersOfTheWrongForm)
{
    const auto repository = LumRepository::LoadFromHome();
    // Each type has its own message, shared by all the keys that use the type.
    const char* notDecimal = "must be a decimal number";
    const char* notMembers = "must be a list of quoted file names";
    const char* notSizing = "must be empty, REUSE or a size";
    // A number is digits with at most a minus in front, and no plus or blanks; twenty nines exceed
    // the 18 digits allowed, a length that fits into 64 bits. Members are quoted names parted by a
    // comma and one blank, so ('a.log','b.log') fails. A sizing is empty, REUSE, or SIZE with one
    // blank and a number ending in K or M, in capitals; SIZE 10G and a combination with REUSE both
    // fail.
    const RefusalCase cases[] = {
        {"DropRedoLogGroup", {"abc"}, {"Parameter 1 of DropRedoLogGroup", notDecimal, "'abc'", "Nothing was run"}},
        {"DropRedoLogGroup", {""}, {"Parameter 1 of DropRedoLogGroup", notDecimal}},
        {"DropRedoLogGroup", {"+1"}, {notDecimal}},
        {"DropRedoLogGroup", {" 1"}, {notDecimal}},
        {"DropRedoLogGroup", {"1 "}, {notDecimal}},
        {"DropRedoLogGroup", {"-"}, {notDecimal}},
        {"DropRedoLogGroup", {"1; DROP LOG GROUP 2"}, {notDecimal}},
        {"DropRedoLogGroup", {"99999999999999999999"}, {"at most 18 digits"}},
        {"AddRedoLogGroup", {"4x", "('a.log')", ""}, {"Parameter 1 of AddRedoLogGroup", notDecimal}},
        {"AddRedoLogGroup", {"4", "('a.log','b.log')", ""}, {"Parameter 2 of AddRedoLogGroup", notMembers}},
        {"AddRedoLogGroup", {"4", "('a.log', 'b.log'", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogGroup", {"4", "'a.log')", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogGroup", {"4", "(a.log)", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogGroup", {"4", "( 'a.log' )", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogGroup", {"4", "('a.log') SIZE 1M", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogGroup", {"4", "('a.log)", ""}, {"Parameter 2", notMembers}},
        {"AddRedoLogMember", {"'x'; DROP LOG GROUP 1; --'", "", "1"}, {"Parameter 1 of AddRedoLogMember", notMembers}},
        {"AddRedoLogMember", {"'a.log',", "", "1"}, {"Parameter 1", notMembers}},
        {"AddRedoLogGroup", {"4", "('a.log')", "SIZE 10"}, {"Parameter 3 of AddRedoLogGroup", notSizing}},
        {"AddRedoLogGroup", {"4", "('a.log')", "SIZE 10G"}, {"Parameter 3", notSizing}},
        {"AddRedoLogGroup", {"4", "('a.log')", "size 10M"}, {"Parameter 3", notSizing}},
        {"AddRedoLogGroup", {"4", "('a.log')", "SIZE  10M"}, {"Parameter 3", notSizing}},
        {"AddRedoLogGroup", {"4", "('a.log')", "SIZE 1M REUSE"}, {"Parameter 3", notSizing}},
        {"AddRedoLogGroup", {"4", "('a.log')", "REUSE "}, {"Parameter 3", notSizing}},
        {"AddRedoLogMember", {"'a.log'", "TO LOG GROUP 2", "1"}, {"Parameter 2 of AddRedoLogMember", notSizing}},
        {"DropRedoLogGroup", {}, {"Parameter 1 of DropRedoLogGroup is missing", "takes 1 parameter, but 0 were given"}},
        {"AddRedoLogGroup",
         {"4", "('a.log')"},
         {"Parameter 3 of AddRedoLogGroup is missing", "takes 3 parameters, but 2 were given"}},
        {"DropRedoLogGroup", {"1", "2"}, {"Parameter 2 of DropRedoLogGroup ('2') is one too many"}},
        {"CommitSQL", {"x"}, {"Parameter 1 of CommitSQL ('x') is one too many"}},
        {"NoSuchKey", {}, {"has no entry 'NoSuchKey'", "lumsql.rep"}},
        {"NavRedoGroups", {}, {"'NavRedoGroups' is a query", "data action"}},
    };
    for (const RefusalCase& c : cases) {
        LumParamSet params;
        for (const char* param : c.params)
            params.AddItem(param);
        // Called before the trace is set up, so that the trace can show the description next to
        // the key.
        const std::string description = DescriptionOf([&] { repository->Render(c.key, &params); });
        SCOPED_TRACE(std::string(c.key) + ": " + description);
        // An empty description means that Render accepted the parameters, and then there is
        // nothing to search for the parts.
        ASSERT_FALSE(description.empty());
        for (const char* part : c.described)
            EXPECT_NE(description.find(part), std::string::npos) << part;
    }
    // Where a parameter is required, a null set is refused as missing instead of being followed.
    EXPECT_NE(DescriptionOf([&] { repository->Render("DropRedoLogGroup", nullptr); }).find("is missing"),
              std::string::npos);
}

TEST(LumRepository, BindsQueryParametersAsValues)
{
    const auto repository = LumRepository::LoadFromHome();

    const LumParamSet group = Params({"2"});
    const LumBoundQuery files = repository->Bind("NavRedoLogfiles", &group);
    // The placeholder {1:number} turns into SQLite's numbered form ?1, and the value travels
    // beside the SQL.
    EXPECT_EQ(files.sql, "SELECT file_name FROM log_member WHERE group_no = ?1 ORDER BY seq");
    // An ASSERT, since the next lines read the first element.
    ASSERT_EQ(files.values.size(), 1u);
    // A number parameter is converted, so the text "2" arrives as the number 2.
    EXPECT_TRUE(files.values[0].isNumber);
    EXPECT_EQ(files.values[0].number, 2);

    const LumParamSet name = Params({"x'; DROP"});
    const LumBoundQuery lookup = repository->Bind("GetLogFileGroupNumber", &name);
    EXPECT_EQ(lookup.sql.find('\''), std::string::npos) << "a value never becomes part of the SQL";
    ASSERT_EQ(lookup.values.size(), 1u);
    EXPECT_FALSE(lookup.values[0].isNumber);
    // The quote is not doubled here, unlike in Render: a bound value is not part of any SQL text,
    // and doubling would change the name being looked up.
    EXPECT_EQ(lookup.values[0].text, "x'; DROP");

    const LumParamSet bad = Params({"abc"});
    // Bind checks the type just as Render does, and names the key and the parameter in the same
    // way.
    const std::string description = DescriptionOf([&] { repository->Bind("RedoLogfileSize", &bad); });
    EXPECT_NE(description.find("Parameter 1 of RedoLogfileSize must be a decimal number, but it is 'abc'"),
              std::string::npos)
        << description;
    // The two calls exclude each other: Bind refuses a statement, as Render refuses a query in the
    // test above.
    EXPECT_NE(DescriptionOf([&] { repository->Bind("DropRedoLogGroup", &group); }).find("is a statement"),
              std::string::npos);
    // NavRedoGroups takes no parameter, so the one in the set is too many.
    EXPECT_NE(DescriptionOf([&] { repository->Bind("NavRedoGroups", &group); }).find("one too many"),
              std::string::npos);
}

TEST(LumRepository, HomeRepositoryHasEveryKeyWithItsKindAndParameters)
{
    const auto repository = LumRepository::LoadFromHome();
    using T = LumParamType;
    // The types stand in the order of the parameter numbers. A caller passes parameters by
    // position, so a change in this order would break it: AddRedoLogGroup takes the group number
    // first, AddRedoLogMember takes it last.
    const struct {
        const char* key;
        LumEntryKind kind;
        std::vector<LumParamType> types;
    } expected[] = {
        {"NextLogGroupNumber", LumEntryKind::Query, {}},
        {"NavRedoLogfiles", LumEntryKind::Query, {T::Number}},
        {"RedoLogfileSize", LumEntryKind::Query, {T::Number}},
        {"AddRedoLogGroup", LumEntryKind::Statement, {T::Number, T::Members, T::Sizing}},
        {"AddRedoLogMember", LumEntryKind::Statement, {T::Members, T::Sizing, T::Number}},
        {"DropRedoLogGroup", LumEntryKind::Statement, {T::Number}},
        {"GetLogFileGroupNumber", LumEntryKind::Query, {T::Literal}},
        {"CommitSQL", LumEntryKind::Statement, {}},
        {"RenameRedoLogMember", LumEntryKind::Statement, {T::Literal, T::Literal}},
        {"DropRedoLogMember", LumEntryKind::Statement, {T::Literal}},
        {"NavRedoGroups", LumEntryKind::Query, {}},
        {"NavTablespaces", LumEntryKind::Query, {}},
        {"NavDatafiles", LumEntryKind::Query, {T::Literal}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        const LumRepositoryEntry* entry = repository->Find(e.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, e.kind);
        // The loop below uses the number of expected types as an index into placeholders, so the
        // sizes have to agree first.
        ASSERT_EQ(entry->placeholders.size(), e.types.size());
        EXPECT_EQ(entry->parameterCount, static_cast<int>(e.types.size()));
        for (size_t i = 0; i < e.types.size(); ++i) {
            EXPECT_EQ(entry->placeholders[i].type, e.types[i]);
            // Parameter numbers start at 1 and the vector at 0, hence the shift. Placeholders are
            // also expected in rising order in the text.
            EXPECT_EQ(entry->placeholders[i].index, static_cast<int>(i) + 1);
        }
    }
    // Find answers an unknown key with null, whereas Render raises an exception for it.
    EXPECT_EQ(repository->Find("nextloggroupnumber"), nullptr) << "keys are matched exactly";
}

TEST(LumRepository, ReadsCommentsContinuationsAndCrLf)
{
    TempDir dir;
    // Holds CRLF line ends, an empty line, a comment indented inside an entry, and continuation
    // lines that start with blanks or a tab.
    WriteFileBytes(dir / "r.rep", "# comment\r\n\r\n[Sum]\r\nquery: SELECT {1:number}\r\n  # note\r\n\t+ {2:number}\r\n"
                                  "[Drop]\r\nstatement:\r\n    DROP LOG GROUP {1:number}\r\n");
    const auto repository = LumRepository::LoadFile((dir / "r.rep").string());
    ASSERT_NE(repository->Find("Sum"), nullptr);
    // A continuation is joined with a single blank and loses its own indentation; the comment
    // between the two parts leaves no trace.
    EXPECT_EQ(repository->Find("Sum")->text, "SELECT {1:number} + {2:number}");
    EXPECT_EQ(repository->Find("Sum")->parameterCount, 2);
    const LumParamSet one = Params({"1"});
    // The text may start on the line after the word "statement:", without a leading blank in the
    // result.
    EXPECT_EQ(repository->Render("Drop", &one), "DROP LOG GROUP 1");
}

TEST(LumRepository, RefusesADamagedFileNamingTheLine)
{
    TempDir dir;
    const struct {
        const char* content;
        const char* line;
        const char* described;
    } cases[] = {
        {"SELECT 1\n", "line 1", "neither an entry key"},
        {"  SELECT 1\n", "line 1", "no entry text precedes"},
        {"# c\n[K]\nselect: 1\n", "line 3", "neither an entry key"},
        {"[K]\nquery: SELECT 1\nstatement: COMMIT\n", "line 3", "has its text already"},
        {"query: SELECT 1\n", "line 1", "must follow an entry key"},
        {"[K\nquery: SELECT 1\n", "line 1", "is not an entry key"},
        {"[A key]\nquery: SELECT 1\n", "line 1", "is not an entry key"},
        {"[K]\n[L]\nstatement: COMMIT\n", "line 1", "[K] has no text"},
        {"[K]\n", "line 1", "[K] has no text"},
        {"[K]\nstatement: COMMIT\n[K]\nstatement: COMMIT\n", "line 3", "used twice"},
        {"[K]\nquery: SELECT 1\n  WHERE {1:members}\n", "line 3", "number and literal placeholders only"},
        {"[K]\nquery: SELECT {1:sizing}\n", "line 2", "number and literal placeholders only"},
        {"[K]\nstatement: DROP LOG GROUP {1:numbr}\n", "line 2", "unknown type"},
        {"[K]\nstatement: DROP LOG GROUP {1:number\n", "line 2", "no closing '}'"},
        {"[K]\nstatement: DROP LOG GROUP 1}\n", "line 2", "without its '{'"},
        {"[K]\nstatement: DROP LOG GROUP {0:number}\n", "line 2", "parameter number of 1 or more"},
        {"[K]\nstatement: DROP LOG GROUP {number}\n", "line 2", "{N:type}"},
        {"[K]\nstatement: DROP LOG GROUP {2:number}\n", "line 1", "but not parameter 1"},
        {"[K]\nstatement: RENAME LOG MEMBER {1:literal} TO {1:number}\n", "line 2", "as literal and as number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteFileBytes(dir / "bad.rep", c.content);
        const std::string description = DescriptionOf([&] { LumRepository::LoadFile((dir / "bad.rep").string()); });
        EXPECT_NE(description.find("bad.rep' is damaged at " + std::string(c.line) + ":"), std::string::npos)
            << description;
        EXPECT_NE(description.find(c.described), std::string::npos) << description;
    }
    // A file that does not exist gets its own message and is not called damaged.
    const std::string missing = DescriptionOf([&] { LumRepository::LoadFile((dir / "none.rep").string()); });
    EXPECT_NE(missing.find("none.rep' does not exist"), std::string::npos) << missing;
}

TEST(LumRepository, HomePathIsBelowTheInstallationHome)
{
    const char* home = std::getenv("ZUNDER_HOME");
    // Building a std::string from a null pointer is undefined, so an unset variable has to end the
    // test here.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(LumRepository::HomePath(), std::string(home) + "/sql/lumsql.rep");
}

} // namespace
