// Controls as a person and a page's code use them: which changes notify the
// page, radio groups, the focus leaving an edit field, refused input, lists.

#include "window_fixture.h"

#include "toolkit/controls.h"

using namespace wid;

namespace {

// Records the notifications it hears in the log that the tests compare. It also keeps the name
// field's text at the moment the focus leaves, the way a page's code would read a finished entry.
class ControlsPage : public RecordingPage {
public:
    ControlsPage() : RecordingPage(kControlsDialog) {}

    // The id must belong to a list box of the dialog, as the pointer is used without a check.
    CListBox& List(int id) { return *GetDlgItemAs<CListBox>(id); }
    CComboBox& Combo() { return *GetDlgItemAs<CComboBox>(kCombo); }

    // What the page took from the name field when it last lost the focus.
    CString committed;

protected:
    void OnNameKillFocus()
    {
        // The text is taken before the entry is recorded, so a state function that prints
        // committed already shows the new value in the kill focus entry itself.
        GetDlgItemText(kName, committed);
        Record("killfocus", kName);
    }

    DECLARE_MESSAGE_MAP()
};

// Both lists have the same three entries here. When the quiet list stays silent in a test, the
// cause is therefore the list box and not a gap in the page's map.
BEGIN_MESSAGE_MAP(ControlsPage, RecordingPage)
ON_EN_CHANGE(kName, OnChange<kName>)
ON_EN_KILLFOCUS(kName, OnNameKillFocus)
ON_EN_CHANGE(kSize, OnChange<kSize>)
ON_EN_KILLFOCUS(kSize, OnKillFocus<kSize>)
ON_BN_CLICKED(kGo, OnClicked<kGo>)
ON_BN_CLICKED(kA1, OnClicked<kA1>)
ON_BN_CLICKED(kA2, OnClicked<kA2>)
ON_BN_CLICKED(kA3, OnClicked<kA3>)
ON_BN_CLICKED(kB1, OnClicked<kB1>)
ON_BN_CLICKED(kB2, OnClicked<kB2>)
ON_BN_CLICKED(kCheck, OnClicked<kCheck>)
ON_LBN_SELCHANGE(kNotifyList, OnSelChange<kNotifyList>)
ON_LBN_DBLCLK(kNotifyList, OnDblClk<kNotifyList>)
ON_LBN_SELCANCEL(kNotifyList, OnSelCancel<kNotifyList>)
ON_LBN_SELCHANGE(kQuietList, OnSelChange<kQuietList>)
ON_LBN_DBLCLK(kQuietList, OnDblClk<kQuietList>)
ON_LBN_SELCANCEL(kQuietList, OnSelCancel<kQuietList>)
ON_CBN_SELCHANGE(kCombo, OnSelChange<kCombo>)
END_MESSAGE_MAP()

class Controls : public WindowTest {
protected:
    // A fresh controls page in front, its lists filled from code.
    std::unique_ptr<ShownPage<ControlsPage>> Show()
    {
        // Each call builds a new page, so a test that calls this for every case starts with an
        // empty log and the same three entries in each list.
        auto shown = std::make_unique<ShownPage<ControlsPage>>(desktop);
        for (int id : {kNotifyList, kQuietList}) {
            for (const char* item : {"one", "two", "three"})
                shown->page.List(id).AddString(item);
        }
        for (const char* item : {"K", "M", "G"})
            shown->page.Combo().AddString(item);
        return shown;
    }
};

// Writes the check state of both radio groups as digits, in the order of the buttons: "A:010 B:10"
// means that A2 and B1 are checked.
std::string RadioChecks(const CWnd& page)
{
    std::string checks = "A:";
    for (int id : {kA1, kA2, kA3})
        checks += std::to_string(page.IsDlgButtonChecked(id));
    checks += " B:";
    for (int id : {kB1, kB2})
        checks += std::to_string(page.IsDlgButtonChecked(id));
    return checks;
}

} // namespace

