// Message boxes keep a readable width: their text is broken into lines of
// about sixty characters, a long path before one of its folders, so that
// the box is never wider than the screen and shows its text whole.

#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "gui/gui_fixture.h"
#include "wxdesk/wx_wrap.h"

namespace {

// Widths counted in characters.
int Characters(const wxString& text) { return static_cast<int>(text.length()); }

void CollectLabels(wxWindow& window, std::vector<wxStaticText*>& labels)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child); label && !label->GetLabel().empty())
            labels.push_back(label);
        CollectLabels(*child, labels);
    }
}

TEST(WrapToWidth, BreaksAtBlanksThenBeforeAFolderThenAnywhere)
{
    struct Case {
        const char* text;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short enough", "short enough"},
        {"", ""},
        // Blanks: the one where a line breaks goes, the others stay.
        {"one two three four five", "one two\nthree four\nfive"},
        // Its own line breaks are kept, empty lines too.
        {"first\n\nsecond line here", "first\n\nsecond line\nhere"},
        // A path longer than a line breaks before a folder.
        {"log: /home/dba/sysman/log/users-2024.log", "log:\n/home/dba\n/sysman/log\n/users-2024.\nlog"},
        // A word without one breaks where the line is full.
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijkl\nmnopqrstuvwx\nyz"},
        // A folder name longer than a line breaks inside it.
        {"/abcdefghijklmnopq/x", "/abcdefghijk\nlmnopq/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapToWidth(c.text, 12, Characters), wxString(c.wrapped)) << c.text;
}

TEST(WrapToWidth, NoLineIsWiderThanAskedAndNothingButBreakingBlanksIsLost)
{
    const wxString text = "The run failed: the copy of /var/lib/instances/DEMO/datafiles/users01.dbf to "
                          "/media/backup/very/deep/folder/DEMO-20240101T000000Z.incomplete/USERS could not be "
                          "written (No space left on device).\nNothing was changed.";
    for (int width : {1, 5, 17, 40, 200}) {
        const wxString wrapped = WrapToWidth(text, width, Characters);
        for (const wxString& line : wxSplit(wrapped, '\n', '\0'))
            EXPECT_LE(Characters(line), std::max(width, 1)) << width << ": " << line;
        wxString kept = wrapped, original = text;
        kept.Replace("\n", "");
        kept.Replace(" ", "");
        original.Replace("\n", "");
        original.Replace(" ", "");
        EXPECT_EQ(kept, original) << width;
    }
}

TEST_F(GuiTest, ALongResultFitsTheScreenAndShowsEveryLineWhole)
{
    std::string text = "The backup run failed: the copy of /var/lib/sorv/instances/DEMO/datafiles/users01.dbf to ";
    for (int i = 0; i < 12; ++i)
        text += "/a-rather-long-folder-name-" + std::to_string(i);
    text +=
        " could not be written.\n\nThe run's log: /home/dba/.local/share/sorv/sysman/log/users-20240101T000000Z.log";
    driver.Then("tell the result", nullptr, [&] { desktop.MessageBox(CString(text), MB_OK); });
    driver.Then(
        "see the box", [&] { return desktop.OpenMessageBox() && desktop.OpenMessageBox()->IsShownOnScreen(); },
        [&] {
            wxDialog* box = desktop.OpenMessageBox();
            WxDriver::Settle(150);
            const wxRect screen = wxDisplay(0u).GetClientArea();
            const wxRect at = box->GetScreenRect();
            EXPECT_LE(at.width, screen.width * 3 / 4) << "the box is " << at.width << " of " << screen.width;
            EXPECT_GE(at.x, screen.x);
            EXPECT_LE(at.GetRight(), screen.GetRight());
            // Every line is shown whole, none wider than about sixty characters.
            std::vector<wxStaticText*> labels;
            CollectLabels(*box, labels);
            const size_t texts = labels.size();
            for (wxStaticText* label : labels) {
                EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << label->GetLabel();
                for (const wxString& line : wxSplit(label->GetLabel(), '\n', '\0'))
                    EXPECT_LE(box->GetTextExtent(line).x, MessageLineWidth(box) + box->GetCharWidth()) << line;
            }
            EXPECT_GT(texts, 3u) << "the text was not broken into lines";
        });
    driver.Answer(IDOK);
    driver.RunUntilDone();

    // The transcript keeps the text as the program said it.
    const auto told = desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text.str(), text);
}

} // namespace
