// The redo log pages in real property sheets: typed into, clicked and
// committed through the widgets, with the statement box following.

#include "gui/gui_fixture.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrgids.h"
#include "redolog/sorvrm.h"
#include "redolog/sorvrmids.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

namespace {

using Button = CPropertySheet::Button;

// Drives the redo log group and member sheets through their widgets and checks both the statement
// shown and what reaches the instance. Each test initialises an object, builds a sheet, queues its
// steps and calls Start before DoProperties, because that call returns only when the sheet is
// closed. The steps must therefore end by closing it, and the assertions follow the call. GroupOf
// returns a pointer into the vector it was given, or null for an unknown number, so callers keep
// that vector in a local.
const LumInstance::LogGroup* GroupOf(std::vector<LumInstance::LogGroup>& groups, long long number)
{
    for (const auto& group : groups) {
        if (group.number == number)
            return &group;
    }
    return nullptr;
}

TEST_F(GuiTest, GroupPagePreviewFollowsTypingAndOkSendsExactlyIt)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
    KelSessPropertySheet sheet("New redo log group", nullptr, 0);

    std::vector<std::string> previews;
    // Run three times: on the untouched page, after the member is added and after the size is
    // changed.
    auto remember = [&] { previews.push_back(PreviewShown()); };
    driver.OnPage(sorvrg::kPage);
    driver.Then("read the statement box", nullptr, remember);
    driver.Type(sorvrg::kNumber, "7");
    driver.Click(sorvrg::kNewFiles);
    driver.Type(sorvrg::kSize, "2");
    driver.Click(sorvrg::kUnits, 1); // M
    driver.Type(sorvrg::kMemberFile, "/redo/g7a.log");
    driver.Click(sorvrg::kAdd);
    // Waits for the box to catch up with the typing; reading it at once could record the statement
    // of an earlier keystroke.
    driver.Until("see the member in the statement box",
                 [&] { return PreviewShown().find("g7a.log") != std::string::npos; });
    driver.Then("read the statement box", nullptr, remember);
    // Typed over the 2 entered before. The size checked at the end shows that the field held 25
    // and not 225, which the search for "25M" alone would let through.
    driver.Type(sorvrg::kSize, "25");
    driver.Until("see the new size in the statement box",
                 [&] { return PreviewShown().find("25M") != std::string::npos; });
    driver.Then("read the statement box", nullptr, remember);
    driver.Press(Button::OK);
    driver.Start();

    EXPECT_EQ(sheet.DoProperties(&group), IDOK);
    // An ASSERT, because the entries are indexed right below.
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_NE(previews[0], previews[1]);
    EXPECT_NE(previews[1], previews[2]);
    // The box showed, keystroke by keystroke, what the model previewed, and
    // OK sent exactly the last statement shown.
    EXPECT_EQ(LastSent(), previews[2]);
    auto groups = demo.instance()->LogGroups();
    const LumInstance::LogGroup* made = GroupOf(groups, 7);
    ASSERT_NE(made, nullptr);
    // The instance keeps sizes in kilobytes, so 25M is 25 * 1024 = 25600.
    EXPECT_EQ(made->sizeKb, 25 * 1024);
    EXPECT_EQ(made->members, std::vector<std::string>{"/redo/g7a.log"});
}

TEST_F(GuiTest, UnchangedGroupSaysPlainlyThatNothingWouldBeSent)
{
    SorvRedoLogGroup group;
    // An existing group is initialised by its name and without the create flag, so the page starts
    // out with nothing changed.
    ASSERT_TRUE(group.Init(DruString("1"), &session, 0).Succeeded());
    KelSessPropertySheet sheet("Redo log group 1", nullptr, 0);
    driver.OnPage(sorvrg::kPage);
    driver.Then("read the statement box", nullptr, [&] { EXPECT_EQ(PreviewShown(), SheetDialog::NothingToSend()); });
    driver.Press(Button::Cancel);
    driver.Start();

    EXPECT_EQ(sheet.DoProperties(&group), IDCANCEL);
}

