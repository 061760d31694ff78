#pragma once
// A desktop without a screen. A person's actions come from a test or a
// scenario, in order: performed at once on the window in front, or queued
// for the modal dialogs to come (a sheet or wizard takes its actions from
// the queue until it closes; a message box or file dialog takes the next
// action, which must answer it). Everything shown lands in a transcript.
// Running out of actions while a modal dialog waits, or an action the
// window in front cannot take, raises DesktopError instead of hanging.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/propertysheet.h"
#include "toolkit/transcript.h"
#include "toolkit/useraction.h"

class HeadlessDesktop : public ToolkitDesktop {
public:
    ~HeadlessDesktop() override;

    void Queue(UserAction action) { m_actions.push_back(std::move(action)); }
    void QueueAnswer(int answer) { Queue(UserAction::AnswerWith(answer)); }
    int PendingActions() const { return static_cast<int>(m_actions.size()); }
    int PendingAnswers() const { return PendingActions(); }

    // What a modal dialog waits for when it asks for its next action.
    struct Waiting {
        enum class Kind { Sheet, Message, FileDialog };
        Kind kind;
        std::string text; // the sheet's page, the question, the dialog's settings
    };
    // Asked for the next action once the queue is empty (a scenario hands
    // its actions one at a time, checking between them); none: nothing more.
    using ActionSource = std::function<std::optional<UserAction>(const Waiting&)>;
    void SetActionSource(ActionSource source) { m_source = std::move(source); }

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

    // Lets a host record what it shows besides dialogs.
    void Record(TranscriptEntry entry) { Recorder().Record(std::move(entry)); }

    const std::vector<TranscriptEntry>& Transcript() const { return Recorder().Entries(); }
    std::vector<TranscriptEntry> EntriesOf(TranscriptEntry::Kind kind) const { return Recorder().EntriesOf(kind); }
    std::vector<TranscriptEntry> Messages() const { return EntriesOf(TranscriptEntry::Kind::Message); }
    int WaitCursorDepth() const { return m_waitDepth; }
    void ClearTranscript() { Recorder().Clear(); }
    // The transcript as text, one line per entry.
    std::string TranscriptText() const { return Recorder().Text(); }

private:
    UserAction NextAction(const Waiting& waiting, const std::string& waitingFor);
    CWnd& Control(int id) const;

    std::deque<UserAction> m_actions;
    ActionSource m_source;
    std::vector<CPropertySheet*> m_sheets; // open sheets, the front one last
    CWnd* m_target = nullptr;
    int m_waitDepth = 0;
};
