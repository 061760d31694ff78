// Message maps: a page's own entries first, in their order, then its base
// page's map, for every notification the pages use.

#include "window_fixture.h"

using namespace wid;

namespace {

class BasePage : public RecordingPage {
public:
    BasePage() : RecordingPage(kControlsDialog) {}

protected:
    // The words before the id tell in the log which class's handler ran.
    void OnBaseGo() { Record("base clicked", kGo); }
    void OnBaseNameChange() { Record("base change", kName); }

    DECLARE_MESSAGE_MAP()
};

// The far button has the id 40000, more than a signed 16-bit number can hold. Its click arrives
// with the right id if the message's low word is read as unsigned.
BEGIN_MESSAGE_MAP(BasePage, RecordingPage)
ON_BN_CLICKED(kGo, OnBaseGo)
ON_EN_CHANGE(kName, OnBaseNameChange)
ON_BN_CLICKED(kFarButton, OnClicked<kFarButton>)
END_MESSAGE_MAP()

class DerivedPage : public BasePage {
protected:
    void OnDerivedGo() { Record("derived clicked", kGo); }
    void OnFirstCheck() { Record("first clicked", kCheck); }
    void OnSecondCheck() { Record("second clicked", kCheck); }

    DECLARE_MESSAGE_MAP()
};

// kGo is mapped in the base as well, and kCheck twice in this map. One handler runs for each
// notification: this map's entry before the base's, and the earlier entry before the later one.
BEGIN_MESSAGE_MAP(DerivedPage, BasePage)
ON_BN_CLICKED(kGo, OnDerivedGo)
ON_BN_CLICKED(kCheck, OnFirstCheck)
ON_BN_CLICKED(kCheck, OnSecondCheck)
ON_EN_CHANGE(kSize, OnChange<kSize>)
END_MESSAGE_MAP()

class MessageMap : public WindowTest {};

} // namespace

TEST_F(MessageMap, OwnEntriesWinThenTheBaseMapInOrder)
{
    struct Case {
        UserAction action;
        Lines base;    // what the base page alone hears
        Lines derived; // what the derived page hears
    };
    const Case cases[] = {
        {UserAction::ClickOn(kGo), {"base clicked 103 '&Go'"}, {"derived clicked 103 '&Go'"}},
        {UserAction::TypeText(kName, "x"), {"base change 101 'x'"}, {"base change 101 'x'"}},
        {UserAction::ClickOn(kCheck), {}, {"first clicked 131 'Check'"}},
        {UserAction::TypeText(kSize, "y"), {}, {"change 102 'y'"}},
        {UserAction::ClickOn(kFarButton), {"clicked 40000 'Far'"}, {"clicked 40000 'Far'"}},
        {UserAction::ClickOn(kA1), {}, {}}, // mapped nowhere: nobody hears it
    };
    for (const Case& c : cases) {
        {
            // The block closes the base page before the derived one is shown, so each action meets
            // a single page.
            ShownPage<BasePage> shown(desktop);
            Do(c.action);
            EXPECT_EQ(shown.page.log, c.base) << c.action.Describe();
        }
        {
            ShownPage<DerivedPage> shown(desktop);
            Do(c.action);
            EXPECT_EQ(shown.page.log, c.derived) << c.action.Describe();
        }
    }
}

TEST_F(MessageMap, CommandsSentFromCodeTakeTheSameWay)
{
    ShownPage<DerivedPage> shown(desktop);
    // Packs the id into the low word and the notification code into the high word. The casts to 16
    // bits keep either value from spilling into the other's half.
    const auto command = [](int id, int code) {
        return static_cast<WPARAM>(static_cast<std::uint16_t>(id)) |
               (static_cast<WPARAM>(static_cast<std::uint16_t>(code)) << 16);
    };
    shown.page.SendMessage(WM_COMMAND, command(kGo, BN_CLICKED));
    shown.page.SendMessage(WM_COMMAND, command(kName, EN_CHANGE));
    // An entry must match both the id and the code, in this map or the base's.
    shown.page.SendMessage(WM_COMMAND, command(kGo, EN_CHANGE)); // a code the map has not for this id
    // The name field's text is empty because the command announces a change without making one.
    EXPECT_EQ(shown.page.log, (Lines{"derived clicked 103 '&Go'", "base change 101 ''"}));
}
