// The window model tells its observers what changed, so a desktop can
// mirror a page without copying it after every action.

#include "window_fixture.h"

#include <map>

#include "toolkit/controls.h"

using namespace wid;

namespace {

using Change = WindowObserver::Change;

// Writes down "id change" for each change, by the window's control id.
class ChangeLog : public WindowObserver {
public:
    // Every kind of change needs a name in this table, as at() throws for one that is missing.
    void WindowChanged(CWnd& window, Change change) override
    {
        static const std::map<Change, const char*> names = {
            {Change::Created, "created"},     {Change::Text, "text"},       {Change::Enabled, "enabled"},
            {Change::Visible, "visible"},     {Change::Checked, "checked"}, {Change::Items, "items"},
            {Change::Selection, "selection"}, {Change::Focus, "focus"},     {Change::Surface, "surface"},
            {Change::Destroyed, "destroyed"}};
        lines.push_back(std::to_string(window.GetDlgCtrlID()) + " " + names.at(change));
    }
    // Hands over the lines and leaves the log empty, so each case is compared with its own changes
    // alone.
    Lines Take() { return std::exchange(lines, {}); }

    Lines lines;
};

class Observer : public WindowTest {
protected:
    ChangeLog changes;
};

} // namespace

TEST_F(Observer, APersonsActionsAndThePagesCodeReportEachChangeOnce)
{
    ShownPage<RecordingPage> shown(desktop, kControlsDialog);
    CWnd& page = shown.page;
    auto& list = *page.GetDlgItemAs<CListBox>(kNotifyList);
    auto& combo = *page.GetDlgItemAs<CComboBox>(kCombo);
    // Observing starts after the page is shown, so the creation of its windows is not in the first
    // case's lines.
    ScopedWindowObserver observing(changes);

    struct Case {
        const char* what;
        std::function<void()> change;
        Lines expected;
    };
    // The cases run in order on one page, and many need what an earlier one left: setting "ab"
    // again reports nothing because it was just typed. A focus move gives two lines, one for the
    // window that loses the focus and one for the window that gets it.
    const Case cases[] = {
        {"typing: the focus, then one text change a character",
         [&] { Do(UserAction::TypeText(kName, "ab")); },
         {"101 focus", "101 text", "101 text"}},
        {"the same text again changes nothing", [&] { page.SetDlgItemText(kName, "ab"); }, {}},
        {"the focus moves on", [&] { Do(UserAction::FocusOn(kSize)); }, {"101 focus", "102 focus"}},
        {"disabling the focused field takes the focus",
         [&] { page.GetDlgItem(kSize)->EnableWindow(FALSE); },
         {"102 enabled", "102 focus"}},
        {"disabling it again changes nothing", [&] { page.GetDlgItem(kSize)->EnableWindow(FALSE); }, {}},
        {"hiding", [&] { page.GetDlgItem(kGo)->ShowWindow(SW_HIDE); }, {"103 visible"}},
        {"a click on a check box", [&] { Do(UserAction::ClickOn(kCheck)); }, {"131 focus", "131 checked"}},
        {"a radio button checked from code clears the others",
         [&] {
             // The first call reports A1 checked. The second reports A1 cleared and A2 checked,
             // which makes three lines; A3 never changes and is not reported.
             page.CheckRadioButton(kA1, kA3, kA1);
             page.CheckRadioButton(kA1, kA3, kA2);
         },
         {"111 checked", "111 checked", "112 checked"}},
        {"items added from code", [&] { list.AddString("one"), list.AddString("two"); }, {"141 items", "141 items"}},
        {"a person selects: the focus leaves the check box",
         [&] { Do(UserAction::SelectEntry(kNotifyList, 1)); },
         {"131 focus", "141 focus", "141 selection"}},
        {"deleting the selected item also clears the selection",
         [&] { list.DeleteString(1); },
         {"141 items", "141 selection"}},
        {"a combo's selection shows its text",
         [&] { combo.AddString("K"), combo.SetCurSel(0); },
         {"151 items", "151 selection", "151 text"}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(changes.Take(), c.expected) << c.what;
    }
}

TEST_F(Observer, ClosingAPageReportsEachControlGoingAndNothingAfterwards)
{
    auto shown = std::make_unique<ShownPage<RecordingPage>>(desktop, kControlsDialog);
    // Counted now, since the page no longer exists once it is closed.
    const int controls = static_cast<int>(shown->page.GetChildren().size());
    {
        ScopedWindowObserver observing(changes);
        // The page must close while the observer is still in place, hence the block around both.
        shown.reset();
    }
    Lines gone = changes.Take();
    EXPECT_EQ(
        std::count_if(gone.begin(), gone.end(), [](const std::string& line) { return line.ends_with(" destroyed"); }),
        controls + 2)
        << "each control, the page and its sheet";
    // Sorting puts equal lines side by side, so comparing neighbours finds a window that reported
    // its end twice. Lines with the id 0 are left out, because that id need not belong to a single
    // window.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(
        std::adjacent_find(gone.begin(), gone.end(),
                           [](const std::string& a, const std::string& b) { return a == b && a != "0 destroyed"; }),
        gone.end())
        << "no window reports its end twice";

    // The observer went with the block above, so neither showing a new page nor changing its text
    // may reach the emptied log.
    ShownPage<RecordingPage> again(desktop, kControlsDialog);
    again.page.SetDlgItemText(kName, "x");
    EXPECT_TRUE(changes.lines.empty()) << "a removed observer hears nothing";
}
