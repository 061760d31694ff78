// The console used from the keyboard alone, under a window manager (which
// moves the keyboard between windows as a person's desktop does): each
// command's sheet starts in its name field, Enter does the field's own
// action, and after every message box the keys reach the window they
// reached before it.

#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "backup/sorvtswids.h"
#include "console/gui/navigator.h"
#include "gui/gui_fixture.h"
#include "support/tempdir.h"
#include "toolkit/controls.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

namespace {

using Kind = NavigatorFrame::NodeKind;
using Button = CPropertySheet::Button;

class KeyboardTest : public GuiTest {
protected:
    KeyboardTest() : frame(new NavigatorFrame(desktop))
    {
        frame->Show();
        frame->OpenInstance(demo.instance()->Folder());
    }
    ~KeyboardTest() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    void Choose(Kind kind, const std::string& key)
    {
        driver.Until("see the navigator", [this] { return frame->IsShownOnScreen() && frame->IsActive(); });
        driver.Then("select " + key, nullptr, [this, kind, key] {
            ASSERT_TRUE(frame->Select(kind, key));
            frame->Tree()->SetFocus();
        });
        driver.Then("let the tree take the focus", nullptr, [] { WxDriver::Settle(150); });
    }
    wxTextCtrl* Field(unsigned page, int id) const
    {
        PagePanel* panel = driver.Panel(page);
        return panel ? dynamic_cast<wxTextCtrl*>(panel->WidgetOf(id)) : nullptr;
    }
    CString ModelText(unsigned page, int id) const
    {
        PagePanel* panel = driver.Panel(page);
        CWnd* control = panel ? panel->Page().GetDlgItem(id) : nullptr;
        return control ? control->GetWindowTextString() : CString("(no control)");
    }
    // What the navigator's journal shows as sent, one statement a line,
    // without the time each line starts with.
    std::string Sent() const
    {
        std::string sent;
        for (unsigned i = 0; i < frame->Journal()->GetCount(); ++i) {
            const std::string line = FromWx(frame->Journal()->GetString(i)).str();
            const size_t statement = line.find("  ");
            sent += (statement == std::string::npos ? line : line.substr(statement + 2)) + "\n";
        }
        return sent;
    }
    void UntilNoSheet()
    {
        driver.Until("see the sheet closed", [this] { return !desktop.FrontSheet(); });
    }