TEST_F(Controls, ChangesFromCodeNotifyOnlyForAnEditFieldsText)
{
    struct Case {
        const char* what;
        std::function<void(ControlsPage&)> change;
        Lines expected;
    };
    // Each case changes a control the way a page's code would and gives the whole log expected.
    // Text set in an edit field comes back as a change notification; button texts, check states,
    // list contents, selections, enabling and showing leave the log empty.
    const Case cases[] = {
        {"SetDlgItemText on an edit", [](ControlsPage& p) { p.SetDlgItemText(kName, "abc"); }, {"change 101 'abc'"}},
        {"SetWindowText on an edit",
         [](ControlsPage& p) { p.GetDlgItem(kSize)->SetWindowText("7"); },
         {"change 102 '7'"}},
        {"SetDlgItemText on a button", [](ControlsPage& p) { p.SetDlgItemText(kGo, "Run"); }, {}},
        {"CheckDlgButton", [](ControlsPage& p) { p.CheckDlgButton(kCheck, BST_CHECKED); }, {}},
        {"CheckRadioButton", [](ControlsPage& p) { p.CheckRadioButton(kA1, kA3, kA2); }, {}},
        {"list SetCurSel", [](ControlsPage& p) { p.List(kNotifyList).SetCurSel(1); }, {}},
        {"list SetCurSel(-1)", [](ControlsPage& p) { p.List(kNotifyList).SetCurSel(-1); }, {}},
        {"list AddString, DeleteString, ResetContent",
         [](ControlsPage& p) {
             p.List(kNotifyList).AddString("four");
             p.List(kNotifyList).DeleteString(0);
             p.List(kNotifyList).ResetContent();
         },
         {}},
        {"combo SetCurSel", [](ControlsPage& p) { p.Combo().SetCurSel(2); }, {}},
        {"EnableWindow and ShowWindow",
         [](ControlsPage& p) {
             p.GetDlgItem(kName)->EnableWindow(FALSE);
             p.GetDlgItem(kSize)->ShowWindow(SW_HIDE);
         },
         {}},
    };
    for (const Case& c : cases) {
        // A new page for each case keeps one change from showing up in the next case's log.
        auto shown = Show();
        c.change(shown->page);
        EXPECT_EQ(shown->page.log, c.expected) << c.what;
    }

    // The changes themselves took effect.
    auto shown = Show();
    ControlsPage& page = shown->page;
    page.CheckRadioButton(kA1, kA3, kA3);
    page.Combo().SetCurSel(2);
    // The range kA1 to kA3 covers the first group alone, so no button of group B gets checked.
    EXPECT_EQ(RadioChecks(page), "A:001 B:00");
    EXPECT_EQ(page.Combo().GetWindowTextString(), "G") << "a drop-down list shows its selection";
}

TEST_F(Controls, TypingNotifiesOncePerCharacterAndReplacingOnce)
{
    auto shown = Show();
    ControlsPage& page = shown->page;
    page.SetDlgItemText(kName, "x");
    // Setting the text from code has already logged a change, which must go before the typing is
    // compared.
    page.TakeLog();

    // Typed characters go after the text already there, each with its own notification: "x"
    // becomes "xa", "xab" and "xabc".
    Do(UserAction::TypeText(kName, "abc"));
    EXPECT_EQ(page.TakeLog(), (Lines{"change 101 'xa'", "change 101 'xab'", "change 101 'xabc'"}));
    EXPECT_EQ(CWnd::GetFocus(), page.GetDlgItem(kName));

    // Replacing swaps the whole text in one step, so the page never hears of an empty or
    // half-written field.
    Do(UserAction::ReplaceText(kName, "new"));
    EXPECT_EQ(page.TakeLog(), (Lines{"change 101 'new'"}));
}

TEST_F(Controls, ClickingARadioButtonChecksItAndClearsOnlyItsGroupBeforeTheClick)
{
    auto shown = Show();
    ControlsPage& page = shown->page;
    // One button of each group is checked at the start, so every case can show both that the
    // clicked group changes and that the other does not.
    page.CheckDlgButton(kA1, BST_CHECKED);
    page.CheckDlgButton(kB1, BST_CHECKED);
    // The state function runs when an entry is recorded and its result ends that entry. The log
    // thus shows the checks as they stood inside the click handler, not after the action.
    page.state = [&page] { return RadioChecks(page); };

    struct Case {
        int click;
        const char* seen; // the check states the click handler sees
    };
    // The cases run on one page and each starts from the checks the last one left: kA3 clears A2,
    // then kB2 clears B1 while A3 stays checked.
    const Case cases[] = {
        {kA2, "A:010 B:10"}, {kA3, "A:001 B:10"},
        {kB2, "A:001 B:01"}, {kB2, "A:001 B:01"}, // clicking the checked one again keeps it checked
        {kA1, "A:100 B:01"},
    };
    for (const Case& c : cases) {
        Do(UserAction::ClickOn(c.click));
        ASSERT_EQ(page.log.size(), 1u) << c.click;
        EXPECT_EQ(page.log[0], "clicked " + std::to_string(c.click) + " '" +
                                   page.GetDlgItem(c.click)->GetWindowTextString().str() + "' " + c.seen);
        // The cases share a page, so the log is emptied to keep the count of one entry right for
        // the next click.
        page.TakeLog();
    }

    // A check box toggles before its click notification.
    page.state = [&page] { return std::to_string(page.IsDlgButtonChecked(kCheck)); };
    // The first click logs 1 and the second 0, so the handler sees the new state both times.
    Do(UserAction::ClickOn(kCheck));
    Do(UserAction::ClickOn(kCheck));
    EXPECT_EQ(page.TakeLog(), (Lines{"clicked 131 'Check' 1", "clicked 131 'Check' 0"}));
}

