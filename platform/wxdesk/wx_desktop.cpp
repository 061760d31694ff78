#include "wxdesk/wx_desktop.h"

#include <algorithm>
#include <iostream>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

// The generic box after the native one it derives from.
#include <wx/generic/msgdlgg.h>

#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "toolkit/filedialog.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"
#include "wxdesk/wx_wrap.h"

namespace {

// A window of the console's own in its modal loop, such as one a command
// opens above the frame; none while only the frame is up.
wxDialog* ModalWindowOfTheConsoles()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && dialog->IsShown())
            return dialog;
    }
    return nullptr;
}

// Clears a pointer to a dialog that is up once its modal run ends.
template <class T> struct UpWhile {
    // Refers to the desktop's own member, so the destructor clears it even when ShowModal throws,
    // and IsDialogUp cannot stay true by mistake.
    T*& slot;
    UpWhile(T*& s, T* dialog) : slot(s) { slot = dialog; }
    ~UpWhile() { slot = nullptr; }
};

[[noreturn]] void ThrowAbandoned() { throw DesktopError("The window was closed without an answer."); }

} // namespace

WxDesktop::WxDesktop(wxWindow* owner) : m_owner(owner) {}

WxDesktop::~WxDesktop() = default;

wxWindow* WxDesktop::FrontWindow() const
{
    if (SheetDialog* sheet = FrontSheet())
        return sheet;
    return m_owner;
}

SheetDialog* WxDesktop::DialogOf(const CPropertySheet& sheet) const
{
    for (SheetDialog* dialog : m_sheets) {
        if (&dialog->Sheet() == &sheet)
            return dialog;
    }
    return nullptr;
}

void WxDesktop::PressOnEnter(unsigned dialogId, int editId, int buttonId)
{
    m_enterPresses[{dialogId, editId}] = buttonId;
}

int WxDesktop::ButtonForEnter(unsigned dialogId, int editId) const
{
    const auto found = m_enterPresses.find({dialogId, editId});
    return found == m_enterPresses.end() ? 0 : found->second;
}

void WxDesktop::Record(const UserAction& action)
{
    Recorder().Action(action);
    if (m_recordHook)
        m_recordHook(action);
}

void WxDesktop::WindowChanged(CWnd& window, Change change)
{
    for (const CWnd* w = &window; w; w = w->GetParent()) {
        for (SheetDialog* dialog : m_sheets) {
            if (&dialog->Sheet() == w) {
                dialog->SyncLater();
                return;
            }
            PagePanel* panel = dialog->PanelOf(w);
            if (!panel)
                continue;
            if (change == Change::Surface) {
                // A paint of the panel's own has its picture drawn at once;
                // any other shows once the panel is drawn again.
                if (!panel->IsPainting())
                    panel->Refresh(false);
                return;
            }
            panel->MarkChanged(window);
            dialog->SyncLater();
            return;
        }
    }
}

void WxDesktop::Report(const std::string& what)
{
    m_failures.push_back(what);
    std::cerr << "sorvgui: " << what << '\n';
}

void WxDesktop::Guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        // An abandoned window's unwinding is no failure of its own: the run has said why it stopped.
        if (!m_abandoned)
            Report(CurrentFailureText());
    }
}

bool WxDesktop::Abandon()
{
    m_abandoned = true;
    wxDialog* innermost = m_fileDialog ? m_fileDialog : m_messageBox ? m_messageBox : FrontSheet();
    if (!innermost)
        return false;
    // A dialog whose end was asked for is no longer modal; a second EndModal is a fault of wx.
    if (innermost->IsModal())
        innermost->EndModal(wxID_CANCEL);
    return true;
}

void WxDesktop::Dispatch(const std::function<void()>& action)
{
    Guarded(action);
    if (m_actionHook)
        Guarded(m_actionHook);
    if (SheetDialog* sheet = FrontSheet())
        sheet->Sync();
}

int WxDesktop::MessageBox(const CString& text, unsigned style) { return ShowMessage(text, style, wxString()); }

bool WxDesktop::TellOffering(const CString& text, const wxString& extra)
{
    return ShowMessage(text, MB_OK, extra) == kExtraChosen;
}

int WxDesktop::ShowMessage(const CString& text, unsigned style, const wxString& extra)
{
    if (m_abandoned)
        ThrowAbandoned();
    Recorder().Message(text, style);
    wxGenericMessageDialog dialog(FrontWindow(), ToWx(text), wxTheApp ? wxTheApp->GetAppDisplayName() : "",
                                  MessageStyleToWx(style) | (extra.empty() ? 0 : wxHELP));
    if (!extra.empty())
        dialog.SetHelpLabel(extra);
    WrapMessage(dialog);
    // Escape gives the safe answer: without a Cancel button wx would take
    // the affirmative one, Yes to a question such as "Drop ...?".
    dialog.SetEscapeId(MessageBoxOffers(style, IDNO) ? wxID_NO : wxID_OK);
    int shown = wxID_CANCEL;
    const wxWeakRef<wxWindow> before = wxWindow::FindFocus();
    {
        UpWhile<wxDialog> up(m_messageBox, static_cast<wxDialog*>(&dialog));
        shown = dialog.ShowModal();
    }
    if (m_abandoned)
        ThrowAbandoned();
    FocusBack(before);
    int answer = AnswerFromWx(shown);
    // A box ended without a button (closed, or by a watchdog) counts as its
    // safe answer; so does the extra button, which also closes it.
    if (!MessageBoxOffers(style, answer))
        answer = MessageBoxOffers(style, IDNO) ? IDNO : IDOK;
    Recorder().Answered(answer);
    Record(UserAction::AnswerWith(answer));
    return shown == wxID_HELP && !extra.empty() ? kExtraChosen : answer;
}

