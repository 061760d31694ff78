/*
 * Plays a scenario by polling: while Run is inside the caller's start function, a ticker calls
 * Tick, which asks InFront what is ready, takes the next action and hands it to Perform. Perform
 * deals with message boxes and file dialogs itself and passes the rest to PerformOnPage, which
 * either fires the widget's event or acts on the model through Dispatch. The first error is held
 * in m_error, later ticks go on closing windows, and Run rethrows it once start is back. The
 * factory at the library's entry also starts wx when no application object exists yet.
 */
#include "console/gui/wx_scenario_driver.h"

#include <cstdlib>
#include <iostream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "toolkit/userinput.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window just shown is given this long to be drawn before it is used.
constexpr auto kSettle = std::chrono::milliseconds(120);

// Builds the command event the widget would send and has its handlers run before returning, so a
// caller can look at the result at once. The selection travels in the event's int, where handlers
// of list and choice events read it.
void Fire(wxWindow& widget, wxEventType type, int selection = 0)
{
    wxCommandEvent event(type, widget.GetId());
    event.SetEventObject(&widget);
    event.SetInt(selection);
    widget.GetEventHandler()->ProcessEvent(event);
}

} // namespace

WxScenarioDriver::WxScenarioDriver() = default;
WxScenarioDriver::~WxScenarioDriver() = default;

// Adds a factory rather than a driver, so no desktop is made until one is asked for.
void WxScenarioDriver::Register()
{
    ScenarioDrivers::Add("gui", [] { return std::make_unique<WxScenarioDriver>(); });
}

namespace {

// The driver of a console that started wx only to play on this desktop:
// wx ends with it, once its windows and timers are gone.
class StartedWxDriver : public ScenarioDriver {
public:
    StartedWxDriver() : m_inner(std::make_unique<WxScenarioDriver>()) {}
    // The inner driver owns the desktop and the ticker, so it must go while wx is still alive.
    // OnExit and wxEntryCleanup are called by hand because wx was started with wxEntryStart and
    // not with wxEntry, which would have made both calls.
    ~StartedWxDriver() override
    {
        m_inner.reset();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    ToolkitDesktop& Desktop() override { return m_inner->Desktop(); }
    void Run(const std::function<void()>& start, Actions& actions) override { m_inner->Run(start, actions); }
    CWnd* Front() override { return m_inner->Front(); }

private:
    std::unique_ptr<WxScenarioDriver> m_inner;
};

} // namespace

// For a console that loads this body only to play on this desktop
// (sorvcon play --desktop gui).
extern "C" __attribute__((visibility("default"))) ScenarioDriver* SorvGuiMakeScenarioDriver()
{
    // With an application already there, wx belongs to someone else, so the plain driver is
    // returned and its end leaves wx running. The caller owns the driver in either case.
    if (wxTheApp)
        return new WxScenarioDriver;
    static char name[] = "sorvcon";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    // CallOnInit needs the toolkit that wxEntryStart sets up, so the order matters, and a failed
    // start skips it. A null result tells the caller that no driver could be made.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "error: " << WxCannotStartText() << '\n';
        return nullptr;
    }
    return new StartedWxDriver;
}

// The wording turns on whether DISPLAY exists in the environment: if it does, the server is said
// not to answer, otherwise the variable is said to be missing.
std::string WxCannotStartText()
{
    return std::string("The graphical desktop cannot start: it needs a display (DISPLAY") +
           (std::getenv("DISPLAY") ? " is set, but the X server does not answer" : " is not set") +
           "). Run on a desktop, or under xvfb-run -a.";
}

// Null while no sheet is open. A message box or file dialog above the sheet does not change the
// answer.
CWnd* WxScenarioDriver::Front()
{
    SheetDialog* sheet = m_desktop.FrontSheet();
    return sheet ? sheet->Sheet().GetActivePage() : nullptr;
}

