/*
 * Runs a queue of test steps against the live desktop from timer ticks. The calls that click, type
 * or wait only append steps; Tick waits for the condition of the front step, takes it off the
 * queue and runs its action, which sends input over an X connection of the driver's own or calls
 * the widgets directly. The first failure is kept and empties the queue, after which further ticks
 * close the open dialogs one by one. Steps have to be queued before the first tick, since a tick
 * that finds nothing to do and no failure stops the ticker.
 */
#include "gui/wx_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstdlib>
#include <sstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

// XOpenDisplay takes the display's name from the environment and gives null when it cannot
// connect. That is left for Start to report.
WxDriver::WxDriver(WxDesktop& desktop) : m_desktop(desktop), m_display(XOpenDisplay(nullptr)) {}

WxDriver::~WxDriver()
{
    // Stopped before the display is closed, so that no further tick runs a step on a closed
    // connection.
    m_ticker.Stop();
    if (m_display)
        XCloseDisplay(m_display);
}

void WxDriver::Then(std::string what, std::function<bool()> ready, std::function<void()> act)
{
    // An empty ready means the step can run at once; an empty act makes it a pure wait, as Until
    // uses it.
    m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
}

void WxDriver::Start()
{
    if (!m_display)
        Fail("no X display: run the GUI tests under xvfb-run -a");
    // The ticker starts even without a display: the failure is already set, so a tick that finds a
    // dialog up closes it and the test can return.
    m_ticker.Start();
}