void WxDesktop::FocusBack(wxWindow* before)
{
    // The window manager gives the window under the box the keyboard back,
    // and GTK then its first control unless it is told which.
    if (SheetDialog* sheet = FrontSheet()) {
        sheet->PlaceFocus(before);
    } else if (before && before->IsShownOnScreen() && before->IsEnabled()) {
        // Also a window of the console's own above the frame (a modal one
        // such as the restore window's): the keyboard goes back there.
        before->SetFocus();
    } else if (wxDialog* modal = ModalWindowOfTheConsoles()) {
        // A modal window of the console's own (the restore window, say) stays in front.
        modal->SetFocus();
    } else if (m_owner) {
        m_owner->SetFocus();
    }
}

void WxDesktop::BeginWaitCursor()
{
    wxBeginBusyCursor();
    Recorder().WaitCursor(true);
}

void WxDesktop::EndWaitCursor()
{
    // wx asserts on an end without a matching begin, so an unpaired call stops here.
    if (wxIsBusy())
        wxEndBusyCursor();
    Recorder().WaitCursor(false);
}

int WxDesktop::RunModalSheet(CPropertySheet& sheet)
{
    if (m_abandoned)
        ThrowAbandoned();
    SheetDialog dialog(FrontWindow(), *this, sheet);
    m_sheets.push_back(&dialog);
    struct Closer {
        WxDesktop& desktop;
        SheetDialog& dialog;
        ~Closer()
        {
            auto& sheets = desktop.m_sheets;
            sheets.erase(std::remove(sheets.begin(), sheets.end(), &dialog), sheets.end());
            desktop.m_previews.erase(&dialog.Sheet());
            desktop.m_pagesSeen.clear();
        }
    } closer{*this, dialog};
    // The first preview came before the sheet reached the desktop.
    if (const auto preview = m_previews.find(&sheet); preview != m_previews.end())
        dialog.SetPreview(preview->second);
    else
        dialog.SetPreview({});
    bool opened = false;
    Guarded([&] { opened = sheet.Open(); });
    if (m_abandoned)
        ThrowAbandoned();
    if (!opened)
        return 0;
    dialog.Sync();
    if (sheet.IsOpen()) {
        dialog.PlaceFocus();
        dialog.ShowModal();
    }
    if (m_abandoned)
        ThrowAbandoned();
    return sheet.GetResult();
}

int WxDesktop::RunFileDialog(CFileDialog& dialog)
{
    if (m_abandoned)
        ThrowAbandoned();
    Recorder().FileDialog(dialog);
    // A pattern is not a file name: the dialog starts with an empty name.
    const CString initial = dialog.GetInitialFileName();
    const bool pattern = initial.Find('*') >= 0 || initial.Find('?') >= 0;
    wxFileDialog files(FrontWindow(), dialog.IsOpenDialog() ? "Open" : "Save as", ToWx(dialog.GetInitialDirectory()),
                       pattern ? wxString() : ToWx(initial), WildcardFromFilter(dialog.GetFilter()),
                       dialog.IsOpenDialog() ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE);
    for (;;) {
        int result;
        {
            UpWhile<wxFileDialog> up(m_fileDialog, &files);
            result = files.ShowModal();
        }
        if (m_abandoned)
            ThrowAbandoned();
        if (result != wxID_OK) {
            Record(UserAction::CancelFileDialog());
            Recorder().FileCancelled();
            return IDCANCEL;
        }
        const CString chosen = m_presetFile ? *m_presetFile : FromWx(files.GetPath());
        m_presetFile.reset();
        Record(UserAction::PickFileNamed(chosen));
        dialog.SetChosenPath(chosen);
        if (!MayReplace(dialog))
            continue;
        Recorder().FileChosen(dialog.GetPathName());
        return IDOK;
    }
}

void WxDesktop::EndFileDialog(const CString* path)
{
    if (!m_fileDialog)
        return;
    if (path)
        m_presetFile = *path;
    m_fileDialog->EndModal(path ? wxID_OK : wxID_CANCEL);
}

void WxDesktop::PageShown(CPropertySheet& sheet, CPropertyPage& page)
{
    ToolkitDesktop::PageShown(sheet, page);
    SheetDialog* dialog = DialogOf(sheet);
    if (!dialog)
        return;
    dialog->ShowPage(page);
    if (m_pageHook && std::find(m_pagesSeen.begin(), m_pagesSeen.end(), &page) == m_pagesSeen.end()) {
        // Marked as seen before the hook runs, so a hook that makes the same page show again does
        // not call itself.
        m_pagesSeen.push_back(&page);
        Guarded([&] { m_pageHook(sheet, page); });
        dialog->Sync();
    }
}

void WxDesktop::PreviewChanged(CPropertySheet& sheet, const CString& statement)
{
    ToolkitDesktop::PreviewChanged(sheet, statement);
    // Kept even when no dialog exists yet; RunModalSheet hands it over once the dialog is built.
    m_previews[&sheet] = statement;
    if (SheetDialog* dialog = DialogOf(sheet))
        dialog->SetPreview(statement);
}
