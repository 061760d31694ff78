// The session: keyed actions on a real demo instance, their journal, and the
// data sets they hand out.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/demo_session.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Sends keyed actions through a session over a demo instance and checks the rows, the log groups
// left behind, the refusal texts and the journal. Google Test builds a new fixture for each test,
// so a dropped group is back for the next one. Rows sends a query key and copies the data set into
// plain strings; Run sends a statement key and is meant for actions that succeed. Tests that
// expect a refusal or need the preview call the session directly, often inside DescriptionOf,
// which turns the exception into text to compare.
class LumSession : public ::testing::Test {
protected:
    // The rows of a query, read through the data set as the module reads them.
    std::vector<std::vector<std::string>> Rows(const char* key, std::initializer_list<const char*> params)
    {
        LumParamSet in = Params(params);
        // Starts at a non-null address that is no object, so the helper relies on the action to
        // overwrite it before the pointer is owned and read.
        LumDataSet* rows = reinterpret_cast<LumDataSet*>(1);
        EXPECT_EQ(session.DoDataSQLAction(key, rows, &in, nullptr), 0);
        // The data set belongs to the caller, so it is freed here once its cells are copied out.
        const std::unique_ptr<LumDataSet> owned(rows);
        // The outer vector holds rows and the inner ones columns: {{"1"}, {"2"}} is two rows of
        // one column, and a query that finds nothing gives an empty outer vector, written Cells{}
        // in the tests.
        std::vector<std::vector<std::string>> cells;
        for (int row = 0; row < owned->NumRows(); ++row) {
            cells.emplace_back();
            for (int column = 0; column < owned->NumColumns(); ++column)
                cells.back().push_back(owned->GetItem(row, column).str());
        }
        return cells;
    }

    // A refused action throws, which ends the calling test at that step; a nonzero return is only
    // recorded and the test goes on.
    void Run(const char* key, std::initializer_list<const char*> params)
    {
        LumParamSet in = Params(params);
        EXPECT_EQ(session.DoVoidSQLAction(key, &in, nullptr), 0);
    }

    // Must stay above the session: members are built in declaration order and destroyed in
    // reverse, and the session is built from the repository and instance held here.
    DemoInstance demo;
    CoMazSes session{demo.repository(), demo.instance()};
};

using Cells = std::vector<std::vector<std::string>>;