void WxScenarioDriver::Run(const std::function<void()>& start, Actions& actions)
{
    // The ticks and yields need a loop; a console without its own gets one here.
    std::unique_ptr<wxGUIEventLoop> loop;
    // Declared after the loop so that it is destroyed first: the activator must put the former
    // loop back before the loop it points to is gone.
    std::unique_ptr<wxEventLoopActivator> active;
    if (!wxEventLoopBase::GetActive()) {
        loop = std::make_unique<wxGUIEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    ScopedDesktop installed(m_desktop);
    m_desktop.Resume();
    // Set before the ticker starts, because Tick uses the pointer unchecked. For the same reason
    // the ticker is stopped below before the pointer is cleared.
    m_actions = &actions;
    m_error = nullptr;
    m_lastProgress = Clock::now();
    m_ticker.Start();
    try {
        start();
    } catch (...) {
        // Once a tick has failed, its windows are closed under start, which may then throw in
        // turn. The earlier error is the cause, so it is kept.
        if (!m_error)
            m_error = std::current_exception();
    }
    m_ticker.Stop();
    m_actions = nullptr;
    if (m_error)
        std::rethrow_exception(m_error);
}

// Looks from the innermost window outwards: file dialog, message box, then sheet. A box that
// exists but is not on screen yet gives none instead of falling through to the sheet beneath it,
// which must not take the action meant for the box.
std::optional<ScenarioDriver::Waiting> WxScenarioDriver::InFront()
{
    const void* window = nullptr;
    Waiting waiting;
    const auto& entries = m_desktop.Recorder().Entries();
    // Searches from the newest entry back, since the window now open is the one recorded last.
    // Gives an empty text when no entry of the kind exists.
    auto lastText = [&](TranscriptEntry::Kind kind) {
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->kind == kind)
                return entry->text.str();
        }
        return std::string();
    };
    if (wxFileDialog* files = m_desktop.OpenFileDialog()) {
        window = files;
        waiting = {Waiting::Kind::FileDialog, lastText(TranscriptEntry::Kind::FileDialog)};
    } else if (wxDialog* box = m_desktop.OpenMessageBox()) {
        if (!box->IsShownOnScreen())
            return std::nullopt;
        window = box;
        waiting = {Waiting::Kind::Message, lastText(TranscriptEntry::Kind::Message)};
    } else if (SheetDialog* sheet = m_desktop.FrontSheet()) {
        PagePanel* panel = sheet->ActivePanel();
        if (!sheet->IsModal() || !sheet->IsShownOnScreen() || !panel || !panel->IsShownOnScreen())
            return std::nullopt;
        CPropertySheet& model = sheet->Sheet();
        // The panel, not the sheet, identifies the window, so a change of page starts the settling
        // time again.
        window = panel;
        waiting = {Waiting::Kind::Sheet, "The sheet \"" + model.GetWindowTextString().str() + "\" is open on page " +
                                             std::to_string(panel->Page().GetDialogId())};
    } else {
        return std::nullopt;
    }
    // The pointer serves only for comparison. A window first seen at 0 ms is held back on ticks at
    // 50 and 100 ms and reported on one at 130 ms, past the 120 ms of kSettle.
    if (window != m_settling) {
        m_settling = window;
        m_seenAt = Clock::now();
    }
    if (Clock::now() - m_seenAt < kSettle)
        return std::nullopt;
    return waiting;
}

