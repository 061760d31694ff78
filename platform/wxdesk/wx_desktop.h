#pragma once
// The graphical desktop: the window model shown in wx windows. The model
// stays the truth and the widgets are its mirror: every change of the
// model happens inside a person's action the desktop dispatched, a sheet
// opening or showing a page, or a modal call returning inside such an
// action, so the front sheet is mirrored again after each of them.
//
// Message boxes are wx's generic dialog (a wx window that a test can find
// and answer); the file dialog is the desktop's own. No exception leaves
// a wx event handler: a failed action is reported and the model is shown
// as it is.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/transcript.h"
#include "toolkit/useraction.h"
#include "toolkit/wnd.h"

class SheetDialog;
class wxDialog;
class wxFileDialog;
class wxWindow;
class wxString;

class WxDesktop : public ToolkitDesktop, private WindowObserver {
public:
    explicit WxDesktop(wxWindow* owner = nullptr);
    ~WxDesktop() override;

    // The window the desktop's first dialog belongs to (the main window).
    void SetOwner(wxWindow* owner) { m_owner = owner; }

    int MessageBox(const CString& text, unsigned style) override;
    // A message with one more button beside OK, labelled extra (such as
    // "Show log"); true when the person closed it with that button. The
    // transcript has it as the message it is, answered OK.
    bool TellOffering(const CString& text, const wxString& extra);
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    int RunModalSheet(CPropertySheet& sheet) override;
    int RunFileDialog(CFileDialog& dialog) override;
    void PageShown(CPropertySheet& sheet, CPropertyPage& page) override;
    void PreviewChanged(CPropertySheet& sheet, const CString& statement) override;

    // Runs a person's action on the model, then mirrors the front sheet.
    void Dispatch(const std::function<void()>& action);
    // Called after each dispatched action, for the host to show what the
    // action sent while the sheet is still open.
    using ActionHook = std::function<void()>;
    void SetActionHook(ActionHook hook) { m_actionHook = std::move(hook); }
    // Runs model code from a wx handler, reporting what it throws.
    void Guarded(const std::function<void()>& action);

    // The windows in front, for the host and for tests: the sheet opened
    // last, and the message box or file dialog up now (null when none).
    SheetDialog* FrontSheet() const { return m_sheets.empty() ? nullptr : m_sheets.back(); }
    wxDialog* OpenMessageBox() const { return m_messageBox; }
    wxFileDialog* OpenFileDialog() const { return m_fileDialog; }
    bool IsDialogUp() const { return m_messageBox || m_fileDialog; }
    // Ends the file dialog that is up with path chosen (null: cancelled),
    // as a person's choice in it would.
    void EndFileDialog(const CString* path);
    // Ends the innermost window that is up (file dialog, message box, front
    // sheet) with no answer, as a scenario run that stops does: the modal
    // call that showed it records nothing more and raises DesktopError, as
    // a headless run's does when nothing answers, so the module's frames
    // unwind; so does every modal call after it, until Resume. A window
    // already ending is not ended again. False when no window is up.
    bool Abandon();
    void Resume() { m_abandoned = false; }
    wxWindow* FrontWindow() const;

    // Called once a sheet shows a page for the first time (the host drives
    // a page from what the person chose before the sheet opened).
    using PageHook = std::function<void(CPropertySheet&, CPropertyPage&)>;
    void SetPageHook(PageHook hook) { m_pageHook = std::move(hook); }

    // Enter in the edit field editId of the pages of dialogId presses the
    // page's button buttonId when it is enabled (the field's own action,
    // such as adding the name typed), not the sheet's default button.
    void PressOnEnter(unsigned dialogId, int editId, int buttonId);
    // The button Enter in that field presses, or 0 for the default one.
    int ButtonForEnter(unsigned dialogId, int editId) const;

    // What the person did, in the desktop's transcript beside what it showed.
    void Record(const UserAction& action);
    const std::vector<TranscriptEntry>& Transcript() const { return Recorder().Entries(); }
    // The reasons actions failed, oldest first (a person saw them on stderr).
    const std::vector<std::string>& Failures() const { return m_failures; }
    // Called with every action the person takes (the --record file).
    using RecordHook = std::function<void(const UserAction&)>;
    void SetRecordHook(RecordHook hook) { m_recordHook = std::move(hook); }
    RecordHook GetRecordHook() const { return m_recordHook; }

private:
    static constexpr int kExtraChosen = -100;
    int ShowMessage(const CString& text, unsigned style, const wxString& extra);
    SheetDialog* DialogOf(const CPropertySheet& sheet) const;
    // A model window changed outside a dispatched action: the sheet showing
    // it is mirrored again once the change is complete.
    void WindowChanged(CWnd& window, Change change) override;
    void Report(const std::string& what);
    // After a message box: the keyboard back where it was before it (before
    // may be null, or gone by now).
    void FocusBack(wxWindow* before);

    wxWindow* m_owner;
    std::vector<SheetDialog*> m_sheets;
    std::map<const CPropertySheet*, CString> m_previews; // the last preview of each sheet
    wxDialog* m_messageBox = nullptr;
    wxFileDialog* m_fileDialog = nullptr;
    std::optional<CString> m_presetFile;
    PageHook m_pageHook;
    RecordHook m_recordHook;
    ActionHook m_actionHook;
    std::vector<std::string> m_failures;
    std::vector<const CPropertyPage*> m_pagesSeen;
    std::map<std::pair<unsigned, int>, int> m_enterPresses;
    bool m_abandoned = false;
    ScopedWindowObserver m_observing{*this};
};