TEST_F(LumSession, EveryQueryOfTheRepositoryAnswersFromTheDictionary)
{
    // Data files come back with the instance's folder in front, unlike log members, which come
    // back as bare names, so the expected paths are put together at run time.
    const std::string datafiles = demo.instance()->Folder() + "/datafiles/";
    EXPECT_EQ(Rows("NextLogGroupNumber", {}), (Cells{{"4"}}));
    EXPECT_EQ(Rows("NavRedoGroups", {}), (Cells{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Rows("NavRedoLogfiles", {"2"}), (Cells{{"redo02a.log"}, {"redo02b.log"}}));
    // A group that does not exist gives no rows; it is not an error for a query.
    EXPECT_EQ(Rows("NavRedoLogfiles", {"9"}), Cells{});
    EXPECT_EQ(Rows("RedoLogfileSize", {"1"}), (Cells{{"1024"}}));
    EXPECT_EQ(Rows("GetLogFileGroupNumber", {"redo03b.log"}), (Cells{{"3"}}));
    EXPECT_EQ(Rows("GetLogFileGroupNumber", {"nope.log"}), Cells{});
    EXPECT_EQ(Rows("NavTablespaces", {}), (Cells{{"SYSTEM"}, {"USERS"}, {"TOOLS"}, {"INDX"}}));
    EXPECT_EQ(Rows("NavDatafiles", {"SYSTEM"}), (Cells{{datafiles + "system01.dbf"}, {datafiles + "system02.dbf"}}));

    Run("AddRedoLogGroup", {"7", "('g.log')", "SIZE 300K"});
    Run("DropRedoLogGroup", {"2"});
    // With groups 1, 3 and 7 left, the answer 8 shows that the next number is the highest plus
    // one. Filling the gap would give 2, and counting the groups would give 4.
    EXPECT_EQ(Rows("NextLogGroupNumber", {}), (Cells{{"8"}}));
    // SIZE 300K reads back as 300, so sizes are reported in kilobytes, as with the 1024 of the
    // first groups.
    EXPECT_EQ(Rows("RedoLogfileSize", {"7"}), (Cells{{"300"}}));
    EXPECT_EQ(Rows("NavRedoGroups", {}), (Cells{{"1"}, {"3"}, {"7"}}));
}

TEST_F(LumSession, EveryStatementOfTheRepositoryRuns)
{
    // The order matters: group 4 must exist before members are added to it, and e.log and f.log
    // must be there before one is renamed and the other dropped.
    Run("AddRedoLogGroup", {"4", "('d.log')", "SIZE 1M"});
    // The second parameter is the optional REUSE word; an empty one simply leaves it out of the
    // statement.
    Run("AddRedoLogMember", {"'e.log', 'f.log'", "", "4"});
    Run("AddRedoLogMember", {"'g.log'", "REUSE", "4"});
    Run("RenameRedoLogMember", {"e.log", "e2.log"});
    Run("DropRedoLogMember", {"f.log"});
    Run("DropRedoLogGroup", {"3"});
    Run("CommitSQL", {});
    // Group 4 went from d, e, f, g to d, e2, g: a renamed member keeps its place in the list, and
    // a dropped one leaves the rest in order.
    EXPECT_EQ(GroupsText(*demo.instance()),
              "1:1024[redo01a.log,redo01b.log] 2:1024[redo02a.log,redo02b.log] 4:1024[d.log,e2.log,g.log] ");
}

TEST_F(LumSession, ALiteralCannotBreakOutOfItsQuotes)
{
    // Put between quotes unchanged, this text would close the literal after x and leave a second
    // statement behind it.
    const char* hostile = "x'; DROP LOG GROUP 1; --";
    Run("RenameRedoLogMember", {"redo01a.log", hostile});
    // The name is stored exactly as given, quote included, and takes the place of redo01a.log at
    // the head of the group.
    EXPECT_EQ(Rows("NavRedoLogfiles", {"1"}), (Cells{{hostile}, {"redo01b.log"}}));
    EXPECT_EQ(Rows("GetLogFileGroupNumber", {hostile}), (Cells{{"1"}}));
    // The module quotes members itself: a doubled quote stays inside the name...
    Run("AddRedoLogMember", {"'y''; DROP LOG GROUP 2; --'", "", "2"});
    // The doubled quote in the list is read as one, so the stored name has a single quote and the
    // DROP is just part of it.
    EXPECT_EQ(Rows("NavRedoLogfiles", {"2"}), (Cells{{"redo02a.log"}, {"redo02b.log"}, {"y'; DROP LOG GROUP 2; --"}}));
    // ...and a list that ends its quote early is refused before anything runs.
    LumParamSet breakout = Params({"'z'; DROP LOG GROUP 3; --'", "", "3"});
    EXPECT_THROW(session.DoVoidSQLAction("AddRedoLogMember", &breakout, nullptr), COleDispatchException);
    // Group 3 and both its members are still there, so neither the part before the semicolon nor
    // the part after it took effect.
    EXPECT_EQ(Rows("NavRedoGroups", {}), (Cells{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Rows("NavRedoLogfiles", {"3"}), (Cells{{"redo03a.log"}, {"redo03b.log"}}));
}

TEST_F(LumSession, JournalsEveryActionWithItsOutcome)
{
    // One set serves the preview, the drop that works and the same drop again, which is refused
    // because group 3 is gone by then.
    LumParamSet drop = Params({"3"});
    DruString preview;
    session.DoSQLActionText("DropRedoLogGroup", preview, &drop, nullptr);
    session.DoVoidSQLAction("DropRedoLogGroup", &drop, nullptr);
    const std::string refused = DescriptionOf([&] { session.DoVoidSQLAction("DropRedoLogGroup", &drop, nullptr); });
    // Fails the number check on the parameter, so its journal entry has the parameter and the
    // error but an empty text.
    LumParamSet bad = Params({"abc"});
    const std::string badNumber = DescriptionOf([&] { session.DoVoidSQLAction("DropRedoLogGroup", &bad, nullptr); });
    LumParamSet group = Params({"1"});
    LumDataSet* rows = nullptr;
    session.DoDataSQLAction("NavRedoLogfiles", rows, &group, nullptr);
    delete rows;

    EXPECT_EQ(preview, "DROP LOG GROUP 3");
    EXPECT_NE(refused.find("The redo log group 3 does not exist"), std::string::npos) << refused;
    EXPECT_NE(badNumber.find("Parameter 1 of DropRedoLogGroup must be a decimal number, but it is 'abc'"),
              std::string::npos)
        << badNumber;

    using Kind = LumJournalEntry::Kind;
    // Entries are expected in the order the actions were sent. For a query the text keeps its ?1
    // placeholder, and the value appears only among the parameters. The error of a refused action
    // is the full description the caller got.
    const struct {
        Kind kind;
        const char* key;
        std::vector<std::string> parameters;
        std::string text;
        bool ok;
        std::string error;
    } expected[] = {
        // The preview is not among the actions sent; it is kept apart.
        {Kind::Void, "DropRedoLogGroup", {"3"}, "DROP LOG GROUP 3", true, ""},
        {Kind::Void, "DropRedoLogGroup", {"3"}, "DROP LOG GROUP 3", false, refused},
        // Refused before anything was rendered or run.
        {Kind::Void, "DropRedoLogGroup", {"abc"}, "", false, badNumber},
        {Kind::Data,
         "NavRedoLogfiles",
         {"1"},
         "SELECT file_name FROM log_member WHERE group_no = ?1 ORDER BY seq",
         true,
         ""},
    };
    const std::vector<LumJournalEntry>& journal = session.GetJournal();
    // Stops the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(journal.size(), std::size(expected));
    for (size_t i = 0; i < journal.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(journal[i].kind, expected[i].kind);
        EXPECT_EQ(journal[i].key, expected[i].key);
        ASSERT_EQ(journal[i].parameters.size(), expected[i].parameters.size());
        for (size_t p = 0; p < expected[i].parameters.size(); ++p)
            EXPECT_EQ(journal[i].parameters[p].str(), expected[i].parameters[p]);
        EXPECT_EQ(journal[i].text.str(), expected[i].text);
        EXPECT_EQ(journal[i].ok, expected[i].ok);
        EXPECT_EQ(journal[i].error.str(), expected[i].error);
    }
    const LumJournalEntry* shown = session.GetLastPreview("DropRedoLogGroup");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text.str(), "DROP LOG GROUP 3");
    // Without a key the latest preview of any key is returned; only one was made here, so both
    // calls give the same entry.
    EXPECT_EQ(session.GetLastPreview(), shown);
    // Clears the kept previews along with the actions, so the entry pointer fetched above must not
    // be used after this.
    session.ClearJournal();
    EXPECT_TRUE(session.GetJournal().empty());
    EXPECT_EQ(session.GetLastPreview(), nullptr);
}

TEST_F(LumSession, PreviewIsTheStatementThatRuns)
{
    // Each action builds on the ones before it: f.log goes into group 4, is renamed to o'f.log and
    // is then dropped under that name.
    const std::vector<std::pair<const char*, std::vector<const char*>>> actions = {
        {"AddRedoLogGroup", {"4", "('d.log', 'it''s.log')", "REUSE"}},
        {"AddRedoLogGroup", {"5", "('e.log')", "SIZE 2M"}},
        {"AddRedoLogMember", {"'f.log'", "", "4"}},
        {"RenameRedoLogMember", {"f.log", "o'f.log"}},
        {"DropRedoLogMember", {"o'f.log"}},
        {"AddRedoLogGroup", {"6", "('x.log')", ""}}, // refused by the instance: no size
    };
    for (const auto& [key, params] : actions) {
        SCOPED_TRACE(key);
        LumParamSet in;
        for (const char* param : params)
            in.AddItem(param);
        DruString preview;
        // Returns 0 even for the last action, since the missing size is refused only when the
        // instance runs the statement.
        EXPECT_EQ(session.DoSQLActionText(key, preview, &in, nullptr), 0);
        // Leaves the journal to the one action that follows, so entry 0 is the one to compare.
        session.ClearJournal();
        // Catches the refusal of the last action, whose journal entry must still hold the text
        // that was sent.
        DescriptionOf([&] { session.DoVoidSQLAction(key, &in, nullptr); });
        ASSERT_EQ(session.GetJournal().size(), 1u);
        EXPECT_EQ(session.GetJournal()[0].text, preview);
    }
    // REUSE without a size is recorded as 0 and SIZE 2M as 2048. Group 6 is absent because it was
    // refused.
    EXPECT_EQ(GroupsText(*demo.instance()), "1:1024[redo01a.log,redo01b.log] 2:1024[redo02a.log,redo02b.log] "
                                            "3:1024[redo03a.log,redo03b.log] 4:0[d.log,it's.log] 5:2048[e.log] ");
}

TEST_F(LumSession, TheLatestPreviewOfAKeyHoldsOnlyItsOwnOutcome)
{
    // One parameter set refilled, as an object refills its own at every
    // keystroke: nothing of an earlier, longer fill or outcome may show.
    const struct {
        std::vector<const char*> params;
        const char* text;
        const char* error;
    } steps[] = {
        {{"4", "('a-long-member-file-name.log', 'it''s.log')", "SIZE 2M"},
         "CREATE LOG GROUP 4 MEMBERS ('a-long-member-file-name.log', 'it''s.log') SIZE 2M",
         ""},
        {{"x", "('d.log')", ""}, "", "Parameter 1 of AddRedoLogGroup must be a decimal number"},
        {{"5", "('d.log')", "REUSE", "extra"}, "", "('extra') is one too many"},
        {{"6", "('e.log')", ""}, "CREATE LOG GROUP 6 MEMBERS ('e.log')", ""},
    };
    LumParamSet in;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        in.ClearItems();
        for (const char* param : step.params)
            in.AddItem(param);
        // A marker that shows whether the call wrote to the caller's string.
        DruString text("as before");
        const std::string error =
            DescriptionOf([&] { session.DoSQLActionText("AddRedoLogGroup", text, &in, nullptr); });
        const LumJournalEntry* entry = session.GetLastPreview("AddRedoLogGroup");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text.str(), step.text);
        // The first character of the expected error is zero only for an empty string, so this
        // expects ok exactly for the steps that name no error.
        EXPECT_EQ(entry->ok, *step.error == 0);
        EXPECT_EQ(entry->error.str(), error);
        EXPECT_NE(error.find(step.error), std::string::npos) << error;
        EXPECT_EQ(text, *step.error ? "as before" : step.text) << "a failed preview leaves the caller's text alone";
        ASSERT_EQ(entry->parameters.size(), step.params.size());
        for (size_t i = 0; i < step.params.size(); ++i)
            EXPECT_EQ(entry->parameters[i], step.params[i]);
    }
    EXPECT_TRUE(session.GetJournal().empty()) << "previews are not actions sent";
    // The last fill has items 0 to 2; index 3 held 'extra' in the fill before it.
    EXPECT_THROW(in.GetItem(3), std::out_of_range) << "an item behind the count is gone, though its storage stays";
}

TEST_F(LumSession, RefusesAKeyOfTheWrongKind)
{
    LumParamSet none;
    const std::string asVoid = DescriptionOf([&] { session.DoVoidSQLAction("NavRedoGroups", &none, nullptr); });
    EXPECT_NE(asVoid.find("'NavRedoGroups' is a query"), std::string::npos) << asVoid;
    DruString text;
    EXPECT_NE(DescriptionOf([&] { session.DoSQLActionText("NavRedoGroups", text, &none, nullptr); }).find("is a query"),
              std::string::npos);
    LumParamSet group = Params({"1"});
    // Starts non-null so that the null check below proves the refusing call reset the pointer
    // itself.
    LumDataSet* rows = reinterpret_cast<LumDataSet*>(1);
    const std::string asData =
        DescriptionOf([&] { session.DoDataSQLAction("DropRedoLogGroup", rows, &group, nullptr); });
    EXPECT_NE(asData.find("'DropRedoLogGroup' is a statement"), std::string::npos) << asData;
    EXPECT_EQ(rows, nullptr);
    // Position 0 means the text still begins with group 1, so the refused drop did not run.
    EXPECT_EQ(GroupsText(*demo.instance()).find("1:1024"), 0u);
}

TEST_F(LumSession, ACellOutsideTheRowsIsAnError)
{
    LumParamSet group = Params({"1"});
    LumDataSet* rows = nullptr;
    session.DoDataSQLAction("NavRedoLogfiles", rows, &group, nullptr);
    const std::unique_ptr<LumDataSet> owned(rows);
    ASSERT_EQ(owned->NumRows(), 2);
    ASSERT_EQ(owned->NumColumns(), 1);
    EXPECT_EQ(owned->GetKey(), "NavRedoLogfiles");
    EXPECT_EQ(owned->GetItem(1, 0), "redo01b.log");
    // One step past the last row, one past the last column, and a negative index for each; valid
    // cells here are (0, 0) and (1, 0).
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{2, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
        // The named captures copy row and column because C++17 does not let a lambda capture
        // structured bindings directly.
        const std::string description = DescriptionOf([&, row = row, column = column] { owned->GetItem(row, column); });
        EXPECT_NE(description.find("'NavRedoLogfiles' returned 2 rows of 1 column, so there is no value at row " +
                                   std::to_string(row) + ", column " + std::to_string(column)),
                  std::string::npos)
            << description;
    }
    // With no rows there is no column count either, so even cell (0, 0) is refused.
    const LumDataSet empty("GetLogFileGroupNumber", {});
    EXPECT_NE(DescriptionOf([&] { empty.GetItem(0, 0); }).find("returned 0 rows of 0 columns"), std::string::npos);
}

TEST_F(LumSession, SessionNameIsTheInstanceName)
{
    // The name comes back through the argument; the return value is only the status, 0 for
    // success.
    DruString name;
    EXPECT_EQ(session.GetSessionName(name), 0);
    EXPECT_EQ(name, "DEMO");
}

} // namespace
