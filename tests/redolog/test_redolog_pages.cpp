// The redo log group and member pages, driven through the headless desktop
// as a person would, in the console's property sheet on a real instance.

#include "pim/pimradiobuttons.h"
#include "redolog/page_fixture.h"

namespace {

// Drives the redo log pages with the actions of a user and checks both what the controls show and
// what the object behind them holds. The object has to be initialised before Open, because the
// page fills itself from it. After that each edit made with Do reaches the object at once, and the
// statement it would give can be read from the Text entries of the journal, while pressing OK
// sends it. Answers for message boxes and file dialogs are queued before the action that raises
// them.
class GroupPageTest : public PageTest {
protected:
    // The group is given no name; the page then offers the next free number.
    void OpenNew()
    {
        ASSERT_TRUE(group.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
        Open(group);
    }
    // The third parameter holds either the size, such as SIZE 100K, or the word REUSE, so the two
    // exclude each other in the statement.
    std::string SizeClause() { return ParametersOf("AddRedoLogGroup", Kind::Text)[2]; }
};

TEST_F(GroupPageTest, NewGroupPageStartsFromTheGroup)
{
    OpenNew();
    // The instance holds groups 1 to 3, so the new one is offered as 4.
    EXPECT_EQ(Text(kName), "4");
    EXPECT_TRUE(Enabled(kName));
    EXPECT_EQ(Page().IsDlgButtonChecked(kSize), 1u);
    EXPECT_EQ(Page().IsDlgButtonChecked(kReuse), 0u);
    EXPECT_FALSE(Enabled(kAdd));
    EXPECT_FALSE(Enabled(kRemove));
    // An ASSERT, because the cast below is valid only if the control really is of this class.
    ASSERT_TRUE(Control(kUnits).IsKindOf(RUNTIME_CLASS(PimRadioButtons))) << "the unit group is bound at start";
    EXPECT_EQ(static_cast<PimRadioButtons&>(Control(kUnits)).GetButtonCount(), 2);
}

TEST_F(GroupPageTest, ReuseSetsTheSizeAsideAndSizeBringsItBack)
{
    OpenNew();
    Do(Action::TypeText(kSizeNumber, "100"));
    EXPECT_EQ(group.GetSizeNumber(), 100u);

    Do(Action::ClickOn(kReuse));
    EXPECT_EQ(Text(kSizeNumber), "");
    EXPECT_FALSE(Enabled(kSizeNumber));
    EXPECT_FALSE(Enabled(kUnits));
    EXPECT_EQ(group.GetReuse(), 1);
    EXPECT_EQ(SizeClause(), "REUSE");

    // The size box is empty by now. Saving its content again on this click would replace the kept
    // 100 with nothing, and the size click could not bring it back.
    Do(Action::ClickOn(kReuse));
    Do(Action::ClickOn(kSize));
    EXPECT_EQ(Text(kSizeNumber), "100") << "a second reuse click keeps the first saved size";
    EXPECT_TRUE(Enabled(kSizeNumber));
    EXPECT_TRUE(Enabled(kUnits));
    EXPECT_EQ(group.GetReuse(), 0);
    EXPECT_EQ(group.GetSizeNumber(), 100u);
    EXPECT_EQ(SizeClause(), "SIZE 100K");

    // Size chosen without reuse first keeps what is typed.
    Do(Action::ReplaceText(kSizeNumber, "7"));
    // Reuse is off, so there is nothing to restore; putting the old 100 back here would wipe out
    // the 7.
    Do(Action::ClickOn(kSize));
    EXPECT_EQ(Text(kSizeNumber), "7");
    EXPECT_EQ(group.GetSizeNumber(), 7u);
}

TEST_F(GroupPageTest, TheSecondUnitButtonGivesMegabytes)
{
    OpenNew();
    Do(Action::TypeText(kSizeNumber, "10"));
    // Buttons count from 0: the first is K, the second M. Only the unit changes; the number stays
    // 10 and is not converted.
    Do(Action::ChooseButton(kUnits, 1));
    EXPECT_EQ(group.GetSizeNumber(), 10u);
    EXPECT_EQ(group.GetSizeUnits(), SorvUnitM);
    EXPECT_EQ(SizeClause(), "SIZE 10M");
    Do(Action::ChooseButton(kUnits, 0));
    EXPECT_EQ(group.GetSizeUnits(), SorvUnitK);
}

TEST_F(GroupPageTest, MembersOfANewGroupAreAddedTwiceAndRemovedFromAnyPlace)
{
    OpenNew();
    Do(Action::TypeText(kFile, "a.log"));
    EXPECT_TRUE(Enabled(kAdd));
    Do(Action::ClickOn(kAdd));
    EXPECT_EQ(Text(kFile), "");
    // Adding empties the file box, and Add is enabled only while there is text in it.
    EXPECT_FALSE(Enabled(kAdd));
    Do(Action::TypeText(kFile, "a.log"));
    Do(Action::ClickOn(kAdd));
    Do(Action::TypeText(kFile, "b.log"));
    Do(Action::ClickOn(kAdd));
    EXPECT_EQ(Items(kMembers), (std::vector<std::string>{"a.log", "a.log", "b.log"}));
    EXPECT_EQ(MembersOf(group), (std::vector<std::string>{"a.log", "a.log", "b.log"}));

    // Removal goes by position, not by name: taking entry 0 leaves the second a.log in place, in
    // the list and in the group alike.
    Do(Action::SelectEntry(kMembers, 0));
    EXPECT_TRUE(Enabled(kRemove));
    Do(Action::ClickOn(kRemove));
    EXPECT_FALSE(Enabled(kRemove)) << "until the next selection";
    EXPECT_EQ(Items(kMembers), (std::vector<std::string>{"a.log", "b.log"}));
    EXPECT_EQ(MembersOf(group), (std::vector<std::string>{"a.log", "b.log"}));
}

TEST_F(GroupPageTest, BrowsingPutsOnlyTheFileName)
{
    OpenNew();
    // The picked path has a folder, which the page cuts off, so only redo09.dbf reaches the box.
    desktop.Queue(Action::PickFileNamed("/some/other/folder/redo09.dbf"));
    Do(Action::ClickOn(kBrowse));
    EXPECT_EQ(Text(kFile), "redo09.dbf");
    const auto dialogs = desktop.EntriesOf(TranscriptEntry::Kind::FileDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    DruString filter;
    // The expected filter is loaded from the message file rather than spelled out here, so the
    // check follows its wording.
    filter.LoadMessage(6002, "QRB", 0);
    EXPECT_NE(dialogs[0].text.Find("open dialog: extension \"dbf\", file \"*.dbf\", flags 0"), -1)
        << dialogs[0].text.str();
    EXPECT_NE(dialogs[0].text.Find(filter), -1);

    desktop.Queue(Action::CancelFileDialog());
    Do(Action::ClickOn(kBrowse));
    EXPECT_EQ(Text(kFile), "redo09.dbf") << "a cancelled dialog changes nothing";
}

TEST_F(GroupPageTest, ExistingMembersCannotBeRemoved)
{
    ASSERT_TRUE(group.Init("2", &session, 0).Succeeded());
    const std::vector<std::string> loaded = MembersOf(group);
    Open(group);
    EXPECT_EQ(Items(kMembers), loaded);
    EXPECT_FALSE(Enabled(kName));
    EXPECT_FALSE(Enabled(kSizeNumber));
    EXPECT_FALSE(Enabled(kUnits));
    EXPECT_EQ(Text(kSizeNumber), "1024");
    // Filling sets the same controls that a user edits, and these settings must not be taken for
    // changes.
    EXPECT_FALSE(group.IsModified()) << "filling the page changes nothing";

    Do(Action::TypeText(kFile, "z.log"));
    Do(Action::ClickOn(kAdd));
    EXPECT_EQ(Items(kMembers).back(), "z.log");
    // The group was loaded with two members, so entries 0 and 1 exist in the database and z.log,
    // at 2, is new. Remove follows the selected entry, not the group as a whole.
    for (int entry : {0, 1}) {
        Do(Action::SelectEntry(kMembers, entry));
        EXPECT_FALSE(Enabled(kRemove)) << "entry " << entry << " is in the database";
    }
    Do(Action::SelectEntry(kMembers, 2));
    EXPECT_TRUE(Enabled(kRemove));
}

TEST_F(GroupPageTest, OkCommitsTheStatementThePreviewShowed)
{
    OpenNew();
    Do(Action::TypeText(kSizeNumber, "2"));
    Do(Action::ChooseButton(kUnits, 1));
    Do(Action::TypeText(kFile, "new-a.log"));
    Do(Action::ClickOn(kAdd));
    Do(Action::TypeText(kFile, "new-b.log"));
    Do(Action::ClickOn(kAdd));
    const auto previews = desktop.EntriesOf(TranscriptEntry::Kind::Preview);
    ASSERT_FALSE(previews.empty());
    // The last preview is what the user saw before pressing OK. It is kept as a copy to compare
    // with the statement sent after the sheet has closed.
    const CString shown = previews.back().text;
    EXPECT_EQ(shown, group.GetSQLText());

    Do(Action::PressButton(CPropertySheet::Button::OK));
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(LastOf("AddRedoLogGroup", Kind::Void)->text, shown);
    const LumInstance::LogGroup* created = FindGroup(4);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->members, (std::vector<std::string>{"new-a.log", "new-b.log"}));
    // 2 with the unit M is 2 * 1024 = 2048 KB.
    EXPECT_EQ(created->sizeKb, 2048);
}

TEST_F(GroupPageTest, ANewGroupIsCommittedWithOkAlone)
{
    OpenNew();
    // Its page is laid out for a new group; after a commit that keeps the
    // sheet open it would still offer what an existing group may not change.
    EXPECT_TRUE(sheet.IsButtonEnabled(CPropertySheet::Button::OK));
    EXPECT_FALSE(sheet.IsButtonEnabled(CPropertySheet::Button::Apply));
    // The desktop refuses to press a disabled button, as a person could not press it either.
    EXPECT_THROW(Do(Action::PressButton(CPropertySheet::Button::Apply)), DesktopError);
}

TEST_F(GroupPageTest, AFailedCommitKeepsTheSheetOpenWithTheCheckMessage)
{
    OpenNew();
    // Nothing was typed, so the commit fails and raises a message box, which takes this answer.
    desktop.QueueAnswer(IDOK);
    Do(Action::PressButton(CPropertySheet::Button::OK));
    EXPECT_TRUE(sheet.IsOpen());
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text.str(), Message(1002, "QRB"));
}

using MemberPageTest = PageTest;

TEST_F(MemberPageTest, NewMemberTakesTheFirstGroupUnlessTheHostChoseOne)
{
    struct Case {
        int hostChose;
        unsigned group;
        int selected;
        unsigned expectedGroup;
    };
    // With no choice by the host the page selects the first entry, index 0, and sets group 1. A
    // chosen group 3 is found at index 2. A chosen group 0 is not in the list, so nothing is
    // selected and the member keeps 0.
    for (const Case& c : {Case{0, 0, 0, 1}, Case{1, 3, 2, 3}, Case{1, 0, -1, 0}}) {
        SCOPED_TRACE(c.hostChose);
        SorvRedoLogMember fresh;
        ASSERT_TRUE(fresh.Init("m.log", &session, KelObject::kelInitCreate).Succeeded());
        if (c.hostChose) {
            fresh.SetGroup(c.group);
            // This flag, not the group number, tells the page that a choice was made: the first
            // and last cases both have group 0 and differ only here.
            fresh.SetLogGroupSelected(1);
        }
        KelSessPropertySheet own("Member", nullptr, 0);
        ASSERT_TRUE(own.PrepareProperties(&fresh));
        ASSERT_TRUE(desktop.Show(own));
        CComboBox& groups = Combo(kGroups);
        ASSERT_EQ(groups.GetCount(), 3);
        CString first;
        groups.GetLBText(0, first);
        EXPECT_EQ(first, "1");
        EXPECT_EQ(groups.GetCurSel(), c.selected);
        EXPECT_EQ(fresh.GetGroup(), c.expectedGroup);
        // The sheet and its member are locals of this round, so the sheet is closed before they go
        // out of scope.
        desktop.Close(own);
    }
}

TEST_F(MemberPageTest, ChoosingReuseAndAGroupReachTheMember)
{
    ASSERT_TRUE(member.Init("m.log", &session, KelObject::kelInitCreate).Succeeded());
    Open(member);
    EXPECT_EQ(Page().IsDlgButtonChecked(kSize), 1u);
    EXPECT_EQ(Page().IsDlgButtonChecked(kReuse), 0u);
    Do(Action::ClickOn(kReuse));
    EXPECT_EQ(member.GetReuse(), 1);
    // Entry 1 is group 2, since the list starts with group 1 at index 0.
    Do(Action::SelectEntry(kGroups, 1));
    EXPECT_EQ(member.GetGroup(), 2u);
    EXPECT_EQ(ParametersOf("AddRedoLogMember", Kind::Text), (std::vector<std::string>{"'m.log'", "REUSE", "2"}));
    Do(Action::ClickOn(kSize));
    EXPECT_EQ(member.GetReuse(), 0);
}

TEST_F(MemberPageTest, ExistingMemberShowsItsNameAndGroupOnly)
{
    const std::string name = FindGroup(2)->members.front();
    ASSERT_TRUE(member.Init(DruString(name), &session, 0).Succeeded());
    Open(member);
    EXPECT_EQ(Text(kMemberName).str(), name);
    // The list holds just the member's own group and is disabled, as an existing member cannot
    // move to another one.
    EXPECT_EQ(Combo(kGroups).GetCount(), 1);
    EXPECT_EQ(Combo(kGroups).GetCurSel(), 0);
    EXPECT_EQ(Text(kGroups), "2");
    EXPECT_FALSE(Enabled(kGroups));
    EXPECT_FALSE(Control(kReuse).IsWindowVisible());
    EXPECT_FALSE(Control(kSize).IsWindowVisible());
    EXPECT_FALSE(member.IsModified());
    EXPECT_THROW(Do(Action::ClickOn(kReuse)), DesktopError) << "a hidden button takes no click";

    // TypeText adds to the end of what is there, giving name + "x"; ReplaceText below sets the
    // whole text, which takes the change back.
    Do(Action::TypeText(kMemberName, "x"));
    EXPECT_TRUE(member.IsModified());
    EXPECT_EQ(member.GetName().str(), name + "x");
    Do(Action::ReplaceText(kMemberName, DruString(name)));
    EXPECT_FALSE(member.IsModified());
    EXPECT_TRUE(member.GetSQLText().IsEmpty());
}

TEST_F(MemberPageTest, AGroupListThatCannotBeReadIsShownAndThePageIsNotFilled)
{
    ASSERT_TRUE(member.Init("m.log", &session, KelObject::kelInitCreate).Succeeded());
    session.Fail("NavRedoGroups", "the groups cannot be read");
    // The list is read while the sheet opens, so the answer to the error box must be waiting
    // before Open.
    desktop.QueueAnswer(IDOK);
    Open(member);
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text, "the groups cannot be read");
    EXPECT_EQ(desktop.Messages()[0].style, 0u);
    // The page stays marked as not initialised, which tells this case from a list that was read
    // and happened to be empty.
    EXPECT_EQ(static_cast<KelPropertyPage*>(sheet.GetActivePage())->Initialized(), 0);
    EXPECT_EQ(Combo(kGroups).GetCount(), 0);
}

TEST_F(MemberPageTest, NoGroupsLeaveTheMemberAsItIs)
{
    ASSERT_TRUE(member.Init("m.log", &session, KelObject::kelInitCreate).Succeeded());
    member.SetGroup(7);
    // This fault makes the list come back empty instead of failing, so no message box is expected
    // and no answer is queued.
    session.Fail("NavRedoGroups", "", FaultySession::Fault::Empty);
    Open(member);
    EXPECT_EQ(Combo(kGroups).GetCount(), 0);
    EXPECT_EQ(Combo(kGroups).GetCurSel(), -1);
    // The host flag was not set, so the page would normally take the first group. With no entry to
    // take, the 7 set before opening stays.
    EXPECT_EQ(member.GetGroup(), 7u);
}

} // namespace
