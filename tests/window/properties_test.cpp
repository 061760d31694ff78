// An object's pages in the host's property sheet: OK and Apply while the
// object is modified, commits, a failed commit, the statement preview.

#include "window_fixture.h"

#include <optional>

#include "kel/kelobject.h"

using namespace wid;

namespace {

using Button = CPropertySheet::Button;

// An object whose commit can be made to fail once.
class EditedObject : public KelSessObject {
public:
    explicit EditedObject(unsigned pages = 1) : KelSessObject(kelRedoLogGroup), m_pages(pages) {}

    unsigned GetNumPages() const override { return m_pages; }
    // Defined below EditPage, because it needs the complete type to create one. Each call makes a
    // new page.
    KelPropertyPage* GetPageAt(unsigned index) const override;

    // Counts the attempt first, then either fails or hands over to the real commit. The exchange
    // empties the stored failure while returning it, so the first call fails and the next one
    // reaches KelSessObject::Commit. Both calls are counted, which is why a failed and repeated
    // commit shows as 2.
    KelResult Commit() override
    {
        ++commits;
        if (failure)
            return *std::exchange(failure, std::nullopt);
        return KelSessObject::Commit();
    }

    int commits = 0;
    std::optional<KelResult> failure;

private:
    unsigned m_pages;
};

// Each change of the name field changes the object's pending statement.
class EditPage : public RecordingPage {
public:
    // The state function runs when a line is recorded, not here, so it reports the sheet's buttons
    // at that moment, for example "ok=1 apply=0". GetPS() therefore has to work only once the page
    // is in a sheet.
    explicit EditPage(UINT dialogId) : RecordingPage(dialogId)
    {
        state = [this] {
            return "ok=" + std::to_string(GetPS()->IsButtonEnabled(Button::OK)) +
                   " apply=" + std::to_string(GetPS()->IsButtonEnabled(Button::Apply));
        };
    }

protected:
    // Rebuilds the whole statement from the field's current text, so nothing is appended from one
    // change to the next: "1" and then "12" give SIZE 1 and then SIZE 12. Setting the text and the
    // modified flag are two separate changes of the object, and its followers hear of both.
    void OnNameChange()
    {
        CString size;
        GetDlgItemText(kName, size);
        auto* object = static_cast<KelSessObject*>(GetObject());
        object->SetSQLText("ALTER GROUP 1 SIZE " + size);
        object->SetModified(1);
    }
    // A button that only writes down which sheet buttons are offered.
    void OnProbe() { Record("probe", kGo); }

    DECLARE_MESSAGE_MAP()
};

// Changes of the field go to the handler that edits the object and are not logged. Losing the
// focus uses the handler inherited from RecordingPage, which does write a line.
BEGIN_MESSAGE_MAP(EditPage, RecordingPage)
ON_EN_CHANGE(kName, OnNameChange)
ON_EN_KILLFOCUS(kName, OnKillFocus<kName>)
ON_BN_CLICKED(kGo, OnProbe)
END_MESSAGE_MAP()

KelPropertyPage* EditedObject::GetPageAt(unsigned index) const
{
    // Both templates have the kName field and the kGo button that the message map relies on. An
    // index past the last page gives null.
    return index < m_pages ? new EditPage(index == 0 ? kControlsDialog : kWizardDialog) : nullptr;
}

class Properties : public WindowTest {
protected:
    void Queue(std::initializer_list<UserAction> actions)
    {
        for (const UserAction& action : actions)
            desktop.Queue(action);
    }
    static UserAction Press(Button button) { return UserAction::PressButton(button); }
    // The cast holds because EditedObject creates nothing but EditPage objects. The sheet must
    // still exist, since the tests read a page's log after the run.
    static EditPage& Page(const CPropertySheet& sheet, int index = 0)
    {
        return *static_cast<EditPage*>(sheet.GetPage(index));
    }

    // The probe lines of a page's log.
    static Lines Probes(const Lines& log)
    {
        // rfind with position 0 matches only at the start of the line. Lines of other events, such
        // as "killfocus 101 '12' ...", are dropped, so a test can compare the probes alone.
        Lines probes;
        std::copy_if(log.begin(), log.end(), std::back_inserter(probes),
                     [](const std::string& line) { return line.rfind("probe", 0) == 0; });
        return probes;
    }