namespace {

// A modal window of the console's own that is no sheet or box of the desktop's.
wxDialog* OwnModalWindow()
{
    // This tests only for being modal and does not tell a sheet or box apart. Rescue gets the
    // distinction by asking here last, after the desktop's own windows are ruled out.
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

} // namespace

void WxDriver::Tick()
{
    const bool anythingUp = m_desktop.FrontSheet() || m_desktop.IsDialogUp() || OwnModalWindow();
    // After a failure the ticks go on until no dialog is left; after success they stop as soon as
    // the queue is empty.
    if (Done() && (m_failure.empty() || !anythingUp)) {
        m_ticker.Stop();
        return;
    }
    if (!m_failure.empty()) {
        Rescue();
        return;
    }
    Step& step = m_steps.front();
    const auto now = std::chrono::steady_clock::now();
    // The clock starts at the first tick that finds this step in front, not when it was queued, so
    // each step has the whole stepTimeout to itself.
    if (!m_waiting) {
        m_waiting = true;
        m_waitingSince = now;
    }
    bool ready = false;
    try {
        // A condition that throws fails its step by name instead of letting the exception travel
        // up through the event loop.
        ready = !step.ready || step.ready();
    } catch (const std::exception& e) {
        Fail(step.what + ": " + e.what());
        return;
    }
    if (!ready) {
        if (now - m_waitingSince > stepTimeout)
            Fail("timed out waiting to " + step.what);
        return;
    }
    // The step leaves the queue before it acts. Its action may run a nested loop whose ticks must
    // find the next step in front, and Fail may clear the queue, which would destroy a function
    // still running inside it. The reference step is not valid after the pop.
    Step running = std::move(step);
    m_steps.pop_front();
    m_waiting = false;
    if (running.act)
        running.act();
}

void WxDriver::Fail(const std::string& why)
{
    // The first reason stands. Fail closes nothing and does not leave the caller, so an action
    // that fails has to return by itself.
    if (m_failure.empty())
        m_failure = why;
    m_steps.clear();
}

void WxDriver::Rescue()
{
    // The watchdog: end whatever the desktop has up, innermost first.
    if (wxFileDialog* files = m_desktop.OpenFileDialog()) {
        // The desktop's own dialog does not say whether it is modal: end it once.
        if (files != m_rescued)
            files->EndModal(wxID_CANCEL);
        m_rescued = files;
    } else if (wxDialog* box = m_desktop.OpenMessageBox()) {
        // A box whose modal run has already been ended is left alone, since wx objects to a second
        // EndModal.
        if (box->IsModal())
            box->EndModal(wxID_CANCEL);
    } else if (SheetDialog* sheet = m_desktop.FrontSheet(); sheet && sheet->IsModal()) {
        sheet->EndModal(IDCANCEL);
    } else {
        // A modal window of the console's own (the restore window, say): a
        // failed step must end the test, never leave it waiting there.
        if (wxDialog* dialog = OwnModalWindow())
            dialog->EndModal(wxID_CANCEL);
    }
}

void WxDriver::RunUntilDone()
{
    Start();
    // One timeout for each queued step and two more: ten steps at 8 seconds give 96 seconds.
    const auto deadline = std::chrono::steady_clock::now() + stepTimeout * (static_cast<long>(m_steps.size()) + 2);
    // Open windows keep the loop going even when the steps are done, which after a failure gives
    // the ticks time to close them.
    while ((!Done() || m_desktop.FrontSheet() || m_desktop.IsDialogUp()) &&
           std::chrono::steady_clock::now() < deadline) {
        // With true, a yield made inside another yield of the same loop returns instead of raising
        // an assertion.
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    if (!Done())
        Fail("the steps did not finish in time");
}

void WxDriver::Settle(int ms)
{
    // The caller is held for at least ms while events, ticks among them, are still handled. An
    // action that settles can thus be overtaken by the steps queued after it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

PagePanel* WxDriver::Panel(unsigned dialogId) const
{
    SheetDialog* sheet = m_desktop.FrontSheet();
    // A page under a message box or file dialog counts as absent, so OnPage also waits for such
    // dialogs to close.
    if (!sheet || m_desktop.IsDialogUp() || !sheet->IsShownOnScreen())
        return nullptr;
    PagePanel* panel = sheet->ActivePanel();
    return panel && panel->Page().GetDialogId() == dialogId && panel->IsShownOnScreen() ? panel : nullptr;
}

void WxDriver::OnPage(unsigned dialogId)
{
    Until("see page " + std::to_string(dialogId), [this, dialogId] { return Panel(dialogId) != nullptr; });
    // A window just mapped takes clicks once GTK has drawn it.
    Then("let the page settle", nullptr, [] { Settle(150); });
}

void WxDriver::PointAtSheet()
{
    Then(
        "point at the sheet", [this] { return m_desktop.FrontSheet() && m_desktop.FrontSheet()->IsShownOnScreen(); },
        [this] {
            // Without a window manager the keyboard goes to the window under the pointer.
            const wxRect at = m_desktop.FrontSheet()->GetScreenRect();
            // Screen -1 means the one the pointer is on. The point is half way along the top edge
            // and 4 pixels down: a sheet at 100,50 that is 400 wide gets 300,54.
            XTestFakeMotionEvent(m_display, -1, at.x + at.width / 2, at.y + 4, CurrentTime);
            // Requests wait in Xlib's buffer, and the wx loop does not serve this connection, so
            // they are sent on here.
            XFlush(m_display);
            Settle(100);
        });
}

void WxDriver::ClickAt(wxWindow& window)
{
    // The server gives the click to whatever lies at this point, so callers first make sure the
    // window is there to be clicked.
    const wxPoint at = window.GetScreenPosition();
    const wxSize size = window.GetSize();
    // Left of the middle: a radio button or check box takes the click on its label too.
    const int x = at.x + std::min(size.x / 2, 12);
    const int y = at.y + size.y / 2;
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
}

// The step waits only for some active page. A control missing from it or disabled fails at once
// rather than after the timeout, so OnPage has to come first.
void WxDriver::Click(int id, int button)
{
    std::ostringstream what;
    what << "click " << id;
    Then(
        what.str(), [this] { return m_desktop.FrontSheet() && m_desktop.FrontSheet()->ActivePanel(); },
        [this, id, button, what = what.str()] {
            PagePanel* panel = m_desktop.FrontSheet()->ActivePanel();
            wxWindow* widget = panel->WidgetOf(id, button);
            if (!widget || !widget->IsEnabled()) {
                Fail(what + ": the control is missing or disabled");
                return;
            }
            ClickAt(*widget);
        });
    // The click travels through the X server and is handled in a later turn of the loop; the next
    // step should find its effect.
    Then("let the click arrive", nullptr, [] { Settle(120); });
}

// find is called once or more for the condition and again for the click, so it must give the
// current window each time. The condition and the click share one tick, which is why the result is
// not checked for null again.
void WxDriver::ClickOn(std::string what, std::function<wxWindow*()> find)
{
    Then(
        "click " + what,
        [find] {
            wxWindow* window = find();
            return window && window->IsShownOnScreen() && window->IsEnabled();
        },
        [this, find] { ClickAt(*find()); });
    Then("let the click arrive", nullptr, [] { Settle(120); });
}

void WxDriver::TypeText(const std::string& text)
{
    for (char ch : text) {
        // For printable Latin-1 characters the keysym equals the character code: 'a' is 0x61 in
        // both.
        KeySym keysym = static_cast<unsigned char>(ch);
        if (ch == ' ')
            keysym = XK_space;
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        // Zero means that no key of the current keyboard map gives this symbol; the rest of the
        // text is then not typed.
        if (!code) {
            Fail(std::string("no key types '") + ch + "'");
            return;
        }
        // The key's plain symbol is compared with the one wanted. 'A' sits on the key whose plain
        // symbol is 'a', so Shift is held; for 'a' itself it is not.
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym;
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
        XFlush(m_display);
        // One keystroke at a time, as a person types.
        Settle(8);
    }
}

void WxDriver::Key(const std::string& keys)
{
    Then("press " + keys, nullptr, [this, keys] { PressKeys(keys); });
    Then("let the keys arrive", nullptr, [] { Settle(120); });
}

void WxDriver::TypeKeys(const std::string& text)
{
    Then("type \"" + text + "\"", nullptr, [this, text] { TypeText(text); });
    Then("let the keys arrive", nullptr, [] { Settle(120); });
}

void WxDriver::PressKeys(const std::string& keys)
{
    std::vector<KeyCode> held;
    std::string rest = keys;
    // "ctrl+a" puts Control in held and leaves "a" in rest. A plus at the very end does not split,
    // so rest is not cut down to nothing.
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
        const std::string modifier = rest.substr(0, plus);
        held.push_back(XKeysymToKeycode(m_display, modifier == "ctrl"  ? XK_Control_L
                                                   : modifier == "alt" ? XK_Alt_L
                                                                       : XK_Shift_L));
        rest = rest.substr(plus + 1);
    }
    // The last part is an X keysym name, such as "Escape" or "Delete", and case matters.
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(rest.c_str()));
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Released in reverse order and after the key itself. The X server remembers keys that are
    // down, so a modifier left held would change all later typing.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XFlush(m_display);
}

void WxDriver::Type(int id, const std::string& text)
{
    Click(id);
    // Keys go to the focused window, so nothing is typed before the click has moved the focus.
    Until("give the focus to " + std::to_string(id), [this, id] {
        PagePanel* panel = m_desktop.FrontSheet() ? m_desktop.FrontSheet()->ActivePanel() : nullptr;
        return panel && wxWindow::FindFocus() == panel->WidgetOf(id);
    });
    // Selects the old contents, which the first typed character then replaces.
    Key("ctrl+a");
    Then("type \"" + text + "\" into " + std::to_string(id), nullptr, [this, text] { TypeText(text); });
    Until("see \"" + text + "\" in " + std::to_string(id), [this, id, text] {
        PagePanel* panel = m_desktop.FrontSheet() ? m_desktop.FrontSheet()->ActivePanel() : nullptr;
        CWnd* model = panel ? panel->Page().GetDlgItem(id) : nullptr;
        // The page's model is compared, not the widget, so the next step can rely on the page
        // having taken the text. A lost keystroke shows up as a timeout here.
        return model && model->GetWindowTextString() == CString(text);
    });
}

void WxDriver::SelectEntry(int id, int index)
{
    Then(
        "select entry " + std::to_string(index) + " of " + std::to_string(id),
        [this] { return m_desktop.FrontSheet() && m_desktop.FrontSheet()->ActivePanel(); },
        [this, id, index] {
            wxWindow* widget = m_desktop.FrontSheet()->ActivePanel()->WidgetOf(id);
            if (auto* list = dynamic_cast<wxListBox*>(widget)) {
                list->SetSelection(index);
                // SetSelection raises no event in wx, so the one a click would send is built by
                // hand, with the index and the sending control filled in for the handler.
                wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
                event.SetEventObject(list);
                event.SetInt(index);
                // Queued rather than processed here, so the page's handler runs after this action
                // has returned.
                list->GetEventHandler()->AddPendingEvent(event);
            } else if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
                choice->SetSelection(index);
                wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
                event.SetEventObject(choice);
                event.SetInt(index);
                choice->GetEventHandler()->AddPendingEvent(event);
            } else {
                Fail("control " + std::to_string(id) + " is not a list");
            }
        });
    Then("let the selection arrive", nullptr, [] { Settle(60); });
}

