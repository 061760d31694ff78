/*
 * Plays the person in front of the toolkit: it takes scripted actions and turns each into input on
 * a control, a sheet button or an answer to a dialog. Modal calls pull actions through NextAction;
 * a sheet's loop hands them to Perform, which finds the window through Front, while message boxes
 * and file dialogs consume theirs directly. All of them share one queue and one transcript, so
 * actions must be queued in the order the dialogs will ask for them.
 */
#include "toolkit/headless_desktop.h"

#include <algorithm>

#include "toolkit/filedialog.h"
#include "toolkit/userinput.h"

HeadlessDesktop::~HeadlessDesktop() = default;

UserAction HeadlessDesktop::NextAction(const Waiting& waiting, const std::string& waitingFor)
{
    // The source is asked only when the queue is empty, and its action is returned without passing
    // through the queue. The second test below covers a missing source and one that had nothing to
    // give.
    if (m_actions.empty() && m_source) {
        if (std::optional<UserAction> action = m_source(waiting))
            return std::move(*action);
    }
    if (m_actions.empty())
        throw DesktopError(waitingFor + " and no action is queued.");
    UserAction action = std::move(m_actions.front());
    m_actions.pop_front();
    return action;
}

CWnd& HeadlessDesktop::Front() const
{
    // The newest sheet wins over the target window; the target is used only when no sheet is
    // listed or that sheet has no active page.
    if (!m_sheets.empty()) {
        if (CPropertyPage* page = m_sheets.back()->GetActivePage())
            return *page;
    }
    if (m_target)
        return *m_target;
    throw DesktopError("No window is in front to take the action.");
}

CWnd& HeadlessDesktop::Control(int id) const
{
    CWnd& front = Front();
    CWnd* control = front.GetDlgItem(id);
    if (!control)
        throw DesktopError("The window in front has no control " + std::to_string(id) + ".");
    return *control;
}

void HeadlessDesktop::Perform(const UserAction& action)
{
    // A sheet that has closed (its object gone, say) takes no more actions,
    // though its pages can still be looked at.
    if (!m_sheets.empty() && !m_sheets.back()->IsOpen())
        throw DesktopError("The sheet \"" + m_sheets.back()->GetWindowTextString().str() +
                           "\" has closed; it takes no more actions: " + action.Describe() + ".");
    // Recorded before it is performed, so the transcript shows the action ahead of whatever it
    // causes, and still shows it when the control is missing or refuses.
    Recorder().Action(action);
    switch (action.type) {
    case UserAction::Type::Type:
        UserInput::Type(Control(action.id), action.text);
        break;
    case UserAction::Type::Replace:
        UserInput::ReplaceText(Control(action.id), action.text);
        break;
    case UserAction::Type::Click:
        UserInput::Click(Control(action.id));
        break;
    case UserAction::Type::Select:
        UserInput::Select(Control(action.id), action.index);
        break;
    case UserAction::Type::DoubleClick:
        UserInput::DoubleClick(Control(action.id), action.index);
        break;
    case UserAction::Type::CancelSelection:
        UserInput::CancelSelection(Control(action.id));
        break;
    case UserAction::Type::Focus:
        UserInput::Focus(Control(action.id));
        break;
    case UserAction::Type::Choose:
        UserInput::Choose(Control(action.id), action.index);
        break;
    case UserAction::Type::Press: {
        if (m_sheets.empty())
            throw DesktopError("No sheet is open to " + action.Describe() + ".");
        CPropertySheet& sheet = *m_sheets.back();
        if (!sheet.IsButtonEnabled(action.button))
            throw DesktopError(std::string("The button ") + SheetButtonName(action.button) + " is not enabled.");
        sheet.Press(action.button);
        break;
    }
    case UserAction::Type::Tab:
        // SetActivePage also says no for a wizard, for an index out of range and when the page
        // being left refuses.
        if (m_sheets.empty() || !m_sheets.back()->SetActivePage(action.index))
            throw DesktopError("Page " + std::to_string(action.index) + " cannot be shown.");
        break;
    case UserAction::Type::Paint:
        Front().SendMessage(WM_PAINT);
        break;
    // MessageBox and RunFileDialog take these from NextAction themselves, so one that arrives here
    // has no dialog waiting for it.
    case UserAction::Type::Answer:
    case UserAction::Type::PickFile:
    case UserAction::Type::CancelFile:
        throw DesktopError("No dialog is open to take the action: " + action.Describe() + ".");
    }
}