TEST_F(GuiTest, FailedCommitShowsItsMessageAndKeepsTheEdits)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
    KelSessPropertySheet sheet("New redo log group", nullptr, 0);
    // Group 1 exists: the instance refuses the number.
    driver.OnPage(sorvrg::kPage);
    driver.Type(sorvrg::kNumber, "1");
    driver.Click(sorvrg::kNewFiles);
    driver.Type(sorvrg::kSize, "100");
    driver.Type(sorvrg::kMemberFile, "/redo/again.log");
    driver.Click(sorvrg::kAdd);
    // This OK fails and raises a message, which the next step answers. The sheet stays open, so
    // the page is waited for a second time.
    driver.Press(Button::OK);
    driver.Answer(IDOK);
    driver.OnPage(sorvrg::kPage);
    driver.Then("see the edits kept", nullptr, [&] {
        EXPECT_EQ(sheet.GetActivePage()->GetDlgItem(sorvrg::kNumber)->GetWindowTextString(), CString("1"));
        EXPECT_NE(PreviewShown().find("again.log"), std::string::npos);
    });
    // After the failed commit something still has to close the sheet, hence IDCANCEL below
    // although OK was pressed first.
    driver.Press(Button::Cancel);
    driver.Start();

    EXPECT_EQ(sheet.DoProperties(&group), IDCANCEL);
    ASSERT_FALSE(desktop.Transcript().empty());
    // Looks for a message in the desktop's transcript, which shows that the user was told and the
    // sheet did not just stay open in silence.
    bool told = false;
    for (const TranscriptEntry& entry : desktop.Transcript())
        told = told || entry.kind == TranscriptEntry::Kind::Message;
    EXPECT_TRUE(told);
}

TEST_F(GuiTest, GroupPageWorksByKeyboardAloneWithItsMnemonicsAndTabOrder)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
    KelSessPropertySheet sheet("New redo log group", nullptr, 0);
    // Builds a condition for Until. It holds when wx and the CWnd layer agree on the focused
    // control, and stays false while the page has no panel yet.
    auto focusIs = [&](int id) {
        return [&, id] {
            PagePanel* panel = driver.Panel(sorvrg::kPage);
            return panel && wxWindow::FindFocus() == panel->WidgetOf(id) && CWnd::GetFocus() &&
                   CWnd::GetFocus()->GetDlgCtrlID() == id;
        };
    };
    driver.OnPage(sorvrg::kPage);
    driver.PointAtSheet();
    driver.Key("alt+f"); // "&File name:"
    driver.Until("see the focus on the file name", focusIs(sorvrg::kMemberFile));
    driver.Key("Tab"); // the template's order: File name, Add (disabled), Browse
    driver.Until("see the focus on Browse", focusIs(sorvrg::kBrowse));
    driver.Key("alt+g"); // "&Group number:"
    driver.Until("see the focus on the group number", focusIs(sorvrg::kNumber));
    // Closes the sheet from the keyboard as well, with the same result as Cancel.
    driver.Key("Escape");
    driver.Start();

    EXPECT_EQ(sheet.DoProperties(&group), IDCANCEL);
}

TEST_F(GuiTest, MemberPageAddsAFileToTheGroupChosenInItsList)
{
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
    KelSessPropertySheet sheet("New redo log member", nullptr, 0);
    driver.OnPage(sorvrm::kPage);
    driver.Type(sorvrm::kName, "/redo/extra.log");
    // Entries count from 0, so entry 1 is the second group in the list; the check at the end finds
    // the file in group 2.
    driver.SelectEntry(sorvrm::kGroups, 1);
    driver.Click(sorvrm::kNoReuse);
    driver.Until("see the statement name the file",
                 [&] { return PreviewShown().find("extra.log") != std::string::npos; });
    driver.Press(Button::OK);
    driver.Start();

    EXPECT_EQ(sheet.DoProperties(&member), IDOK);
    auto groups = demo.instance()->LogGroups();
    const LumInstance::LogGroup* second = GroupOf(groups, 2);
    ASSERT_NE(second, nullptr);
    // Looks for the new file among the members and not for an exact list, since the group had
    // members before.
    EXPECT_NE(std::find(second->members.begin(), second->members.end(), "/redo/extra.log"), second->members.end());
}

} // namespace
