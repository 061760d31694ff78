#pragma once
// The scenario driver of the wx desktop: the scenario's actions are
// performed on the real windows, each once its window is in front (the
// sheet on its page, the message box, the file dialog), through the
// widgets' own events so that the model hears them as a person's input.
// A question the scenario does not answer, or a check that fails, ends
// the windows that are up and is raised once the start has returned.

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "console/scenario/scenariodriver.h"
#include "wxdesk/wx_desktop.h"
#include "wxdesk/wx_ticker.h"

// What a person is told when wx cannot start: it needs a display.
std::string WxCannotStartText();

class WxScenarioDriver : public ScenarioDriver {
public:
    WxScenarioDriver();
    ~WxScenarioDriver() override;

    ToolkitDesktop& Desktop() override { return m_desktop; }
    void Run(const std::function<void()>& start, Actions& actions) override;
    CWnd* Front() override;

    // How long an action's window may take to come.
    std::chrono::milliseconds timeout{15000};

    // Makes "gui" a desktop the console's play command knows.
    static void Register();

private:
    void Tick();
    // What waits in front now, if it is ready for an action.
    std::optional<Waiting> InFront();
    void Perform(const UserAction& action);
    void PerformOnPage(const UserAction& action);
    void EndWindows();
    void Fail(std::exception_ptr error);

    WxDesktop m_desktop;
    WxTicker m_ticker{[this] { Tick(); }};
    Actions* m_actions = nullptr;
    std::exception_ptr m_error;
    std::chrono::steady_clock::time_point m_lastProgress;
    const void* m_settling = nullptr; // the window seen last, until it has been up a moment
    std::chrono::steady_clock::time_point m_seenAt;
};