void WxScenarioDriver::Tick()
{
    // After a failure no more actions are taken; each tick only closes more windows until
    // EndWindows stops the ticker.
    if (m_error) {
        EndWindows();
        return;
    }
    const std::optional<Waiting> waiting = InFront();
    if (!waiting) {
        // The wait counts from the last action, or from the start of the run, and fails only while
        // a sheet or dialog is up. Long work with no window open therefore never times out here.
        if (Clock::now() - m_lastProgress > timeout && (m_desktop.FrontSheet() || m_desktop.IsDialogUp()))
            Fail(
                std::make_exception_ptr(DesktopError("No window came up in time to take the scenario's next action.")));
        return;
    }
    try {
        const std::optional<UserAction> action = m_actions->Next(*waiting);
        if (!action)
            throw DesktopError(waiting->text + " and no action is queued.");
        // Reset before Perform, not after, so that a tick arriving while a handler is still
        // running measures from this action.
        m_lastProgress = Clock::now();
        // The window acted on is given time again when it comes back.
        m_settling = nullptr;
        // The widgets' handlers report what the model refused; the run fails with it.
        const size_t failures = m_desktop.Failures().size();
        Perform(*action);
        // Only failures added by this action count: with 2 before and 3 after, entry 2 is the new
        // one and is raised.
        if (m_desktop.Failures().size() > failures)
            throw DesktopError(m_desktop.Failures()[failures]);
    } catch (...) {
        // Everything thrown above ends here, so no exception leaves the ticker's callback.
        Fail(std::current_exception());
    }
}

void WxScenarioDriver::Fail(std::exception_ptr error)
{
    if (!m_error)
        m_error = error;
    EndWindows();
}

// While Abandon returns true the ticker keeps running, and the next tick comes back here through
// m_error.
void WxScenarioDriver::EndWindows()
{
    // Innermost first, each once and with nothing recorded for it: the
    // run stops where the scenario stopped, as on the headless desktop.
    if (!m_desktop.Abandon())
        m_ticker.Stop();
}

void WxScenarioDriver::Perform(const UserAction& action)
{
    switch (action.type) {
    case UserAction::Type::Answer: {
        wxDialog* box = m_desktop.OpenMessageBox();
        // An answer other than yes or no looks for the OK button, so a box with only Yes and No
        // refuses it with the error below.
        const int id = action.index == IDYES ? wxID_YES : action.index == IDNO ? wxID_NO : wxID_OK;
        wxWindow* button = box ? box->FindWindow(id) : nullptr;
        if (!button)
            throw DesktopError("The message box has no button for: " + action.Describe());
        Fire(*button, wxEVT_BUTTON);
        return;
    }
    case UserAction::Type::PickFile:
    case UserAction::Type::CancelFile: {
        wxFileDialog* files = m_desktop.OpenFileDialog();
        if (!files)
            throw DesktopError("No file dialog is open to " + action.Describe() + ".");
        if (!files->IsShown())
            throw DesktopError("The file dialog is not shown yet for: " + action.Describe());
        // A null pointer stands for cancelling; otherwise the dialog ends with the action's text
        // as the chosen file.
        m_desktop.EndFileDialog(action.type == UserAction::Type::PickFile ? &action.text : nullptr);
        return;
    }
    default:
        if (m_desktop.IsDialogUp())
            throw DesktopError("A question is open, but the next action is: " + action.Describe());
        PerformOnPage(action);
    }
}