    NavigatorFrame* frame;
};

TEST_F(KeyboardTest, EachCommandsKeyStartsInTheNameFieldWithItsTextSelected)
{
    const std::string member = demo.instance()->LogGroups().front().members.front();
    struct Case {
        const char* keys;
        Kind kind;
        std::string key;
        unsigned page;
        int field;
        std::string text; // the field's text as the sheet opens
    };
    const Case cases[] = {
        {"F2", Kind::Member, member, 12554, 12539, member}, // rename the member
        {"ctrl+m", Kind::Group, "2", 12554, 12539, ""},     // a new member of group 2
        {"ctrl+n", Kind::Groups, "", 12553, 12528, "4"},    // a new group, its number offered
    };
    for (const Case& c : cases) {
        Choose(c.kind, c.key);
        driver.Key(c.keys);
        driver.OnPage(c.page);
        driver.Then(std::string("see the keyboard in the name field after ") + c.keys, nullptr, [this, c] {
            wxTextCtrl* field = Field(c.page, c.field);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(wxWindow::FindFocus(), field) << c.keys;
            EXPECT_EQ(FromWx(field->GetValue()).str(), c.text) << c.keys;
            long from = -1, to = -1;
            field->GetSelection(&from, &to);
            EXPECT_EQ(from, 0) << c.keys;
            EXPECT_EQ(to, field->GetLastPosition()) << c.keys;
        });
        // What is typed replaces the selected text.
        driver.TypeKeys("7");
        driver.Then(std::string("see the text replaced after ") + c.keys, nullptr,
                    [this, c] { EXPECT_EQ(ModelText(c.page, c.field), CString("7")) << c.keys; });
        driver.Key("Escape");
        UntilNoSheet();
    }
    driver.RunUntilDone();
    EXPECT_EQ(Sent().find('7'), std::string::npos) << "Escape sent what was typed:\n" << Sent();
}

TEST_F(KeyboardTest, EnterInTheFileNameAddsTheFileAndThenPressesOk)
{
    Choose(Kind::Group, "1");
    driver.Key("Return");
    driver.OnPage(12553);
    driver.Type(12533, "/redo/g1c.log");
    driver.Key("Return");
    driver.Then("see the file added and the sheet still open", nullptr, [this] {
        ASSERT_NE(desktop.FrontSheet(), nullptr) << "Enter pressed OK";
        auto* members = driver.Panel(12553)->Page().GetDlgItemAs<CListBox>(12532);
        ASSERT_NE(members, nullptr);
        EXPECT_GE(members->FindStringExact(-1, "/redo/g1c.log"), 0);
        EXPECT_EQ(ModelText(12553, 12533), CString(""));
        EXPECT_EQ(Sent(), "") << "nothing is sent before OK";
    });
    // With the field empty there is nothing to add: Enter is OK.
    driver.Key("Return");
    UntilNoSheet();
    driver.RunUntilDone();

    EXPECT_NE(Sent().find("/redo/g1c.log"), std::string::npos) << Sent();
    EXPECT_TRUE(frame->Select(Kind::Member, "/redo/g1c.log"));
}

TEST_F(KeyboardTest, AfterAMessageBoxTheKeysReachTheWizardAgain)
{
    TempDir scratch;
    std::filesystem::create_directories(scratch / "backup");
    // SYSTEM cannot be taken offline: Finish says so and the wizard stays.
    Choose(Kind::Tablespace, "SYSTEM");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Click(sorvtsw::kDatabaseUp);
    driver.Click(sorvtsw::kTablespacesOffline);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Click(sorvtsw::kDirectory);
    driver.Type(sorvtsw::kDirectoryEdit, (scratch / "backup").string());
    // Next is clicked, and gives way to Finish on the last page.
    driver.Press(Button::Next);
    driver.OnPage(12558);
    driver.Then("see the keyboard on Finish", nullptr,
                [this] { EXPECT_EQ(wxWindow::FindFocus(), desktop.FrontSheet()->ButtonOf(Button::Finish)); });
    // Each box is answered with Enter; then the keyboard is back on the
    // button that was pressed, whether by Enter on it, by Enter in the
    // script field (the default button takes the focus as it is pressed,
    // as the window model has it) or by a click after typing in the field.
    const auto boxAnswered = [this] {
        driver.Until("see the box", [this] {
            wxDialog* box = desktop.OpenMessageBox();
            return box && box->IsShownOnScreen();
        });
        driver.Then("let the box settle", nullptr, [] { WxDriver::Settle(150); });
        driver.Key("Return");
        driver.Until("see the box closed", [this] { return !desktop.OpenMessageBox(); });
        driver.Then("let the wizard come back to the front", nullptr, [] { WxDriver::Settle(300); });
    };
    const auto keyboardOn = [this](const std::string& what, std::function<wxWindow*()> widget) {
        driver.Then("see the keyboard on " + what, nullptr, [this, what, widget] {
            ASSERT_NE(desktop.FrontSheet(), nullptr);
            EXPECT_EQ(wxWindow::FindFocus(), widget()) << what;
        });
    };
    const auto finish = [this] { return desktop.FrontSheet()->ButtonOf(Button::Finish); };
    driver.Key("Return");
    boxAnswered();
    keyboardOn("Finish", finish);
    driver.Type(sorvtsw::kScriptFile, (scratch / "system.bdf").string());
    driver.Key("Return");
    boxAnswered();
    keyboardOn("Finish, after Enter in the script field", finish);
    driver.Type(sorvtsw::kScriptFile, (scratch / "system2.bdf").string());
    driver.Press(Button::Finish);
    boxAnswered();
    keyboardOn("Finish, clicked", finish);
    driver.Key("Escape");
    UntilNoSheet();
    driver.RunUntilDone();

    const std::string transcript = desktop.Recorder().Text();
    const size_t told = transcript.find("message");
    ASSERT_NE(told, std::string::npos) << transcript;
    // The moves the person made: the clicks into the script field.
    size_t moves = 0;
    for (size_t at = transcript.find("move the focus", told); at != std::string::npos;
         at = transcript.find("move the focus", at + 1))
        ++moves;
    EXPECT_EQ(moves, 2u) << "the keyboard came back somewhere the person had not left it:\n" << transcript;
    EXPECT_EQ(desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message).size(), 3u) << transcript;
    EXPECT_FALSE(std::filesystem::exists(scratch / "system.bdf"));
}

TEST_F(KeyboardTest, AfterAQuestionTheTreeKeepsTheKeys)
{
    Choose(Kind::Group, "3");
    driver.Key("Delete");
    driver.Until("see the question", [this] {
        wxDialog* box = desktop.OpenMessageBox();
        return box && box->IsShownOnScreen();
    });
    driver.Then("let the question settle", nullptr, [] { WxDriver::Settle(150); });
    driver.Key("Escape");
    driver.Until("see the question answered", [this] { return !desktop.OpenMessageBox(); });
    driver.Then("let the navigator come back to the front", nullptr, [] { WxDriver::Settle(300); });
    driver.Then("see the keyboard in the tree", nullptr, [this] { EXPECT_EQ(wxWindow::FindFocus(), frame->Tree()); });
    // No click in between: the same key asks again, and Yes drops it.
    driver.Key("Delete");
    driver.Answer(IDYES);
    driver.RunUntilDone();

    EXPECT_FALSE(frame->Select(Kind::Group, "3"));
}

} // namespace
