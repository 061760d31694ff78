#include "toolkit/headless_desktop.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "toolkit/filedialog.h"
#include "toolkit/userinput.h"

namespace {

const char* ButtonName(CPropertySheet::Button button)
{
    switch (button) {
    case CPropertySheet::Button::Back:
        return "Back";
    case CPropertySheet::Button::Next:
        return "Next";
    case CPropertySheet::Button::Finish:
        return "Finish";
    case CPropertySheet::Button::Cancel:
        return "Cancel";
    case CPropertySheet::Button::OK:
        return "OK";
    case CPropertySheet::Button::Apply:
        return "Apply";
    }
    return "?";
}

std::string ButtonsText(unsigned long buttons)
{
    std::string text;
    const std::pair<unsigned long, const char*> names[] = {
        {PSWIZB_BACK, "Back"}, {PSWIZB_NEXT, "Next"}, {PSWIZB_FINISH, "Finish"}};
    for (const auto& [flag, name] : names) {
        if (buttons & flag)
            text += text.empty() ? name : std::string(" ") + name;
    }
    return text.empty() ? "none" : text;
}

} // namespace

std::string UserAction::Describe() const
{
    const std::string target = std::string(" ").append(std::to_string(id));
    switch (type) {
    case Type::Type:
        return "type \"" + text.str() + "\" into" + target;
    case Type::Replace:
        return "replace the text of" + target + " with \"" + text.str() + "\"";
    case Type::Click:
        return "click" + target;
    case Type::Select:
        return "select entry " + std::to_string(index) + " of" + target;
    case Type::DoubleClick:
        return "double-click entry " + std::to_string(index) + " of" + target;
    case Type::CancelSelection:
        return "cancel the selection of" + target;
    case Type::Focus:
        return "move the focus to" + target;
    case Type::Choose:
        return "choose button " + std::to_string(index) + " of" + target;
    case Type::Press:
        return std::string("press ") + ButtonName(button);
    case Type::Tab:
        return "show page " + std::to_string(index);
    case Type::Paint:
        return "repaint";
    case Type::Answer:
        return "answer " + std::to_string(index);
    case Type::PickFile:
        return "pick the file " + text.str();
    case Type::CancelFile:
        return "cancel the file dialog";
    }
    return "?";
}

HeadlessDesktop::~HeadlessDesktop() = default;

UserAction HeadlessDesktop::NextAction(const std::string& waitingFor)
{
    if (m_actions.empty())
        throw DesktopError(waitingFor + " and no action is queued.");
    UserAction action = std::move(m_actions.front());
    m_actions.pop_front();
    return action;
}

CWnd& HeadlessDesktop::Front() const
{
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
    m_transcript.push_back({TranscriptEntry::Kind::Note, CString("action: " + action.Describe())});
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
            throw DesktopError(std::string("The button ") + ButtonName(action.button) + " is not enabled.");
        sheet.Press(action.button);
        break;
    }
    case UserAction::Type::Tab:
        if (m_sheets.empty() || !m_sheets.back()->SetActivePage(action.index))
            throw DesktopError("Page " + std::to_string(action.index) + " cannot be shown.");
        break;
    case UserAction::Type::Paint:
        Front().SendMessage(WM_PAINT);
        break;
    case UserAction::Type::Answer:
    case UserAction::Type::PickFile:
    case UserAction::Type::CancelFile:
        throw DesktopError("No dialog is open to take the action: " + action.Describe() + ".");
    }
}

bool HeadlessDesktop::Show(CPropertySheet& sheet)
{
    m_sheets.push_back(&sheet);
    if (!sheet.Open()) {
        m_sheets.pop_back();
        return false;
    }
    return true;
}

void HeadlessDesktop::Close(CPropertySheet& sheet)
{
    m_sheets.erase(std::remove(m_sheets.begin(), m_sheets.end(), &sheet), m_sheets.end());
}

int HeadlessDesktop::RunModalSheet(CPropertySheet& sheet)
{
    if (!Show(sheet))
        return 0;
    struct Closer {
        HeadlessDesktop& desktop;
        CPropertySheet& sheet;
        ~Closer() { desktop.Close(sheet); }
    } closer{*this, sheet};
    while (sheet.IsOpen()) {
        const std::string page = sheet.GetActivePage() ? std::to_string(sheet.GetActivePage()->GetDialogId()) : "?";
        Perform(NextAction("The sheet \"" + sheet.GetWindowTextString().str() + "\" is open on page " + page));
    }
    return sheet.GetResult();
}

int HeadlessDesktop::MessageBox(const CString& text, unsigned style)
{
    m_transcript.push_back({TranscriptEntry::Kind::Message, text, style, 0});
    const UserAction action =
        NextAction("A message box asks \"" + text.str() + "\" (style " + std::to_string(style) + ")");
    if (action.type != UserAction::Type::Answer) {
        throw DesktopError("A message box \"" + text.str() +
                           "\" waits for an answer, but the next action is: " + action.Describe());
    }
    m_transcript.back().answer = action.index;
    if (!MessageBoxOffers(style, action.index)) {
        throw DesktopError("The answer " + std::to_string(action.index) + " is not a button of the message box \"" +
                           text.str() + "\" (style " + std::to_string(style) + ")");
    }
    return action.index;
}

