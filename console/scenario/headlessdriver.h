#pragma once
// The scenario driver of the headless desktop: its modal loops take the
// scenario's actions one at a time from the runner.

#include "console/scenario/scenariodriver.h"
#include "toolkit/headless_desktop.h"

class HeadlessScenarioDriver : public ScenarioDriver {
public:
    ToolkitDesktop& Desktop() override { return m_desktop; }
    void Run(const std::function<void()>& start, Actions& actions) override;
    CWnd* Front() override;

private:
    HeadlessDesktop m_desktop;
};