// Finds the control twice, in the model by its id and on the panel as a widget. Both stay null for
// an action that names no control, so only cases that name one may use them.
void WxScenarioDriver::PerformOnPage(const UserAction& action)
{
    SheetDialog* sheet = m_desktop.FrontSheet();
    PagePanel* panel = sheet ? sheet->ActivePanel() : nullptr;
    if (!panel)
        throw DesktopError("No sheet is open to " + action.Describe() + ".");
    CWnd& page = panel->Page();
    CWnd* control = action.NamesControl() ? page.GetDlgItem(action.id) : nullptr;
    if (action.NamesControl() && !control)
        throw DesktopError("The window in front has no control " + std::to_string(action.id) + ".");
    wxWindow* widget = action.NamesControl() ? panel->WidgetOf(action.id) : nullptr;
    if (control) {
        // The model's own check, as the headless desktop meets it: the
        // widget is then of the kind the action works on.
        UserInput::RequireTakes(*control, action.type);
        if (!widget)
            throw DesktopError("control " + std::to_string(action.id) + " has no widget on the graphical desktop.");
    }
    // Actions a widget's own event carries one for one go through it;
    // the others (typing a character at a time, focus, repaint) act on the
    // model as the widget's handlers would, and the widgets follow.
    auto onModel = [&](const std::function<void()>& act) {
        // The action is recorded before it acts, so its entry comes ahead of whatever the act
        // causes.
        m_desktop.Dispatch([&] {
            m_desktop.Record(action);
            act();
        });
    };
    switch (action.type) {
    case UserAction::Type::Click:
        if (control->GetKind() == CWnd::Kind::RadioButton) {
            // Setting a radio button or check box from code sends no event in wx, so the event is
            // fired separately.
            static_cast<wxRadioButton*>(widget)->SetValue(true);
            Fire(*widget, wxEVT_RADIOBUTTON);
        } else if (control->GetKind() == CWnd::Kind::CheckBox) {
            auto* box = static_cast<wxCheckBox*>(widget);
            box->SetValue(!box->GetValue());
            Fire(*widget, wxEVT_CHECKBOX);
        } else {
            Fire(*widget, wxEVT_BUTTON);
        }
        return;
    case UserAction::Type::Replace:
        // Replacing "abc" by "abc" changes nothing in the widget, so it goes to the model and is
        // still recorded. Otherwise SetValue sends the text event itself and no Fire is needed.
        if (control->GetWindowTextString() == action.text)
            onModel([&] { UserInput::ReplaceText(*control, action.text); });
        else
            static_cast<wxTextCtrl*>(widget)->SetValue(ToWx(action.text));
        return;
    case UserAction::Type::Select:
        // List boxes and choices also stay silent when selected from code. A widget of another
        // class has the selection made in the model.
        if (auto* list = dynamic_cast<wxListBox*>(widget)) {
            list->SetSelection(action.index);
            Fire(*list, wxEVT_LISTBOX, action.index);
        } else if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
            choice->SetSelection(action.index);
            Fire(*choice, wxEVT_CHOICE, action.index);
        } else {
            onModel([&] { UserInput::Select(*control, action.index); });
        }
        return;
    case UserAction::Type::Press: {
        // Asked first because an event fired by hand reaches the handler even when the button is
        // greyed.
        if (!sheet->Sheet().IsButtonEnabled(action.button))
            throw DesktopError("The button of \"" + action.Describe() + "\" is not enabled.");
        Fire(*sheet->ButtonOf(action.button), wxEVT_BUTTON);
        return;
    }
    case UserAction::Type::Type:
        onModel([&] { UserInput::Type(*control, action.text); });
        return;
    case UserAction::Type::DoubleClick:
        onModel([&] { UserInput::DoubleClick(*control, action.index); });
        return;
    case UserAction::Type::CancelSelection:
        onModel([&] { UserInput::CancelSelection(*control); });
        return;
    case UserAction::Type::Focus:
        onModel([&] { UserInput::Focus(*control); });
        return;
    case UserAction::Type::Choose:
        // A group's buttons are found by the group's id and the index within it. Where that gives
        // no radio button, the model makes the choice.
        if (auto* button = dynamic_cast<wxRadioButton*>(panel->WidgetOf(action.id, action.index))) {
            button->SetValue(true);
            Fire(*button, wxEVT_RADIOBUTTON);
        } else {
            onModel([&] { UserInput::Choose(*control, action.index); });
        }
        return;
    case UserAction::Type::Tab:
        onModel([&] {
            if (!sheet->Sheet().SetActivePage(action.index))
                throw DesktopError("Page " + std::to_string(action.index) + " cannot be shown.");
        });
        return;
    case UserAction::Type::Paint:
        // The model handles the message at once, while Refresh only marks the panel to be redrawn
        // when the event loop gets to it.
        onModel([&] { page.SendMessage(WM_PAINT); });
        panel->Refresh();
        return;
    default:
        throw DesktopError("The sheet cannot take the action: " + action.Describe());
    }
}
