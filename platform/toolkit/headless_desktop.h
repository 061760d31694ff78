#pragma once
// A desktop without a screen. A person's actions come from a test or a
// scenario, in order: performed at once on the window in front, or queued
// for the modal dialogs to come (a sheet or wizard takes its actions from
// the queue until it closes; a message box or file dialog takes the next
// action, which must answer it). Everything shown lands in a transcript.
// Running out of actions while a modal dialog waits, or an action the
// window in front cannot take, raises DesktopError instead of hanging.

#include <deque>
#include <string>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/propertysheet.h"

struct UserAction {
    enum class Type {
        Type,            // type text into control id, character by character
        Replace,         // replace the text of control id at once
        Click,           // click control id
        Select,          // select entry index of list or combo id
        DoubleClick,     // double-click entry index of list id
        CancelSelection, // cancel the selection of list id
        Focus,           // move the focus to control id
        Choose,          // choose button index of radio group control id
        Press,           // press a sheet button
        Tab,             // show page index of a (non-wizard) sheet
        Paint,           // repaint the page in front
        Answer,          // answer a message box
        PickFile,        // choose a file in a file dialog
        CancelFile,      // cancel a file dialog
    };
    Type type = Type::Click;
    int id = 0;
    int index = 0;
    CString text;
    CPropertySheet::Button button = CPropertySheet::Button::OK;

    static UserAction TypeText(int id, const CString& text) { return Make(Type::Type, id, 0, text); }
    static UserAction ReplaceText(int id, const CString& text) { return Make(Type::Replace, id, 0, text); }
    static UserAction ClickOn(int id) { return Make(Type::Click, id); }
    static UserAction SelectEntry(int id, int index) { return Make(Type::Select, id, index); }
    static UserAction DoubleClickEntry(int id, int index) { return Make(Type::DoubleClick, id, index); }
    static UserAction CancelSelectionOf(int id) { return Make(Type::CancelSelection, id); }
    static UserAction FocusOn(int id) { return Make(Type::Focus, id); }
    static UserAction ChooseButton(int id, int index) { return Make(Type::Choose, id, index); }
    static UserAction PressButton(CPropertySheet::Button button) { return {Type::Press, 0, 0, {}, button}; }
    static UserAction ShowTab(int index) { return Make(Type::Tab, 0, index); }
    static UserAction Repaint() { return Make(Type::Paint); }
    static UserAction AnswerWith(int answer) { return Make(Type::Answer, 0, answer); }
    static UserAction PickFileNamed(const CString& path) { return Make(Type::PickFile, 0, 0, path); }
    static UserAction CancelFileDialog() { return Make(Type::CancelFile); }

    std::string Describe() const;

private:
    static UserAction Make(Type type, int id = 0, int index = 0, const CString& text = {},
                           CPropertySheet::Button button = CPropertySheet::Button::OK)
    {
        UserAction action;
        action.type = type;
        action.id = id;
        action.index = index;
        action.text = text;
        action.button = button;
        return action;
    }
};

struct TranscriptEntry {
    enum class Kind { Message, FileDialog, WizardButtons, PageShown, Preview, WaitCursorBegin, WaitCursorEnd, Note };
    Kind kind;
    CString text;       // message text, file dialog settings, preview, note
    unsigned style = 0; // message style, wizard buttons, page dialog id
    int answer = 0;     // the answer given, or the file dialog's result
};

class HeadlessDesktop : public ToolkitDesktop {
public:
    ~HeadlessDesktop() override;

    void Queue(UserAction action) { m_actions.push_back(std::move(action)); }
    void QueueAnswer(int answer) { Queue(UserAction::AnswerWith(answer)); }
    int PendingActions() const { return static_cast<int>(m_actions.size()); }
    int PendingAnswers() const { return PendingActions(); }

    // Performs an action now on the window in front: the active page of the
    // sheet opened last, or the window given to Target.
    void Perform(const UserAction& action);
    void Target(CWnd* window) { m_target = window; }
    // Opens a sheet without a modal loop, so a test can drive it with Perform.
    bool Show(CPropertySheet& sheet);
    void Close(CPropertySheet& sheet);
    CWnd& Front() const;

    int MessageBox(const CString& text, unsigned style) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int RunModalSheet(CPropertySheet& sheet) override;
    int RunFileDialog(CFileDialog& dialog) override;
    void PageShown(CPropertySheet& sheet, CPropertyPage& page) override;
    void WizardButtonsChanged(CPropertySheet& sheet, unsigned long buttons) override;
    void PreviewChanged(CPropertySheet& sheet, const CString& statement) override;

    // Lets a host record what it shows besides dialogs.
    void Record(TranscriptEntry entry) { m_transcript.push_back(std::move(entry)); }

    const std::vector<TranscriptEntry>& Transcript() const { return m_transcript; }
    std::vector<TranscriptEntry> EntriesOf(TranscriptEntry::Kind kind) const;
    std::vector<TranscriptEntry> Messages() const { return EntriesOf(TranscriptEntry::Kind::Message); }
    int WaitCursorDepth() const { return m_waitDepth; }
    void ClearTranscript() { m_transcript.clear(); }
    // The transcript as text, one line per entry.
    std::string TranscriptText() const;

private:
    UserAction NextAction(const std::string& waitingFor);
    CWnd& Control(int id) const;

    std::deque<UserAction> m_actions;
    std::vector<TranscriptEntry> m_transcript;
    std::vector<CPropertySheet*> m_sheets; // open sheets, the front one last
    CWnd* m_target = nullptr;
    int m_waitDepth = 0;
};
