#pragma once
// Drives the wx desktop as a person does, from inside its modal loops.
//
// Steps run from the ticks of a WxTicker, so a step whose effect opens a
// modal dialog does not stop them. Every step waits for its window (or state) with a deadline; when one
// is missed the driver fails with the step's description and ends the
// desktop's dialogs, so a test never hangs. Clicks and keys go through
// XTest to the real widgets; list rows are chosen with SetSelection and the
// event a click would raise.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/propertysheet.h"
#include "wxdesk/wx_desktop.h"
#include "wxdesk/wx_ticker.h"

class wxWindow;
class PagePanel;
class SheetDialog;
struct _XDisplay;

class WxDriver {
public:
    explicit WxDriver(WxDesktop& desktop);
    ~WxDriver();
    WxDriver(const WxDriver&) = delete;
    WxDriver& operator=(const WxDriver&) = delete;

    // A step: once ready() holds, act() runs. what names it in a failure.
    void Then(std::string what, std::function<bool()> ready, std::function<void()> act = {});
    // Waits until a condition holds (the effect of the step before).
    void Until(std::string what, std::function<bool()> holds) { Then(std::move(what), std::move(holds)); }

    // Steps on the sheet in front, once it shows the page of dialogId.
    void OnPage(unsigned dialogId);
    void Click(int id, int button = -1);
    void Type(int id, const std::string& text);
    void SelectEntry(int id, int index);
    void Press(CPropertySheet::Button button);
    // Clicks the button of the generic message box (IDYES, IDNO, IDOK).
    void Answer(int answer);
    // Clicks the window find gives, once it is on screen and enabled (a
    // window of the console's own, not a sheet's).
    void ClickOn(std::string what, std::function<wxWindow*()> find);
    // Clicks the message box's button of that wx id (wxID_HELP: its extra one).
    void ClickInBox(int wxId);
    // Types a path into the file dialog and confirms it.
    void PickFile(const std::string& path);
    // Moves the pointer over the front sheet, so that its keys reach it.
    void PointAtSheet();
    // Sends keys to the window with the focus: "Delete", "F5", "ctrl+a".
    void Key(const std::string& keys);
    // Types text, a key at a time, into whatever has the keyboard.
    void TypeKeys(const std::string& text);
    // Waits for the screen to settle, then saves it as a PNG.
    void Capture(const std::string& path);

    // Arms the first tick; steps then run inside whatever loop is running.
    void Start();
    // Runs event loops until every step ran (or one failed); for flows
    // that start no modal run of their own.
    void RunUntilDone();
    bool Done() const { return m_steps.empty() || !m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

    // The page panel of the front sheet, when it shows dialogId.
    PagePanel* Panel(unsigned dialogId) const;
    WxDesktop& Desktop() const { return m_desktop; }

    // Yields to the event loop for ms milliseconds.
    static void Settle(int ms);

    std::chrono::milliseconds stepTimeout{8000};

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Tick();
    void Fail(const std::string& why);
    void Rescue();
    void ClickAt(wxWindow& window);
    void PressKeys(const std::string& keys);
    void TypeText(const std::string& text);

    WxDesktop& m_desktop;
    std::deque<Step> m_steps;
    WxTicker m_ticker{[this] { Tick(); }};
    std::chrono::steady_clock::time_point m_waitingSince;
    bool m_waiting = false;
    std::string m_failure;
    _XDisplay* m_display = nullptr;
    const void* m_rescued = nullptr; // the file dialog the watchdog ended
    size_t m_messagesShown = 0;      // messages shown when the last answer was clicked
};