    // The previews in the order the desktop recorded them, so back() is the one shown last.
    Lines Previews() const
    {
        Lines shown;
        for (const TranscriptEntry& entry : desktop.EntriesOf(TranscriptEntry::Kind::Preview))
            shown.push_back(entry.text.str());
        return shown;
    }
};

} // namespace

TEST_F(Properties, ApplyCommitsAndStaysOpenAndThePreviewFollowsTheObject)
{
    EditedObject object;
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    // The actions are queued before the run, because DoProperties returns only when the sheet has
    // closed. The three clicks on kGo sample the buttons before the edit, after it and after
    // Apply.
    Queue({UserAction::ClickOn(kGo), UserAction::TypeText(kName, "12"), UserAction::ClickOn(kGo), Press(Button::Apply),
           UserAction::ClickOn(kGo), Press(Button::Cancel)});

    // The result tells how the sheet closed, not whether something was committed: Cancel after a
    // successful Apply still gives IDCANCEL, with one commit made.
    EXPECT_EQ(sheet.DoProperties(&object), IDCANCEL);
    EXPECT_EQ(desktop.PendingActions(), 0);
    EXPECT_EQ(object.commits, 1);
    EXPECT_EQ(Probes(Page(sheet).log),
              (Lines{"probe 103 '&Go' ok=0 apply=0", "probe 103 '&Go' ok=1 apply=1", "probe 103 '&Go' ok=0 apply=0"}))
        << "OK and Apply only while the object is modified; the sheet stayed open after Apply";
    // Typing "12" changes the field twice, once per character, so there are two statements between
    // the empty preview at the start and the empty one after the commit.
    EXPECT_EQ(Previews(), (Lines{"", "ALTER GROUP 1 SIZE 1", "ALTER GROUP 1 SIZE 12", ""}));
}

TEST_F(Properties, OkCommitsAndCloses)
{
    EditedObject object;
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    Queue({UserAction::TypeText(kName, "5"), Press(Button::OK)});
    EXPECT_EQ(sheet.DoProperties(&object), IDOK);
    EXPECT_EQ(object.commits, 1);
    EXPECT_FALSE(object.IsModified());
    EXPECT_TRUE(desktop.Messages().empty());
}

TEST_F(Properties, OkAndApplyAreRefusedWhileNothingChanged)
{
    for (Button button : {Button::OK, Button::Apply}) {
        // A desktop per button, because the refused press ends the run with an exception, and the
        // second run should not start from what the first one left.
        HeadlessDesktop person;
        ScopedDesktop installed(person);
        EditedObject object;
        KelSessPropertySheet sheet("Group 1", nullptr, 0);
        person.Queue(Press(button));
        EXPECT_THROW(sheet.DoProperties(&object), DesktopError);
        EXPECT_EQ(object.commits, 0);
    }
}

TEST_F(Properties, AFailedCommitShowsItsTextAndKeepsTheSheetOpen)
{
    KelResult plain;
    plain.SetFailure(DruString("The size 5 K is below the smallest size of a log file."), KelResult::kelCauseCommit, 0);
    KelResult message;
    // This failure carries a facility and a number instead of a text. The expected box shows that
    // it is turned into readable words before it is displayed.
    message.SetFailure("QRX", 1201, KelResult::kelCauseInvalidName, 0);
    struct Case {
        Button button;
        KelResult failure;
        const char* shown; // the start of the text in the message box
    };
    const Case cases[] = {
        {Button::OK, plain, "The size 5 K is below the smallest size of a log file."},
        {Button::Apply, plain, "The size 5 K is below"},
        {Button::OK, message, "The name contains a control character"},
    };
    for (const Case& c : cases) {
        HeadlessDesktop person;
        ScopedDesktop installed(person);
        EditedObject object;
        object.failure = c.failure;
        KelSessPropertySheet sheet("Group 1", nullptr, 0);
        // The answer to the message box is queued right after the press that fails, since the box
        // takes the next action. The probe then looks at the sheet before the same button is
        // pressed again, this time with no failure left in the object.
        for (const UserAction& action : {UserAction::TypeText(kName, "5"), Press(c.button),
                                         UserAction::AnswerWith(IDOK), UserAction::ClickOn(kGo), Press(c.button)})
            person.Queue(action);

        // The second press commits and closes (OK) or stays (Apply).
        if (c.button == Button::Apply)
            person.Queue(Press(Button::Cancel));
        EXPECT_EQ(sheet.DoProperties(&object), c.button == Button::OK ? IDOK : IDCANCEL);
        EXPECT_EQ(object.commits, 2);
        const auto messages = person.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Find returns 0 only when the box begins with the expected text, so a case may give just
        // the start of a longer message.
        EXPECT_EQ(messages[0].text.Find(c.shown), 0) << messages[0].text.str();
        EXPECT_EQ(messages[0].style, MB_OK);
        EXPECT_EQ(Probes(Page(sheet).log), (Lines{"probe 103 '&Go' ok=1 apply=1"})) << "still open, still modified";
    }
}