bool HeadlessDesktop::Show(CPropertySheet& sheet)
{
    // Listed before Open, because opening already shows and paints the first page, and code run by
    // that must find this sheet in front. A failed opening takes it off again.
    m_sheets.push_back(&sheet);
    if (!sheet.Open()) {
        m_sheets.pop_back();
        return false;
    }
    return true;
}

void HeadlessDesktop::Close(CPropertySheet& sheet)
{
    // Only takes the sheet off the list; its open state and result stay as they are. A sheet that
    // is not listed changes nothing.
    m_sheets.erase(std::remove(m_sheets.begin(), m_sheets.end(), &sheet), m_sheets.end());
}

int HeadlessDesktop::RunModalSheet(CPropertySheet& sheet)
{
    if (!Show(sheet))
        return 0;
    // Takes the sheet off the list on every way out, including a DesktopError thrown from the
    // loop, so no pointer to it is left behind.
    struct Closer {
        HeadlessDesktop& desktop;
        CPropertySheet& sheet;
        ~Closer() { desktop.Close(sheet); }
    } closer{*this, sheet};
    while (sheet.IsOpen()) {
        const std::string page = sheet.GetActivePage() ? std::to_string(sheet.GetActivePage()->GetDialogId()) : "?";
        const std::string open = "The sheet \"" + sheet.GetWindowTextString().str() + "\" is open on page " + page;
        // A handler run by this action may open a message box, which then takes the next action
        // from the same queue. Queued as click, answer, press OK, the click and the press are
        // performed here and the answer is consumed inside the click.
        Perform(NextAction({Waiting::Kind::Sheet, open}, open));
    }
    return sheet.GetResult();
}

int HeadlessDesktop::MessageBox(const CString& text, unsigned style)
{
    Recorder().Message(text, style);
    const UserAction action =
        NextAction({Waiting::Kind::Message, text.str()},
                   "A message box asks \"" + text.str() + "\" (style " + std::to_string(style) + ")");
    if (action.type != UserAction::Type::Answer) {
        throw DesktopError("A message box \"" + text.str() +
                           "\" waits for an answer, but the next action is: " + action.Describe());
    }
    // The answer is recorded before it is checked, so one that the box does not offer still
    // appears in the transcript ahead of the error.
    Recorder().Answered(action.index);
    Recorder().Action(action);
    if (!MessageBoxOffers(style, action.index)) {
        throw DesktopError("The answer " + std::to_string(action.index) + " is not a button of the message box \"" +
                           text.str() + "\" (style " + std::to_string(style) + ")");
    }
    return action.index;
}

int HeadlessDesktop::RunFileDialog(CFileDialog& dialog)
{
    Recorder().FileDialog(dialog);
    // The waiting text is read back from the entry just recorded, so the recording has to come
    // first.
    const Waiting waiting{Waiting::Kind::FileDialog, Recorder().Entries().back().text.str()};
    for (;;) {
        const UserAction action = NextAction(waiting, "A file dialog is open");
        if (action.type == UserAction::Type::CancelFile || action.type == UserAction::Type::PickFile)
            Recorder().Action(action);
        if (action.type == UserAction::Type::CancelFile) {
            Recorder().FileCancelled();
            return IDCANCEL;
        }
        if (action.type != UserAction::Type::PickFile)
            throw DesktopError("A file dialog is open, but the next action is: " + action.Describe());
        dialog.SetChosenPath(action.text);
        // A refused replacement keeps the dialog open: the loop asks for another action, which may
        // pick a different path or cancel.
        if (!MayReplace(dialog))
            continue;
        Recorder().FileChosen(dialog.GetPathName());
        return IDOK;
    }
}

void HeadlessDesktop::BeginWaitCursor()
{
    ++m_waitDepth;
    Recorder().WaitCursor(true);
}

void HeadlessDesktop::EndWaitCursor()
{
    // The depth stops at zero, though an unmatched end is still recorded.
    if (m_waitDepth > 0)
        --m_waitDepth;
    Recorder().WaitCursor(false);
}

void HeadlessDesktop::PageShown(CPropertySheet& sheet, CPropertyPage& page)
{
    ToolkitDesktop::PageShown(sheet, page);
    // A page that comes to the front is painted.
    page.SendMessage(WM_PAINT);
}
