// The four wizard pages as a person uses them.

#include <algorithm>

#include "backup/backup_fixture.h"
#include "toolkit/gdi.h"
#include "toolkit/modulelist.h"

namespace {

using Button = CPropertySheet::Button;

// The helpers ask Page() at each call, so they follow the wizard from page to page and need it to
// be open. A test acts as the user through Do, Click and Press, then compares what the controls
// show with what has reached the tablespace object and the desktop's transcript.
class PageTest : public BackupTest {
protected:
    // The id must belong to the page now shown, because the result of GetDlgItem is used directly.
    bool Enabled(int id) const { return Page().GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) const { return Page().IsDlgButtonChecked(id) == BST_CHECKED; }
    // Going through a user action, not a call on the control, keeps the rules a person meets: a
    // disabled button refuses the click with DesktopError.
    void Click(int id) { Do(UserAction::ClickOn(id)); }
};

TEST_F(PageTest, EachPageSetsTheWizardButtonsAtItsMoments)
{
    OpenWizard();
    struct Step {
        const char* what;
        Button press;
        UINT page;
        DWORD buttons;
    };
    // The rows run in one wizard and each starts on the page where the row before it ended, so
    // they can't be reordered. With nothing chosen on page 2, Next still leads on to page 4.
    const Step steps[] = {
        {"page 1 to page 2", Button::Next, bk::kPage2, PSWIZB_BACK | PSWIZB_NEXT},
        {"back to page 1", Button::Back, bk::kPage1, PSWIZB_NEXT},
        {"page 1 to page 2 again", Button::Next, bk::kPage2, PSWIZB_BACK | PSWIZB_NEXT},
        {"nothing chosen, on to page 4", Button::Next, bk::kPage4, PSWIZB_BACK | PSWIZB_NEXT},
        {"page 4 to page 5", Button::Next, bk::kPage5, PSWIZB_BACK | PSWIZB_FINISH},
        {"back to page 4", Button::Back, bk::kPage4, PSWIZB_BACK | PSWIZB_NEXT},
        {"page 4 to page 5 again", Button::Next, bk::kPage5, PSWIZB_BACK | PSWIZB_FINISH},
    };
    EXPECT_EQ(sheet->GetWizardButtons(), static_cast<DWORD>(PSWIZB_NEXT)) << "page 1 has no Back";
    EXPECT_FALSE(sheet->IsButtonEnabled(Button::Back));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Press(step.press);
        EXPECT_EQ(PageId(), step.page);
        EXPECT_EQ(sheet->GetWizardButtons(), step.buttons);
    }
    EXPECT_FALSE(sheet->IsButtonEnabled(Button::Next)) << "the last page offers Finish instead";
    // Each request as the sheet received it: page 2 asks once, when it is first shown.
    std::vector<unsigned> requests;
    for (const TranscriptEntry& entry : desktop.EntriesOf(TranscriptEntry::Kind::WizardButtons))
        requests.push_back(entry.style);
    // The flags are Back 1, Next 2 and Finish 4, so page 1 asks for 2, a middle page for 3 and the
    // last for 5. Opening the wizard gives the first 2 and the first move to page 2 gives both 3s.
    // Going back gives 2 and the second visit a single 3. The step to page 4 adds nothing, since
    // the buttons are already at 3, and the last three steps give 5, 3, 5.
    EXPECT_EQ(requests, (std::vector<unsigned>{2, 3, 3, 2, 3, 5, 3, 5}));
}