void WxDriver::Press(CPropertySheet::Button button)
{
    Then(
        "press a sheet button",
        [this, button] {
            // Unlike Click, this waits for a button that is still disabled or covered by a dialog,
            // and fails only at the timeout.
            SheetDialog* sheet = m_desktop.FrontSheet();
            wxWindow* widget = sheet && !m_desktop.IsDialogUp() ? sheet->ButtonOf(button) : nullptr;
            return widget && widget->IsShownOnScreen() && widget->IsEnabled();
        },
        [this, button] { ClickAt(*m_desktop.FrontSheet()->ButtonOf(button)); });
    Then("let the press arrive", nullptr, [] { Settle(150); });
}

// Everything except IDYES and IDNO presses OK.
void WxDriver::Answer(int answer) { ClickInBox(answer == IDYES ? wxID_YES : answer == IDNO ? wxID_NO : wxID_OK); }

void WxDriver::ClickInBox(int id)
{
    Then(
        "click button " + std::to_string(id) + " of the message box",
        [this, id] {
            wxDialog* box = m_desktop.OpenMessageBox();
            wxWindow* button = box ? box->FindWindow(id) : nullptr;
            return button && button->IsShownOnScreen();
        },
        [this, id] {
            Settle(150);
            // Counted before the click, because the next box may be up before the wait below first
            // looks. With two messages recorded here, a third ends that wait although a box is
            // open.
            m_messagesShown = m_desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message).size();
            ClickAt(*m_desktop.OpenMessageBox()->FindWindow(id));
        });
    // The answer may bring up another box at once (a drop the instance refuses says why).
    Until("see the message box close", [this] {
        return !m_desktop.OpenMessageBox() ||
               m_desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message).size() > m_messagesShown;
    });
}