int HeadlessDesktop::RunFileDialog(CFileDialog& dialog)
{
    std::ostringstream settings;
    settings << (dialog.IsOpenDialog() ? "open" : "save") << " dialog: extension \""
             << dialog.GetDefaultExtension().str() << "\", file \"" << dialog.GetInitialFileName().str() << "\", flags "
             << dialog.m_ofn.Flags << ", folder \"" << dialog.GetInitialDirectory().str() << "\", filter \""
             << dialog.GetFilter().str() << "\", owner ";
    // The owner by its dialog or control id, so that a test sees which page asked.
    if (const CWnd* owner = dialog.GetOwner())
        settings << owner->GetDlgCtrlID();
    else
        settings << "none";
    m_transcript.push_back(
        {TranscriptEntry::Kind::FileDialog, CString(settings.str()), static_cast<unsigned>(dialog.m_ofn.Flags), 0});
    const size_t entry = m_transcript.size() - 1;
    for (;;) {
        const UserAction action = NextAction("A file dialog is open");
        if (action.type == UserAction::Type::CancelFile) {
            m_transcript[entry].answer = IDCANCEL;
            return IDCANCEL;
        }
        if (action.type != UserAction::Type::PickFile)
            throw DesktopError("A file dialog is open, but the next action is: " + action.Describe());
        dialog.SetChosenPath(action.text);
        // A save dialog that asks before overwriting asks now, as its own question.
        std::error_code error;
        if (!dialog.IsOpenDialog() && (dialog.m_ofn.Flags & OFN_OVERWRITEPROMPT) &&
            std::filesystem::exists(dialog.GetPathName().str(), error)) {
            if (MessageBox(dialog.GetPathName() + " already exists. Do you want to replace it?",
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                continue;
        }
        m_transcript[entry].answer = IDOK;
        m_transcript[entry].text += CString(" -> ") + dialog.GetPathName();
        return IDOK;
    }
}

void HeadlessDesktop::BeginWaitCursor()
{
    ++m_waitDepth;
    m_transcript.push_back({TranscriptEntry::Kind::WaitCursorBegin, {}, 0, 0});
}

void HeadlessDesktop::EndWaitCursor()
{
    if (m_waitDepth > 0)
        --m_waitDepth;
    m_transcript.push_back({TranscriptEntry::Kind::WaitCursorEnd, {}, 0, 0});
}

void HeadlessDesktop::PageShown(CPropertySheet&, CPropertyPage& page)
{
    m_transcript.push_back({TranscriptEntry::Kind::PageShown, {}, page.GetDialogId(), 0});
    // A page that comes to the front is painted.
    page.SendMessage(WM_PAINT);
}

void HeadlessDesktop::WizardButtonsChanged(CPropertySheet&, unsigned long buttons)
{
    m_transcript.push_back(
        {TranscriptEntry::Kind::WizardButtons, CString(ButtonsText(buttons)), static_cast<unsigned>(buttons), 0});
}

void HeadlessDesktop::PreviewChanged(CPropertySheet&, const CString& statement)
{
    m_transcript.push_back({TranscriptEntry::Kind::Preview, statement, 0, 0});
}

std::vector<TranscriptEntry> HeadlessDesktop::EntriesOf(TranscriptEntry::Kind kind) const
{
    std::vector<TranscriptEntry> entries;
    std::copy_if(m_transcript.begin(), m_transcript.end(), std::back_inserter(entries),
                 [kind](const TranscriptEntry& entry) { return entry.kind == kind; });
    return entries;
}

std::string HeadlessDesktop::TranscriptText() const
{
    std::ostringstream out;
    for (const TranscriptEntry& entry : m_transcript) {
        switch (entry.kind) {
        case TranscriptEntry::Kind::Message:
            out << "message (style " << entry.style << ", answer " << entry.answer << "): " << entry.text.str();
            break;
        case TranscriptEntry::Kind::FileDialog:
            out << entry.text.str();
            break;
        case TranscriptEntry::Kind::WizardButtons:
            out << "wizard buttons: " << entry.text.str();
            break;
        case TranscriptEntry::Kind::PageShown:
            out << "page " << entry.style << " shown";
            break;
        case TranscriptEntry::Kind::Preview:
            out << "preview: " << entry.text.str();
            break;
        case TranscriptEntry::Kind::WaitCursorBegin:
            out << "wait cursor on";
            break;
        case TranscriptEntry::Kind::WaitCursorEnd:
            out << "wait cursor off";
            break;
        case TranscriptEntry::Kind::Note:
            out << entry.text.str();
            break;
        }
        out << '\n';
    }
    return out.str();
}