TEST_F(Controls, LeavingAnEditFieldRaisesItsKillFocusBeforeAnythingElse)
{
    struct Case {
        UserAction leave;
        const char* next; // what the page hears after the kill focus
    };
    // The ways out of the field differ in what the page hears next. Moving the focus to the combo
    // or pressing Apply adds no entry after the kill focus, hence the null. The list's entry has
    // an empty text, while the combo shows its chosen entry "M".
    const Case cases[] = {
        {UserAction::ClickOn(kGo), "clicked 103 '&Go' committed='abc'"},
        {UserAction::ClickOn(kA2), "clicked 112 'A2' committed='abc'"},
        {UserAction::TypeText(kSize, "5"), "change 102 '5' committed='abc'"},
        {UserAction::SelectEntry(kNotifyList, 0), "selchange 141 '' committed='abc'"},
        {UserAction::SelectEntry(kCombo, 1), "selchange 151 'M' committed='abc'"},
        {UserAction::FocusOn(kCombo), nullptr},
        {UserAction::PressButton(CPropertySheet::Button::Apply), nullptr},
    };
    for (const Case& c : cases) {
        auto shown = Show();
        ControlsPage& page = shown->page;
        // Each entry carries the committed text, so a click or change that reached the page before
        // the kill focus handler would show committed=''.
        page.state = [&page] { return "committed='" + page.committed.str() + "'"; };
        Do(UserAction::TypeText(kName, "abc"));
        // Typing logged three changes; they are dropped so that the log starts with the leaving.
        page.TakeLog();

        Do(c.leave);
        Lines expected{"killfocus 101 'abc' committed='abc'"};
        if (c.next)
            expected.push_back(c.next);
        EXPECT_EQ(page.log, expected) << c.leave.Describe();
    }
}

TEST_F(Controls, DisabledOrHiddenControlsTakeNoInput)
{
    struct Case {
        const char* what;
        std::function<void(ControlsPage&)> prepare;
        UserAction action;
        const char* reason;
    };
    const auto none = [](ControlsPage&) {};
    // Gives back a function for the prepare field that remembers the id, so a case can name its
    // control in the table.
    const auto disable = [](int id) { return [id](ControlsPage& p) { p.GetDlgItem(id)->EnableWindow(FALSE); }; };
    const auto hide = [](int id) { return [id](ControlsPage& p) { p.GetDlgItem(id)->ShowWindow(SW_HIDE); }; };
    // The reason is a piece of text that the error must contain. The last two cases leave the
    // control itself alone: a disabled or hidden page refuses input for the controls on it too.
    const Case cases[] = {
        {"edit disabled in its template", none, UserAction::TypeText(kDisabledEdit, "x"), "disabled"},
        {"button hidden in its template", none, UserAction::ClickOn(kHiddenButton), "hidden"},
        {"radio disabled from code", disable(kA2), UserAction::ClickOn(kA2), "disabled"},
        {"check box hidden from code", hide(kCheck), UserAction::ClickOn(kCheck), "hidden"},
        {"edit disabled from code", disable(kName), UserAction::ReplaceText(kName, "x"), "disabled"},
        {"focus on a disabled edit", disable(kName), UserAction::FocusOn(kName), "disabled"},
        {"list disabled", disable(kNotifyList), UserAction::SelectEntry(kNotifyList, 1), "disabled"},
        {"list hidden", hide(kNotifyList), UserAction::DoubleClickEntry(kNotifyList, 1), "hidden"},
        {"list selection cancelled while disabled", disable(kNotifyList), UserAction::CancelSelectionOf(kNotifyList),
         "disabled"},
        {"combo hidden", hide(kCombo), UserAction::SelectEntry(kCombo, 1), "hidden"},
        {"the page itself disabled", [](ControlsPage& p) { p.EnableWindow(FALSE); }, UserAction::TypeText(kName, "x"),
         "disabled"},
        {"the page itself hidden", [](ControlsPage& p) { p.ShowWindow(SW_HIDE); }, UserAction::ClickOn(kGo), "hidden"},
    };
    for (const Case& c : cases) {
        auto shown = Show();
        ControlsPage& page = shown->page;
        // Entry 0 is selected beforehand so that a wrongly accepted selection or cancellation
        // would show as a different index.
        page.List(kNotifyList).SetCurSel(0);
        c.prepare(page);
        // Drops whatever the preparation logged; what is left afterwards can come from the refused
        // action alone.
        page.TakeLog();
        try {
            Do(c.action);
            // Reached when no error was thrown, which means that the control took the input.
            ADD_FAILURE() << c.what << ": the action was taken";
        } catch (const DesktopError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
        }
        // Every case checks all of these, whichever control it acts on: a refused action must
        // leave no log entry and no half-made change, such as a checked button or typed text.
        EXPECT_EQ(page.log, Lines{}) << c.what;
        EXPECT_EQ(page.IsDlgButtonChecked(kA2), BST_UNCHECKED) << c.what;
        EXPECT_EQ(page.IsDlgButtonChecked(kCheck), BST_UNCHECKED) << c.what;
        EXPECT_EQ(page.GetDlgItem(kName)->GetWindowTextString(), "") << c.what;
        EXPECT_EQ(page.List(kNotifyList).GetCurSel(), 0) << c.what;
        EXPECT_EQ(page.Combo().GetCurSel(), -1) << c.what;
    }
}

