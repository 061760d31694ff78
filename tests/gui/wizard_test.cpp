// The backup wizard in its real dialog: every page with its picture on the
// screen, the script file chosen in the desktop's file dialog, and the
// module's messages answered in real message boxes.

#include <filesystem>
#include <map>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "gui/gui_fixture.h"
#include "support/tempdir.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

namespace {

using Button = CPropertySheet::Button;
using namespace sorvtsw;

// All the steps are queued first and run later: Start arms the ticks, and the steps then run
// inside the modal loop that Backup enters. The locals that the lambdas take by reference must
// therefore outlive the Backup call, which they do by being declared in this body before it.
TEST_F(GuiTest, WizardWritesTheScriptWithEveryPicturePainted)
{
    TempDir scratch;
    const std::string script = (scratch / "users.bdf").string();
    WriteFileBytes(script, "old\r\n"); // replaced after the overwrite question
    std::filesystem::create_directories(scratch / "backup");
    std::map<unsigned, std::string> shots;
    std::map<unsigned, PagePanel*> panels;
    // The panel is looked up when its step runs, because no sheet exists while the steps are being
    // queued. The capture must come between the two other steps, since the check reads the file it
    // writes. page and png are copied into the lambdas, as shoot has returned long before they
    // run.
    auto shoot = [&](unsigned page) {
        const std::string png = (scratch / ("page" + std::to_string(page) + ".png")).string();
        driver.Then("remember the panel", nullptr, [&, page, png] {
            panels[page] = driver.Panel(page);
            shots[page] = png;
        });
        driver.Capture(png);
        driver.Then("check the picture", nullptr, [&, page] {
            ASSERT_NE(panels[page], nullptr);
            EXPECT_TRUE(ShowsPicture(shots[page], *panels[page])) << "page " << page;
        });
    };

    SorvTablespace tablespace;
    ASSERT_TRUE(tablespace.Init(DruString("USERS"), &session, 0).Succeeded());
    // The button row as the pages set it: Back off on the first page, Finish in Next's place on the last.
    auto buttons = [&](bool back, bool next, bool finish) {
        driver.Then("see the wizard's buttons", nullptr, [&, back, next, finish] {
            SheetDialog* sheet = desktop.FrontSheet();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->ButtonOf(Button::Back)->IsEnabled(), back);
            // Next counts only when it is both shown and enabled, so the last page passes with
            // buttons(true, false, true) whether Next is hidden or merely greyed out.
            EXPECT_EQ(sheet->ButtonOf(Button::Next)->IsShown() && sheet->ButtonOf(Button::Next)->IsEnabled(), next);
            EXPECT_EQ(sheet->ButtonOf(Button::Finish)->IsShown() && sheet->ButtonOf(Button::Finish)->IsEnabled(),
                      finish);
            EXPECT_TRUE(sheet->ButtonOf(Button::Cancel)->IsEnabled());
        });
    };
    // The title names the step in front and how many there are.
    auto step = [&](int number) {
        driver.Then("see the step in the title", nullptr, [&, number] {
            const std::string title = FromWx(desktop.FrontSheet()->GetTitle()).str();
            EXPECT_NE(title.find("step " + std::to_string(number) + " of 4"), std::string::npos) << title;
        });
    };
    driver.OnPage(12555);
    buttons(false, true, false);
    step(1);
    shoot(12555);
    driver.Click(kDatabaseDown);
    driver.Press(Button::Next);
    // Each page is waited for before its controls are used: Click and SelectEntry act on whichever
    // page is active and do not check its number.
    driver.OnPage(12556);
    // Entries count from zero, so this chooses the second one.
    driver.SelectEntry(kAvailable, 1);
    driver.Click(kAdd);
    step(2);
    shoot(12556);
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Click(kDirectory);
    driver.Type(kDirectoryEdit, (scratch / "backup").string());
    shoot(12557);
    driver.Press(Button::Next);
    driver.OnPage(12558);
    buttons(true, false, true);
    step(4);
    driver.Click(kBrowse);
    driver.PickFile(script);
    driver.Answer(IDYES); // it exists: replace it
    // Panel gives null while a dialog is up, so this waits for the overwrite question to go away
    // as well as for the path to reach the page.
    driver.Until("see the chosen file on the page", [&] {
        PagePanel* panel = driver.Panel(12558);
        return panel && panel->Page().GetDlgItem(kScriptFile)->GetWindowTextString() == CString(script);
    });
    driver.Then("see the end of the path, the file's name", nullptr, [&] {
        auto* field = dynamic_cast<wxTextCtrl*>(driver.Panel(12558)->WidgetOf(kScriptFile));
        ASSERT_NE(field, nullptr);
        // The caret at the last position is what keeps the end of a long path in view.
        EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
    });
    shoot(12558);
    driver.Press(Button::Finish);
    driver.Answer(IDOK);
    driver.Start();

    // Backup returns only after the wizard has ended, so the script and the maps filled by the
    // steps can be examined from here on.
    EXPECT_EQ(tablespace.Backup(), 1);
    const std::string text = ReadFileBytes(script);
    EXPECT_NE(text.find("\"DOWN\""), std::string::npos) << text;
    EXPECT_NE(text.find((scratch / "backup").string()), std::string::npos) << text;
    // One entry for each of the pages 12555 to 12558; fewer would mean that some steps did not
    // run.
    EXPECT_EQ(shots.size(), 4u);
}

TEST_F(GuiTest, CancelledFileDialogLeavesThePageAsItWas)
{
    SorvTablespace tablespace;
    ASSERT_TRUE(tablespace.Init(DruString("USERS"), &session, 0).Succeeded());
    // Filled by a step during Backup. The later comparison takes it by reference, because a copy
    // made while queueing would still be empty.
    CString before;
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.SelectEntry(kAvailable, 0);
    driver.Click(kAdd);
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Press(Button::Next);
    driver.OnPage(12558);
    driver.Then("read the script file", nullptr,
                [&] { before = driver.Panel(12558)->Page().GetDlgItem(kScriptFile)->GetWindowTextString(); });
    driver.Click(kBrowse);
    driver.Until("see the file dialog", [&] { return desktop.OpenFileDialog() != nullptr; });
    // Escape goes to whatever window has the keyboard, so the dialog needs time to take the focus
    // first.
    driver.Then("let the file dialog settle", nullptr, [] { WxDriver::Settle(500); });
    driver.Key("Escape");
    driver.Until("see the file dialog close", [&] { return !desktop.OpenFileDialog(); });
    driver.OnPage(12558);
    driver.Then("see the page unchanged", nullptr,
                [&] { EXPECT_EQ(driver.Panel(12558)->Page().GetDlgItem(kScriptFile)->GetWindowTextString(), before); });
    driver.Press(Button::Cancel);
    driver.Start();

    // Zero is the result of a cancelled wizard, against 1 for the finished one above.
    EXPECT_EQ(tablespace.Backup(), 0);
}

} // namespace
