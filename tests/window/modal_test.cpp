// Modal dialogs on the headless desktop: message boxes and file dialogs.

#include "window_fixture.h"

#include "dru/drumsgdlg.h"
#include "toolkit/filedialog.h"

using namespace wid;

namespace {

class Modal : public WindowTest {
protected:
    std::string Folder() const { return dir.str(); }
};

// Browses for a file and puts the name without its folder in the name field.
class BrowsePage : public RecordingPage {
public:
    BrowsePage() : RecordingPage(kControlsDialog) {}

protected:
    void OnBrowse()
    {
        // The page passes itself as the owner, which the dialog's transcript entry then names.
        CFileDialog dialog(TRUE, "dbf", "*.dbf", 0, "Database files (*.dbf)|*.dbf||", this);
        // Any other result, such as a cancel, leaves the name field as it was.
        if (dialog.DoModal() == IDOK)
            SetDlgItemText(kName, dialog.GetFileName());
    }

    DECLARE_MESSAGE_MAP()
};

// The name field's change is mapped too, so the log shows the text that the browse handler puts
// there.
BEGIN_MESSAGE_MAP(BrowsePage, RecordingPage)
ON_BN_CLICKED(kGo, OnBrowse)
ON_EN_CHANGE(kName, OnChange<kName>)
END_MESSAGE_MAP()

} // namespace

TEST_F(Modal, AMessageBoxReturnsTheQueuedAnswerWhenItsStyleOffersIt)
{
    struct Case {
        unsigned style;
        int answer;
        bool offered;
    };
    // Style 0 offers OK, while 36 and 292 offer Yes and No. The second row queues answers for
    // which the box has no button.
    const Case cases[] = {
        {0, IDOK, true},   {36, IDYES, true}, {292, IDNO, true},
        {0, IDYES, false}, {36, IDOK, false}, {292, IDCANCEL, false},
    };
    for (const Case& c : cases) {
        // A desktop for each case starts without messages or answers; the scoped object puts it in
        // use until the case ends.
        HeadlessDesktop person;
        ScopedDesktop installed(person);
        person.QueueAnswer(c.answer);
        DruMsgDlg box("Drop the group?", c.style);
        if (c.offered) {
            EXPECT_EQ(box.DoModal(), c.answer) << c.style;
        } else {
            EXPECT_THROW(box.DoModal(), DesktopError) << c.style << " " << c.answer;
        }
        // The box is recorded even when the answer does not fit and the call throws.
        ASSERT_EQ(person.Messages().size(), 1u);
        EXPECT_EQ(person.Messages()[0].text, "Drop the group?");
        EXPECT_EQ(person.Messages()[0].style, c.style);
    }
}

TEST_F(Modal, AMessageBoxWithoutAQueuedAnswerFailsAndIsRecorded)
{
    try {
        DruMsgDlg("Nobody answers this.", MB_YESNO | MB_ICONQUESTION).DoModal();
        ADD_FAILURE() << "the box returned without an answer";
    } catch (const DesktopError& error) {
        // The error carries the text of the box, so a failing test tells which question had no
        // answer.
        EXPECT_NE(std::string(error.what()).find("Nobody answers this."), std::string::npos) << error.what();
    }
    ASSERT_EQ(desktop.Messages().size(), 1u);
    // MB_YESNO is 4 and MB_ICONQUESTION is 32, together 36.
    EXPECT_EQ(desktop.Messages()[0].style, 36u);
}

