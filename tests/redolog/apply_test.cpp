// The pages after Apply: the sheet stays open on an object whose new state
// is in the database, and the page goes on from that state.

#include "redolog/page_fixture.h"

namespace {

using Button = CPropertySheet::Button;

class ApplyTest : public PageTest {
protected:
    // Types the name into the file field and presses Add, so the name goes through the page's own
    // handling instead of directly to the group.
    void AddFile(const char* name)
    {
        Do(Action::TypeText(kFile, name));
        Do(Action::ClickOn(kAdd));
    }
};

TEST_F(ApplyTest, WhatApplyCommittedCountsAsExistingAndLaterAdditionsAreSent)
{
    ASSERT_TRUE(group.Init("2", &session, 0).Succeeded());
    Open(group);
    AddFile("z.log");
    Do(Action::PressButton(Button::Apply));
    ASSERT_TRUE(sheet.IsOpen());
    EXPECT_EQ(FindGroup(2)->members, (std::vector<std::string>{"redo02a.log", "redo02b.log", "z.log"}));

    // Entries count from 0. Group 2 had two members, so index 2 is z.log.
    Do(Action::SelectEntry(kMembers, 2));
    EXPECT_FALSE(Enabled(kRemove)) << "z.log is in the database now";
    // The rule holds in the object too, not just in the disabled button: a direct call is refused
    // with a message and the list keeps its three names.
    const KelResult removed = group.RemoveMember("z.log");
    EXPECT_TRUE(removed.Failed());
    EXPECT_EQ(removed.GetText().str(), Message(1004, "QRB"));
    EXPECT_EQ(MembersOf(group).size(), 3u);

    AddFile("w.log");
    EXPECT_TRUE(group.IsModified());
    EXPECT_TRUE(sheet.IsButtonEnabled(Button::OK));
    // Only w.log is in the new statement. Were z.log still counted as pending after Apply, it
    // would be sent a second time.
    EXPECT_EQ(ParametersOf("AddRedoLogMember", Kind::Text)[0], "'w.log'");
    Do(Action::SelectEntry(kMembers, 3));
    EXPECT_TRUE(Enabled(kRemove)) << "w.log is not sent yet";
    Do(Action::PressButton(Button::OK));
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_EQ(FindGroup(2)->members, (std::vector<std::string>{"redo02a.log", "redo02b.log", "z.log", "w.log"}));
}

TEST_F(ApplyTest, AMemberRenamedWithApplyIsRenamedAgainFromItsNewName)
{
    ASSERT_TRUE(member.Init("redo01a.log", &session, 0).Succeeded());
    Open(member);
    Do(Action::ReplaceText(kMemberName, "first.log"));
    Do(Action::PressButton(Button::Apply));
    ASSERT_TRUE(sheet.IsOpen());
    EXPECT_FALSE(member.IsModified());
    EXPECT_FALSE(sheet.IsButtonEnabled(Button::OK));

    Do(Action::ReplaceText(kMemberName, "second.log"));
    // The first parameter is the name the database holds now. It has to move on to first.log after
    // Apply, because redo01a.log no longer exists there.
    EXPECT_EQ(ParametersOf("RenameRedoLogMember", Kind::Text), (std::vector<std::string>{"first.log", "second.log"}));
    Do(Action::PressButton(Button::OK));
    EXPECT_EQ(FindGroup(1)->members, (std::vector<std::string>{"second.log", "redo01b.log"}));
}

TEST_F(ApplyTest, AFileNameWithAControlCharacterStaysInItsFieldWithTheReason)
{
    ASSERT_TRUE(group.Init("2", &session, 0).Succeeded());
    Open(group);
    // The answer is queued before the click because the message box asks for it during the click.
    // The fixture also fails a test that leaves an answer unused.
    desktop.QueueAnswer(IDOK);
    AddFile("bad\tname.log");
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text.str(), Message(1201, "QRX"));
    EXPECT_EQ(Items(kMembers), (std::vector<std::string>{"redo02a.log", "redo02b.log"}));
    // The refused name stays in the field, so the user can correct it instead of typing it again.
    EXPECT_EQ(Text(kFile), "bad\tname.log");
    EXPECT_FALSE(group.IsModified());
}

TEST_F(ApplyTest, ANameFieldGivenAControlCharacterSaysSoAndTheObjectKeepsItsName)
{
    ASSERT_TRUE(member.Init("redo01a.log", &session, 0).Succeeded());
    Open(member);
    desktop.QueueAnswer(IDOK);
    Do(Action::ReplaceText(kMemberName, "two\nlines.log"));
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text.str(), Message(1201, "QRX"));
    // The field and the object may differ after a refusal: the object keeps its last accepted
    // name, and with nothing changed there is nothing to commit.
    EXPECT_EQ(member.GetName().str(), "redo01a.log");
    EXPECT_FALSE(member.IsModified());
}

} // namespace