TEST_F(PageTest, ModePageEnablesTheTablespaceChoiceOnlyWhileTheDatabaseStaysUp)
{
    // The clicks are made in order on a newly opened page. pairEnabled stands for both the offline
    // and the online button, which are enabled and disabled together.
    struct Case {
        const char* what;
        std::vector<int> clicks;
        int dbUp;
        int tsOnline;
        bool pairEnabled;
        bool offlineChecked;
    };
    // Taking the database down disables the pair but leaves m_tsOnline alone: it stays 1 when
    // nothing was clicked before and 0 after a click on offline. That is why bringing the database
    // up again finds the old choice.
    const Case cases[] = {
        {"as first shown", {}, 1, 1, true, false},
        {"database down", {bk::kDatabaseDown}, 0, 1, false, false},
        {"offline, then down keeps offline", {bk::kOffline, bk::kDatabaseDown}, 0, 0, false, true},
        {"up again brings the pair back as it was",
         {bk::kOffline, bk::kDatabaseDown, bk::kDatabaseUp},
         1,
         0,
         true,
         true},
        {"offline then online", {bk::kOffline, bk::kOnline}, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row may leave m_dbUp at 0, so each row needs its own start; the check that kDatabaseUp
        // is set again confirms it.
        OpenFreshWizard();
        EXPECT_TRUE(Checked(bk::kDatabaseUp));
        for (int id : c.clicks)
            Click(id);
        EXPECT_EQ(tablespace.m_dbUp, c.dbUp);
        EXPECT_EQ(tablespace.m_tsOnline, c.tsOnline);
        EXPECT_EQ(Enabled(bk::kOffline), c.pairEnabled);
        EXPECT_EQ(Enabled(bk::kOnline), c.pairEnabled);
        EXPECT_EQ(Checked(bk::kOffline), c.offlineChecked);
        EXPECT_EQ(Checked(bk::kOnline), !c.offlineChecked);
        if (!c.pairEnabled) {
            EXPECT_THROW(Click(bk::kOffline), DesktopError) << "a disabled button takes no click";
        }
        // Read a second time to show that the refused click changed nothing. In the "database
        // down" row a click that got through would turn the expected 1 into 0.
        EXPECT_EQ(tablespace.m_tsOnline, c.tsOnline);
    }
}

TEST_F(PageTest, TablespacePageMovesNamesBetweenTheListsAndTheObject)
{
    OpenWizard();
    Press(Button::Next);
    EXPECT_EQ(Items(bk::kAvailable), (std::vector<std::string>{"SYSTEM", "USERS", "TOOLS", "INDX"}));
    EXPECT_TRUE(Items(bk::kChosen).empty());
    EXPECT_FALSE(Enabled(bk::kAdd));
    EXPECT_FALSE(Enabled(bk::kRemove));

    // One user action and the whole state expected after it. A selection of -1 is the list box's
    // value for no selection.
    struct Step {
        const char* what;
        UserAction action;
        std::vector<std::string> available;
        std::vector<std::string> chosen;
        int availableSelection;
        int chosenSelection;
        bool add;
        bool remove;
        std::vector<std::string> entries;
    };
    using Names = std::vector<std::string>;
    // Each row builds on the lists the row before it left, so the indexes only make sense in this
    // order: TOOLS is entry 1 once USERS has gone. At most one list has a selection, and it
    // decides the buttons: Add goes with the available list, Remove with the chosen one. A moved
    // name goes to the end of the other list. Adding leaves it selected there, while removing
    // selects nothing.
    const Step steps[] = {
        {"select USERS",
         UserAction::SelectEntry(bk::kAvailable, 1),
         {"SYSTEM", "USERS", "TOOLS", "INDX"},
         {},
         1,
         -1,
         true,
         false,
         {}},
        {"add it",
         UserAction::ClickOn(bk::kAdd),
         {"SYSTEM", "TOOLS", "INDX"},
         {"USERS"},
         -1,
         0,
         false,
         true,
         {"USERS"}},
        {"double-click TOOLS",
         UserAction::DoubleClickEntry(bk::kAvailable, 1),
         {"SYSTEM", "INDX"},
         {"USERS", "TOOLS"},
         -1,
         1,
         false,
         true,
         {"USERS", "TOOLS"}},
        {"select SYSTEM clears the chosen selection",
         UserAction::SelectEntry(bk::kAvailable, 0),
         {"SYSTEM", "INDX"},
         {"USERS", "TOOLS"},
         0,
         -1,
         true,
         false,
         {"USERS", "TOOLS"}},
        {"select USERS among the chosen",
         UserAction::SelectEntry(bk::kChosen, 0),
         {"SYSTEM", "INDX"},
         {"USERS", "TOOLS"},
         -1,
         0,
         false,
         true,
         {"USERS", "TOOLS"}},
        {"remove it: back at the end, nothing selected",
         UserAction::ClickOn(bk::kRemove),
         {"SYSTEM", "INDX", "USERS"},
         {"TOOLS"},
         -1,
         -1,
         false,
         false,
         {"TOOLS"}},
        {"double-click TOOLS among the chosen",
         UserAction::DoubleClickEntry(bk::kChosen, 0),
         {"SYSTEM", "INDX", "USERS", "TOOLS"},
         {},
         -1,
         -1,
         false,
         false,
         {}},
        {"select INDX",
         UserAction::SelectEntry(bk::kAvailable, 1),
         {"SYSTEM", "INDX", "USERS", "TOOLS"},
         {},
         1,
         -1,
         true,
         false,
         {}},
        {"cancel the selection",
         UserAction::CancelSelectionOf(bk::kAvailable),
         {"SYSTEM", "INDX", "USERS", "TOOLS"},
         {},
         -1,
         -1,
         false,
         false,
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Do(step.action);
        EXPECT_EQ(Items(bk::kAvailable), step.available);
        EXPECT_EQ(Items(bk::kChosen), step.chosen);
        EXPECT_EQ(List(bk::kAvailable).GetCurSel(), step.availableSelection);
        EXPECT_EQ(List(bk::kChosen).GetCurSel(), step.chosenSelection);
        EXPECT_EQ(Enabled(bk::kAdd), step.add);
        EXPECT_EQ(Enabled(bk::kRemove), step.remove);
        EXPECT_EQ(EntryNames(), Names(step.entries));
    }

    // Add and Remove without a selection do nothing.
    Do(UserAction::SelectEntry(bk::kAvailable, 0));
    // SetCurSel called from code sends no selection notice to the page, so Add stays enabled from
    // the selection before it. Only so can the click arrive with nothing selected; a disabled
    // button would throw instead. The same is done with Remove below, and SYSTEM, added by the
    // double-click, has to survive it.
    List(bk::kAvailable).SetCurSel(-1);
    Click(bk::kAdd);
    Do(UserAction::DoubleClickEntry(bk::kAvailable, 0));
    Do(UserAction::SelectEntry(bk::kChosen, 0));
    List(bk::kChosen).SetCurSel(-1);
    Click(bk::kRemove);
    EXPECT_EQ(Items(bk::kChosen), (Names{"SYSTEM"}));
    EXPECT_EQ(EntryNames(), (Names{"SYSTEM"}));

    // Next leads to page 4 with a name chosen, just as it does with none.
    Press(Button::Next);
    EXPECT_EQ(PageId(), bk::kPage4);
}

TEST_F(PageTest, AnotherSpellingOfAChosenNameTakesItsPlaceInTheListAndTheObject)
{
    // Added before the wizard opens, so that page 2 finds both spellings when it fills its list.
    AddTablespace("Users", {"/data/mixed01.dbf"});
    OpenWizard();
    Press(Button::Next);
    EXPECT_EQ(Items(bk::kAvailable), (std::vector<std::string>{"SYSTEM", "USERS", "TOOLS", "INDX", "Users"}));
    // Entry 1 is USERS. Once it has moved, the list reads SYSTEM, TOOLS, INDX, Users, so entry 3
    // in the next action is the other spelling.
    Do(UserAction::DoubleClickEntry(bk::kAvailable, 1));
    Do(UserAction::DoubleClickEntry(bk::kAvailable, 3));
    // The chosen list holds the name once; the one pushed out is chosen no
    // longer and can be chosen again.
    EXPECT_EQ(Items(bk::kChosen), (std::vector<std::string>{"Users"}));
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Users"}));
    EXPECT_EQ(Items(bk::kAvailable), (std::vector<std::string>{"SYSTEM", "TOOLS", "INDX", "USERS"}));
}

TEST_F(PageTest, TablespacePageStaysUsableWhenTheListCannotBeRead)
{
    struct Case {
        const char* what;
        bool fail;
        std::vector<std::string> messages;
    };
    // The order matters. The failing query runs while the dictionary still has tablespaces, so an
    // empty list there comes from the failure. The second row then empties the dictionary, and
    // nothing puts the rows back.
    const Case cases[] = {
        {"the query fails", true, {"the dictionary is locked"}},
        {"the instance has no tablespace", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second row, which expects no message, would still find the one from the
        // first.
        desktop.ClearTranscript();
        if (c.fail) {
            session.Fail("NavTablespaces", "the dictionary is locked");
        } else {
            session.Heal("NavTablespaces");
            ExecuteOnDictionary("DELETE FROM datafile", {});
            ExecuteOnDictionary("DELETE FROM tablespace", {});
        }
        OpenFreshWizard();
        // The message appears while Press is still running, so its answer must be waiting
        // beforehand: one IDOK for each expected message, none for the empty instance.
        for (size_t i = 0; i < c.messages.size(); ++i)
            desktop.QueueAnswer(IDOK);
        Press(Button::Next);
        EXPECT_EQ(MessagesShown(), c.messages);
        // Style 0 is MB_OK without an icon.
        for (const TranscriptEntry& message : desktop.Messages())
            EXPECT_EQ(message.style, 0u);
        EXPECT_TRUE(Items(bk::kAvailable).empty());
        EXPECT_EQ(sheet->GetWizardButtons(), static_cast<DWORD>(PSWIZB_BACK | PSWIZB_NEXT));
        EXPECT_THROW(Do(UserAction::DoubleClickEntry(bk::kAvailable, 0)), DesktopError) << "nothing to add";
        EXPECT_TRUE(tablespace.m_tsEntryList.IsEmpty());
        Press(Button::Next);
        EXPECT_EQ(PageId(), bk::kPage4);
    }
}

TEST_F(PageTest, DestinationPageEnablesOnlyTheChosenKind)
{
    OpenWizard();
    Press(Button::Next);
    Press(Button::Next);
    ASSERT_EQ(PageId(), bk::kPage4);
    EXPECT_TRUE(Checked(bk::kDirectory));
    EXPECT_EQ(tablespace.m_destType, 1) << "before any click";

    // The controls of all three kinds together. A row names the two or three it enables, and the
    // loop expects the others to be disabled.
    const int controls[] = {bk::kTapeLabel,    bk::kTapeEdit,    bk::kDirectoryLabel, bk::kDirectoryEdit,
                            bk::kCommandLabel, bk::kCommandHint, bk::kCommandEdit};
    struct Case {
        int button;
        std::vector<int> enabled;
        int focus;
        int destType;
    };
    // The page starts with the directory chosen, so beginning with the tape and ending with the
    // directory makes each click a real change.
    const Case cases[] = {
        {bk::kTape, {bk::kTapeLabel, bk::kTapeEdit}, bk::kTapeEdit, 0},
        {bk::kCommand, {bk::kCommandLabel, bk::kCommandHint, bk::kCommandEdit}, bk::kCommandEdit, 2},
        {bk::kDirectory, {bk::kDirectoryLabel, bk::kDirectoryEdit}, bk::kDirectoryEdit, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        for (int id : controls) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(Enabled(id), expected) << id;
        }
        // Choosing a kind also puts the focus in its edit field, ready for typing.
        EXPECT_EQ(CWnd::GetFocus(), Page().GetDlgItem(c.focus));
        EXPECT_EQ(tablespace.m_destType, c.destType);
    }
}

TEST_F(PageTest, DestinationTextReachesTheObjectWhenItsFieldLosesTheFocus)
{
    OpenWizard();
    Press(Button::Next);
    Press(Button::Next);
    // The blanks at both ends are there to show that the text isn't trimmed on its way to the
    // object.
    Do(UserAction::TypeText(bk::kDirectoryEdit, " D:\\MY BACKUPS "));
    EXPECT_TRUE(tablespace.m_directory.IsEmpty()) << "typing alone changes nothing";
    // The click takes the focus away from the directory field, and that is what hands its text
    // over. The click on the tape does the same for the command.
    Click(bk::kCommand);
    EXPECT_EQ(tablespace.m_directory, " D:\\MY BACKUPS ") << "kept as typed";
    EXPECT_EQ(tablespace.m_destType, 2);
    Do(UserAction::TypeText(bk::kCommandEdit, "copy %s /save"));
    Click(bk::kTape);
    Do(UserAction::TypeText(bk::kTapeEdit, "/dev/st0"));
    // Moving the focus is enough; the tape is already chosen, so no change of kind is involved.
    Do(UserAction::FocusOn(bk::kTape));
    EXPECT_EQ(tablespace.m_command, "copy %s /save");
    EXPECT_EQ(tablespace.m_tapeDevice, "/dev/st0");
    EXPECT_EQ(tablespace.m_directory, " D:\\MY BACKUPS ") << "choosing another kind clears nothing";
    EXPECT_EQ(tablespace.m_destType, 0);
    // Next takes the focus, so the field hands its text over first.
    Do(UserAction::ReplaceText(bk::kTapeEdit, "/dev/st1"));
    Press(Button::Next);
    EXPECT_EQ(tablespace.m_tapeDevice, "/dev/st1");
}

TEST_F(PageTest, EachPageShowsItsOwnPictureAtItsNaturalSize)
{
    OpenWizard();
    // Listed in the order Next visits the pages, since the loop walks the wizard along with the
    // table.
    const std::pair<UINT, UINT> pictures[] = {
        {bk::kPage1, 12548}, {bk::kPage2, 12549}, {bk::kPage4, 12550}, {bk::kPage5, 12551}};
    // The picture of the page before, null on the first page.
    const BitmapResource* seen = nullptr;
    for (const auto& [page, id] : pictures) {
        SCOPED_TRACE(page);
        ASSERT_EQ(PageId(), page);
        const BitmapResource* bitmap = AfxFindBitmap(id);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(!seen || seen->pixels != bitmap->pixels) << "the pictures must tell the pages apart";
        seen = bitmap;
        const CWnd::Surface& surface = Page().GetSurface();
        // Strictly larger, because the background checks below read the column at x = width and
        // the row at y = height, which lie just outside the picture.
        ASSERT_GT(surface.width, bitmap->width);
        ASSERT_GT(surface.height, bitmap->height);
        // Mismatches are counted so that a wrong picture gives one failure, not one for each
        // pixel.
        int wrong = 0;
        for (int y = 0; y < bitmap->height; ++y) {
            for (int x = 0; x < bitmap->width; ++x)
                wrong += surface.At(x, y) != bitmap->At(x, y);
        }
        EXPECT_EQ(wrong, 0);
        // Nothing beyond its own size.
        for (int y = 0; y <= bitmap->height; ++y)
            EXPECT_EQ(surface.At(bitmap->width, y), kPageBackground);
        for (int x = 0; x <= bitmap->width; ++x)
            EXPECT_EQ(surface.At(x, bitmap->height), kPageBackground);
        if (page != bk::kPage5)
            Press(Button::Next);
    }
}

TEST_F(PageTest, PaintingLeavesNoDrawingObjectBehind)
{
    // Both counts are taken before the wizard opens, so an object kept since its opening would
    // show up as well as one left by painting.
    const int contexts = AfxLiveDeviceContexts();
    const int bitmaps = AfxLiveBitmaps();
    OpenWizard();
    // Four pages are painted 50 times each and compared with the same starting counts. One object
    // lost per paint would show as 50 too many on the first page already.
    for (int page = 0; page < 4; ++page) {
        for (int paint = 0; paint < 50; ++paint)
            Do(UserAction::Repaint());
        EXPECT_EQ(AfxLiveDeviceContexts(), contexts);
        EXPECT_EQ(AfxLiveBitmaps(), bitmaps);
        if (page < 3)
            Press(Button::Next);
    }
}

} // namespace
