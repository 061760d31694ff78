// A member name an older dictionary holds, written before names were
// checked, with a control character in it: the objects open, rename and
// drop it, while every name they create is still held to the rule.

#include <sqlite3.h>

#include "redolog/page_fixture.h"

namespace {

using Button = CPropertySheet::Button;

// Puts a name with control characters straight into the dictionary file, then works on it through
// the pages and the objects. SetUp uses its own connection because the objects refuse to create
// such a name. Each test loads the member by that name, or its group by number, and reads the
// outcome back with FindGroup.
class OlderNameTest : public PageTest {
protected:
    // As an older console would have left it: redo01a.log of group 1 under this name.
    void SetUp() override
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((demo.instance()->Folder() + "/dictionary.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE log_member SET file_name = ?1 WHERE file_name = 'redo01a.log'", -1,
                                     &update, nullptr),
                  SQLITE_OK);
        // Bound as a parameter, the control characters need no quoting in the SQL. SQLITE_STATIC
        // tells SQLite not to copy the text, which holds because kOld outlives the statement.
        sqlite3_bind_text(update, 1, kOld, -1, SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        sqlite3_close(db);
        // An UPDATE that matches no row also ends with SQLITE_DONE, so only this comparison proves
        // that the name was changed.
        ASSERT_EQ(FindGroup(1)->members, (std::vector<std::string>{kOld, "redo01b.log"}));
    }

    // A tab and an escape character. The hex escape ends at the dot; a hex digit in its place
    // would be read as part of it.
    static constexpr const char* kOld = "old\tname\x1b.log";
};

TEST_F(OlderNameTest, TheMemberPageRenamesIt)
{
    ASSERT_TRUE(member.Init(kOld, &session, 0).Succeeded());
    Open(member);
    EXPECT_TRUE(desktop.Messages().empty()) << "the page shows the name without a refusal";
    EXPECT_EQ(Text(kMemberName), kOld);
    // Filling the field must not count as an edit, though the name breaks the rule for new ones.
    EXPECT_FALSE(member.IsModified());
    Do(Action::ReplaceText(kMemberName, "new.log"));
    Do(Action::PressButton(Button::OK));
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(FindGroup(1)->members, (std::vector<std::string>{"new.log", "redo01b.log"}));
}

TEST_F(OlderNameTest, TheMemberIsDroppedAndANewNameIsStillHeldToTheRule)
{
    SorvRedoLogMember created;
    const KelResult refused = created.Init("new\tname.log", &session, KelObject::kelInitCreate);
    EXPECT_EQ(refused.GetCause(), KelResult::kelCauseInvalidName);

    ASSERT_TRUE(member.Init(kOld, &session, 0).Succeeded());
    // The member's own name holds a tab too, yet this one is refused: the exception is for the
    // name it has, not for control characters.
    EXPECT_EQ(member.SetName("other\tname.log").GetCause(), KelResult::kelCauseInvalidName);
    EXPECT_TRUE(member.SetName("typed.log").Succeeded());
    // Accepted even after typed.log was set in between, so the name it was loaded with still
    // counts, and returning to it leaves nothing modified.
    EXPECT_TRUE(member.SetName(kOld).Succeeded()) << "back to the name it has";
    EXPECT_FALSE(member.IsModified());
    // The answer has to be queued before Drop asks for it.
    desktop.QueueAnswer(IDYES);
    EXPECT_TRUE(member.Drop().Succeeded());
    EXPECT_EQ(FindGroup(1)->members, (std::vector<std::string>{"redo01b.log"}));
}

TEST_F(OlderNameTest, ItsGroupTakesANewMemberAndIsDropped)
{
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    Open(group);
    EXPECT_TRUE(desktop.Messages().empty());
    EXPECT_EQ(Items(kMembers), (std::vector<std::string>{kOld, "redo01b.log"}));
    Do(Action::TypeText(kFile, "redo01c.log"));
    Do(Action::ClickOn(kAdd));
    Do(Action::PressButton(Button::OK));
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(FindGroup(1)->members, (std::vector<std::string>{kOld, "redo01b.log", "redo01c.log"}));

    // A fresh object loads the group as OK left it, so the drop covers three members, the odd name
    // among them.
    SorvRedoLogGroup again;
    ASSERT_TRUE(again.Init("1", &session, 0).Succeeded());
    desktop.QueueAnswer(IDYES);
    EXPECT_TRUE(again.Drop().Succeeded());
    EXPECT_EQ(FindGroup(1), nullptr);
}

} // namespace