TEST_F(Controls, ListBoxesNotifyOnlyWhenMadeTo)
{
    struct Case {
        UserAction action;
        int selection; // of the list acted on, afterwards
        Lines expected;
    };
    // A double click first selects its entry, so the notifying list reports a selection change and
    // then the double click. The quiet list ends with the same selections but reports none of
    // them.
    const Case cases[] = {
        {UserAction::SelectEntry(kNotifyList, 1), 1, {"selchange 141 '' sel=1"}},
        {UserAction::DoubleClickEntry(kNotifyList, 2), 2, {"selchange 141 '' sel=2", "dblclk 141 '' sel=2"}},
        {UserAction::CancelSelectionOf(kNotifyList), -1, {"selcancel 141 '' sel=-1"}},
        {UserAction::SelectEntry(kQuietList, 1), 1, {}},
        {UserAction::DoubleClickEntry(kQuietList, 2), 2, {}},
        {UserAction::CancelSelectionOf(kQuietList), -1, {}},
    };
    for (const Case& c : cases) {
        auto shown = Show();
        ControlsPage& page = shown->page;
        page.List(kNotifyList).SetCurSel(0);
        page.List(kQuietList).SetCurSel(0);
        // The id is copied into the function, which then reads the list the case acts on. The
        // logged index shows that the selection has changed before the page is told.
        page.state = [&page, id = c.action.id] { return "sel=" + std::to_string(page.List(id).GetCurSel()); };
        Do(c.action);
        EXPECT_EQ(page.log, c.expected) << c.action.Describe();
        EXPECT_EQ(page.List(c.action.id).GetCurSel(), c.selection) << c.action.Describe();
    }

    auto shown = Show();
    // The entries are numbered 0 to 2, so 3 is one past the end. Both this and the negative index
    // must be refused without a notification.
    EXPECT_THROW(Do(UserAction::SelectEntry(kNotifyList, 3)), DesktopError) << "there are three entries";
    EXPECT_THROW(Do(UserAction::SelectEntry(kCombo, -1)), DesktopError);
    EXPECT_EQ(shown->page.log, Lines{});
}

