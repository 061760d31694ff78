// The radio group control bound by a page in OnInitDialog, and the order in
// which a page's dialog is set up and filled.

#include "window_fixture.h"

#include "pim/pimradiobuttons.h"

using namespace wid;

namespace {

class UnitsPage : public RecordingPage {
public:
    UnitsPage() : RecordingPage(kRadioGroupDialog)
    {
        // Reads the control when a line is recorded, so a line shows the button that is current at
        // the time of the notification.
        state = [this] { return "current=" + std::to_string(units.GetCurrentButton()); };
    }

    BOOL OnInitDialog() override
    {
        // The base class runs first. The control is then bound to the member, and only after that
        // is its text parsed, because InitParseText works on the text of the bound control: "K|M"
        // becomes the buttons "K" and "M".
        RecordingPage::OnInitDialog();
        log.push_back("OnInitDialog");
        units.SubclassDlgItem(kUnits, this);
        units.InitParseText();
        return TRUE;
    }

    // Fills the page; it relies on the control bound in OnInitDialog.
    int InitializeDialog() override
    {
        ++initializations;
        // The button count in this line proves the order. It would not be 2 if the control had not
        // been bound and parsed before.
        log.push_back("InitializeDialog buttons=" + std::to_string(units.GetButtonCount()) +
                      " current=" + std::to_string(units.GetCurrentButton()));
        return 1;
    }

    // A member of the page, so it outlives a single dialog and is bound again when the page gets a
    // new one.
    PimRadioButtons units;
    int initializations = 0;

protected:
    void OnUnitsChanged() { Record("units", kUnits); }

    DECLARE_MESSAGE_MAP()
};

// The control reports a change of button with notification code -10, which this entry ties to the
// id kUnits.
BEGIN_MESSAGE_MAP(UnitsPage, RecordingPage)
ON_CONTROL(-10, kUnits, OnUnitsChanged)
END_MESSAGE_MAP()

class RadioGroup : public WindowTest {};

} // namespace

TEST_F(RadioGroup, OnInitDialogBindsTheControlBeforeInitializeDialogFillsThePage)
{
    ShownPage<UnitsPage> shown(desktop);
    UnitsPage& page = shown.page;
    EXPECT_EQ(page.log, (Lines{"OnInitDialog", "InitializeDialog buttons=2 current=0"}));
    EXPECT_EQ(page.Initialized(), 1);
    EXPECT_EQ(page.GetDlgItem(kUnits), &page.units) << "the page's object is now the control";
    EXPECT_EQ(page.units.GetParent(), &page);
    EXPECT_EQ(page.units.GetKind(), CWnd::Kind::RadioGroup);
    ASSERT_EQ(page.units.GetButtonCount(), 2);
    EXPECT_EQ(page.units.GetButtonText(0), "K");
    EXPECT_EQ(page.units.GetButtonText(1), "M");
}

TEST_F(RadioGroup, APersonsChangeOfButtonReachesThePageWithCodeMinus10)
{
    ShownPage<UnitsPage> shown(desktop);
    UnitsPage& page = shown.page;
    // Drops the lines written during set-up, so the cases below see only their own.
    page.TakeLog();

    struct Case {
        int choose;
        Lines heard;
    };
    // The cases run in order on one page and build on each other. Button 0 is current at the
    // start, so choosing 1 is a change, choosing 1 again is not, and choosing 0 is one again.
    const Case cases[] = {
        {1, {"units 12531 'K|M' current=1"}},
        {1, {}}, // the same button again is no change
        {0, {"units 12531 'K|M' current=0"}},
    };
    for (const Case& c : cases) {
        Do(UserAction::ChooseButton(kUnits, c.choose));
        EXPECT_EQ(page.TakeLog(), c.heard) << c.choose;
        EXPECT_EQ(page.units.GetCurrentButton(), c.choose);
    }

    // Leaves button 1 current. The refused attempts to choose 0 below must not alter that.
    page.units.SetCurrentButton(1);
    EXPECT_EQ(page.TakeLog(), Lines{}) << "a choice from code raises nothing";
    EXPECT_THROW(Do(UserAction::ChooseButton(kUnits, 2)), DesktopError) << "there are two buttons";
    EXPECT_THROW(Do(UserAction::ChooseButton(kName, 0)), DesktopError) << "an edit field has no buttons";

    page.units.EnableWindow(FALSE);
    EXPECT_THROW(Do(UserAction::ChooseButton(kUnits, 0)), DesktopError);
    // Enabled again before it is hidden, so that the next refusal can come only from the hidden
    // state.
    page.units.EnableWindow(TRUE);
    page.units.ShowWindow(SW_HIDE);
    EXPECT_THROW(Do(UserAction::ChooseButton(kUnits, 0)), DesktopError);
    EXPECT_EQ(page.units.GetCurrentButton(), 1);
    EXPECT_EQ(page.TakeLog(), Lines{});
}

TEST_F(RadioGroup, InitializeDialogRunsOncePerCreationOfTheDialog)
{
    // The pages are declared outside the sheet's scope, since the test looks at them after the
    // sheet is gone.
    UnitsPage first;
    UnitsPage second;
    {
        KelPropertySheet sheet("");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        ASSERT_TRUE(desktop.Show(sheet));
        // Going back and forth shows both pages more than once, yet each must be initialised a
        // single time.
        Do(UserAction::ShowTab(1));
        Do(UserAction::ShowTab(0));
        Do(UserAction::ShowTab(1));
        Do(UserAction::ChooseButton(kUnits, 1));
        desktop.Close(sheet);
    }
    EXPECT_EQ(first.initializations, 1);
    EXPECT_EQ(second.initializations, 1);
    EXPECT_FALSE(first.IsCreated()) << "the sheet destroyed the page's dialog";

    // The same page in a later sheet gets a new dialog, bound and filled afresh.
    first.TakeLog();
    KelPropertySheet again("");
    again.AddPage(&first);
    ASSERT_TRUE(desktop.Show(again));
    EXPECT_EQ(first.initializations, 2);
    EXPECT_EQ(first.TakeLog(), (Lines{"OnInitDialog", "InitializeDialog buttons=2 current=0"}));
    EXPECT_EQ(first.GetDlgItem(kUnits), &first.units);
    Do(UserAction::ChooseButton(kUnits, 1));
    EXPECT_EQ(first.TakeLog(), (Lines{"units 12531 'K|M' current=1"}));
    desktop.Close(again);
}