TEST_F(Properties, AFailedCommitWithNoAnswerQueuedFails)
{
    EditedObject object;
    object.failure.emplace();
    object.failure->SetFailure(DruString("refused"), KelResult::kelCauseCommit, 0);
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    Queue({UserAction::TypeText(kName, "5"), Press(Button::OK)});
    EXPECT_THROW(sheet.DoProperties(&object), DesktopError);
    // The box is recorded before the missing answer ends the run, so its text can still be checked
    // after the exception.
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text, "refused");

    // The run is over: the sheet no longer follows the object.
    object.SetSQLText("DROP GROUP 1");
    EXPECT_EQ(Previews().back(), "ALTER GROUP 1 SIZE 5");
}

TEST_F(Properties, ShowingAnotherTabTakesTheFocusFromTheField)
{
    EditedObject object(2);
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    Queue({UserAction::TypeText(kName, "7"), UserAction::ShowTab(1), Press(Button::Cancel)});
    EXPECT_EQ(sheet.DoProperties(&object), IDCANCEL);
    // This is the page's complete log. Typing adds no line, because OnNameChange does not record,
    // so the single entry comes from the change of tab.
    EXPECT_EQ(Page(sheet, 0).log, (Lines{"killfocus 101 '7' ok=1 apply=1"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST_F(Properties, ASheetThatOutlivesItsObjectClosesAndLeavesItAlone)
{
    // A desktop without a modal loop keeps the sheet after the object is gone.
    auto object = std::make_unique<EditedObject>();
    auto sheet = std::make_unique<KelSessPropertySheet>("Group 1", nullptr, 0);
    ASSERT_TRUE(sheet->PrepareProperties(object.get()));
    ASSERT_TRUE(desktop.Show(*sheet));
    Do(UserAction::TypeText(kName, "5"));

    // Destroying the object must close the sheet at once, as if it had been cancelled, because the
    // sheet's page would otherwise reach for a deleted object at the next change.
    object.reset();
    EXPECT_FALSE(sheet->IsOpen());
    EXPECT_EQ(sheet->GetResult(), IDCANCEL);
    EXPECT_FALSE(sheet->IsButtonEnabled(Button::OK));
    EXPECT_THROW(Do(UserAction::TypeText(kName, "6")), DesktopError) << "its page would reach for the object";
    desktop.Close(*sheet);
    sheet.reset();
}

TEST_F(Properties, ANavigatorAndASheetFollowOneObject)
{
    EditedObject object;
    int navigatorChanges = 0;
    // The returned value holds the connection, so it is kept in a variable for as long as the
    // changes are to be counted.
    KelFollowing navigator = object.Follow([&](const KelObject&) { ++navigatorChanges; });
    {
        KelSessPropertySheet sheet("Group 1", nullptr, 0);
        ASSERT_TRUE(sheet.PrepareProperties(&object));
        ASSERT_TRUE(desktop.Show(sheet));
        Do(UserAction::TypeText(kName, "5"));
        desktop.Close(sheet);
    }
    // One character was typed, so OnNameChange ran once and changed the object twice.
    EXPECT_EQ(navigatorChanges, 2) << "the statement and the modified flag";
    EXPECT_EQ(Previews().back(), "ALTER GROUP 1 SIZE 5");
    // The one follower left is the navigator, and the next statement must still reach it.
    EXPECT_EQ(object.GetFollowerCount(), 1) << "the sheet's connection ended with it";
    object.SetSQLText("DROP GROUP 1");
    EXPECT_EQ(navigatorChanges, 3);
}