TEST_F(Controls, FindStringExactMatchesTheWholeTextIgnoringCase)
{
    auto shown = Show();
    CListBox& list = shown->page.List(kQuietList);
    CComboBox& combo = shown->page.Combo();
    list.ResetContent();
    combo.ResetContent();
    for (const char* item : {"Alpha", "alphabet", "BETA", "ALPHA"}) {
        list.AddString(item);
        combo.AddString(item);
    }
    struct Case {
        int startAfter;
        const char* text;
        int found;
    };
    // The search begins after the given index, and -1 begins at the top. From 0, "alpha" passes
    // over "alphabet" and "BETA" and finds "ALPHA" at 3. A part of an entry, a longer text and an
    // empty text find nothing here.
    const Case cases[] = {
        {-1, "alpha", 0}, {-1, "ALPHABET", 1}, {-1, "beta", 2}, {-1, "alph", LB_ERR}, {-1, "alphabets", LB_ERR},
        {-1, "", LB_ERR}, {0, "alpha", 3},     {3, "alpha", 0}, // searching after the last wraps round
        {2, "beta", 2},                                         // and comes back to the start item itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.FindStringExact(c.startAfter, c.text), c.found) << c.startAfter << " " << c.text;
        EXPECT_EQ(combo.FindStringExact(c.startAfter, c.text), c.found) << c.startAfter << " " << c.text;
    }
    // The search stays right as items come and go.
    list.DeleteString(0);
    // The list is now "alphabet", "gamma", "BETA", "ALPHA". An index kept from before the deletion
    // would give wrong places for what follows.
    list.InsertString(1, "gamma");
    EXPECT_EQ(list.FindStringExact(-1, "alpha"), 3);
    EXPECT_EQ(list.FindStringExact(-1, "GAMMA"), 1);
    EXPECT_EQ(list.FindStringExact(-1, "beta"), 2);
    list.ResetContent();
    EXPECT_EQ(list.FindStringExact(-1, "beta"), LB_ERR);
}

TEST_F(Controls, AControlTakenOverOrGoneIsFoundAsItNowStands)
{
    auto shown = Show();
    ControlsPage& page = shown->page;
    CWnd* original = page.GetDlgItem(kSize);
    ASSERT_NE(original, nullptr);
    {
        // The inner block ends the life of this object while the page is still open, which is what
        // the checks after it need.
        CEdit takenOver;
        ASSERT_TRUE(takenOver.SubclassDlgItem(kSize, &page));
        EXPECT_EQ(page.GetDlgItem(kSize), &takenOver) << "not the template's control it replaced";
        // The action names the control by its id and must reach the object that now stands for it.
        Do(UserAction::ReplaceText(kSize, "12"));
        EXPECT_EQ(takenOver.GetWindowTextString(), "12");
    }
    EXPECT_EQ(page.GetDlgItem(kSize), nullptr) << "the control went with the object that took it over";
    EXPECT_NE(page.GetDlgItem(kName), nullptr);
}

TEST_F(Controls, DeleteStringKeepsTheSelectionOnItsItem)
{
    struct Case {
        int selected;
        int deleted;
        int result;    // count left or LB_ERR
        int selection; // afterwards
    };
    // Three entries are there at the start, so a deletion that works returns 2. With entry 2
    // selected, deleting entry 0 moves the selected item to index 1.
    const Case cases[] = {
        {2, 0, 2, 1},      // an item above the selection goes: the selection moves up with its item
        {0, 2, 2, 0},      // an item below: unchanged
        {1, 1, 2, -1},     // the selected item goes: no selection
        {1, 3, LB_ERR, 1}, // no such item: nothing changes
        {-1, 0, 2, -1},
    };
    for (const Case& c : cases) {
        auto shown = Show();
        CListBox& list = shown->page.List(kQuietList);
        CComboBox& combo = shown->page.Combo();
        list.SetCurSel(c.selected);
        combo.SetCurSel(c.selected);
        // The text is read before the deletion, so that afterwards the entry at the new index can
        // be shown to be the same item. With nothing selected it is not compared.
        CString selectedText;
        list.GetText(c.selected, selectedText);

        EXPECT_EQ(list.DeleteString(static_cast<UINT>(c.deleted)), c.result) << c.selected << " " << c.deleted;
        EXPECT_EQ(list.GetCurSel(), c.selection) << c.selected << " " << c.deleted;
        EXPECT_EQ(combo.DeleteString(static_cast<UINT>(c.deleted)), c.result) << c.selected << " " << c.deleted;
        EXPECT_EQ(combo.GetCurSel(), c.selection) << c.selected << " " << c.deleted;
        if (c.selection >= 0) {
            EXPECT_EQ(list.GetTextString(c.selection), selectedText);
        }
        CString comboSelected;
        combo.GetLBText(c.selection, comboSelected);
        // The combo's own text follows its selection: with "G" selected, deleting "K" still shows
        // "G", and deleting the selected entry leaves the text empty.
        EXPECT_EQ(combo.GetWindowTextString(), c.selection >= 0 ? comboSelected : CString());
        EXPECT_EQ(shown->page.log, Lines{});
    }
}