TEST_F(Modal, FileDialogsRecordTheirSettingsAndGiveThePickedFile)
{
    struct Case {
        BOOL open;
        const char* extension;
        const char* file;
        DWORD flags;
        const char* picked;
        const char* path; // relative to the folder
        const char* name;
        const char* form;
    };
    // A name that has an extension is kept as picked. "zkxback" has none and gets the default one,
    // so both the path and the name end in "zkxback.bdf".
    const Case cases[] = {
        {TRUE, "dbf", "*.dbf", 0, "data/users01.dbf", "data/users01.dbf", "users01.dbf", "open"},
        {FALSE, "bdf", "*.bdf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "zkxback", "zkxback.bdf", "zkxback.bdf",
         "save"}, // the default extension completes a name without one
    };
    const char* filter = "Backup scripts (*.bdf)|*.bdf|All files (*.*)|*.*||";
    for (const Case& c : cases) {
        // Emptied for each case, so that the one file dialog entry found below is the one from
        // this case.
        desktop.ClearTranscript();
        CFileDialog dialog(c.open, c.extension, c.file, c.flags, filter);
        // The dialog keeps a bare pointer to this text, so the string must have a name and live
        // until DoModal has returned. A temporary from Folder() would already be gone.
        const std::string folder = Folder();
        dialog.m_ofn.lpstrInitialDir = folder.c_str();
        // The pick has to be in the queue before DoModal, which takes its answer from there.
        desktop.Queue(UserAction::PickFileNamed(CString(folder + "/" + c.picked)));

        ASSERT_EQ(dialog.DoModal(), IDOK) << c.form;
        EXPECT_EQ(dialog.GetPathName(), CString(folder + "/" + c.path));
        EXPECT_EQ(dialog.GetFileName(), c.name);
        const auto shown = desktop.EntriesOf(TranscriptEntry::Kind::FileDialog);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, CString(std::string(c.form) + " dialog: extension \"" + c.extension + "\", file \"" +
                                         c.file + "\", flags " + std::to_string(c.flags) + ", folder \"" + folder +
                                         "\", filter \"" + filter + "\", owner none -> " + folder + "/" + c.path));
        EXPECT_EQ(shown[0].answer, IDOK);
        EXPECT_TRUE(desktop.Messages().empty());
    }

    CFileDialog cancelled(FALSE, "bdf", "*.bdf", 6, filter);
    desktop.Queue(UserAction::CancelFileDialog());
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPathName(), "");
    EXPECT_EQ(desktop.EntriesOf(TranscriptEntry::Kind::FileDialog).back().answer, IDCANCEL);

    CFileDialog unanswered(TRUE, "dbf", "*.dbf", 0, filter);
    // A queued answer for a message box is of another kind than a picked file, so the dialog must
    // not take it for one.
    desktop.QueueAnswer(IDOK);
    EXPECT_THROW(unanswered.DoModal(), DesktopError) << "a message answer is no file";
}

TEST_F(Modal, SavingOverAnExistingFileAsksFirstWhenTheFlagsSaySo)
{
    const std::string existing = Folder() + "/old.bdf";
    const std::string fresh = Folder() + "/new.bdf";
    WriteFileBytes(existing, "keep me\n");
    struct Case {
        BOOL open;
        DWORD flags;
        std::vector<UserAction> person;
        std::string chosen;
        bool asked;
    };
    // 6 is OFN_HIDEREADONLY (4) with OFN_OVERWRITEPROMPT (2). The question comes when three things
    // meet: a save dialog, the prompt flag and a file that exists. Each of the last three cases
    // lacks one of them.
    const Case cases[] = {
        {FALSE, 6, {UserAction::PickFileNamed(existing), UserAction::AnswerWith(IDYES)}, existing, true},
        {FALSE,
         6,
         {UserAction::PickFileNamed(existing), UserAction::AnswerWith(IDNO), UserAction::PickFileNamed(fresh)},
         fresh,
         true}, // No goes back to the dialog
        {FALSE, OFN_HIDEREADONLY, {UserAction::PickFileNamed(existing)}, existing, false},
        {FALSE, 6, {UserAction::PickFileNamed(fresh)}, fresh, false},
        {TRUE, 6, {UserAction::PickFileNamed(existing)}, existing, false},
    };
    for (const Case& c : cases) {
        HeadlessDesktop person;
        ScopedDesktop installed(person);
        for (const UserAction& action : c.person)
            person.Queue(action);
        CFileDialog dialog(c.open, "bdf", "*.bdf", c.flags, "");
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), CString(c.chosen));
        // An empty queue proves that each prepared step was used. After No, the third action must
        // have been taken by the dialog when it came back.
        EXPECT_EQ(person.PendingActions(), 0);
        const auto messages = person.Messages();
        // The case with No also counts one message, as the second pick does not exist and raises
        // no question.
        ASSERT_EQ(messages.size(), c.asked ? 1u : 0u) << c.chosen;
        if (c.asked) {
            EXPECT_EQ(messages[0].style, MB_YESNO | MB_ICONQUESTION);
            EXPECT_NE(messages[0].text.Find(CString(existing)), -1) << messages[0].text.str();
        }
    }
    EXPECT_EQ(ReadFileBytes(existing), "keep me\n") << "a dialog only chooses; it writes nothing";
}

TEST_F(Modal, ADialogOpenedByAPageTakesTheNextQueuedActions)
{
    ShownPage<BrowsePage> shown(desktop);
    // Queued before the click, because the dialog opens and ends inside the click handler.
    desktop.Queue(UserAction::PickFileNamed(CString(Folder() + "/redo/redo04.dbf")));
    Do(UserAction::ClickOn(kGo));
    EXPECT_EQ(desktop.PendingActions(), 0);
    EXPECT_EQ(shown.page.log, (Lines{"change 101 'redo04.dbf'"}));
    EXPECT_NE(desktop.EntriesOf(TranscriptEntry::Kind::FileDialog).at(0).text.Find(", owner 100 -> "), -1)
        << "the page owns the dialog";

    desktop.Queue(UserAction::CancelFileDialog());
    Do(UserAction::ClickOn(kGo));
    // The one entry is the change from the first pick, as this log was not emptied.
    EXPECT_EQ(shown.page.log.size(), 1u) << "a cancelled dialog changes nothing";
}