void WxDriver::PickFile(const std::string& path)
{
    Until("see the file dialog", [this] { return m_desktop.OpenFileDialog() != nullptr; });
    // The desktop's own dialog maps and takes the focus in its own time.
    Then("let the file dialog settle", nullptr, [] { Settle(500); });
    Then("choose " + path, nullptr, [this, path] {
        // Typing the path races the name field's completion, which inserts
        // text between the keys typed (and leaves allocations behind that
        // the leak check reports): the file is chosen in the dialog itself
        // and confirmed as its Open or Save button does. GTK is loaded with
        // wx; its two calls are looked up there.
        using SetFilename = int (*)(void*, const char*);
        using Respond = void (*)(void*, int);
        constexpr int kResponseAccept = -3; // GTK_RESPONSE_ACCEPT
        // Gives null when no loaded library has the function, which fails the step below instead
        // of calling through a null pointer.
        auto setFilename = reinterpret_cast<SetFilename>(::dlsym(RTLD_DEFAULT, "gtk_file_chooser_set_filename"));
        auto respond = reinterpret_cast<Respond>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        wxFileDialog* files = m_desktop.OpenFileDialog();
        if (!files || !setFilename || !respond) {
            Fail("the file dialog or its GTK calls are not there to choose " + path);
            return;
        }
        setFilename(files->GetHandle(), path.c_str());
        // The chooser finds the folder and selects the file from the event loop, so it is given
        // time before it is told to accept.
        Settle(300);
        respond(files->GetHandle(), kResponseAccept);
    });
    Until("see the file dialog close", [this] { return !m_desktop.OpenFileDialog(); });
}

void WxDriver::Capture(const std::string& path)
{
    Then("capture " + path, nullptr, [this, path] {
        // The picture comes from the X server: an in-process capture would
        // show what was there before GTK drew.
        Settle(300);
        // The root window is the whole screen, so positions in the picture are screen coordinates,
        // as GetScreenRect gives them. The quotes keep a path with spaces in one piece for the
        // shell.
        const std::string command = "import -window root '" + path + "'";
        // The call blocks until the file is written. A nonzero status also covers a machine
        // without the import command.
        if (std::system(command.c_str()) != 0)
            Fail("could not capture the screen into " + path);
    });
}
