/*
 * Runs a scenario on the headless desktop and keeps the table of driver factories by name. During
 * Run the desktop asks the action source for each next action, which is passed on to the runner's
 * Actions.
 */
#include "console/scenario/headlessdriver.h"

#include <map>

namespace {

ScenarioDriver::Waiting::Kind KindOf(HeadlessDesktop::Waiting::Kind kind)
{
    switch (kind) {
    case HeadlessDesktop::Waiting::Kind::Message:
        return ScenarioDriver::Waiting::Kind::Message;
    case HeadlessDesktop::Waiting::Kind::FileDialog:
        return ScenarioDriver::Waiting::Kind::FileDialog;
    case HeadlessDesktop::Waiting::Kind::Sheet:
        break;
    }
    return ScenarioDriver::Waiting::Kind::Sheet;
}

// The table is built on first use, so a static initializer in another source file can add a driver
// whatever the order of initialization.
std::map<std::string, ScenarioDrivers::Factory>& Factories()
{
    static std::map<std::string, ScenarioDrivers::Factory> factories = {
        {"headless", [] { return std::make_unique<HeadlessScenarioDriver>(); }}};
    return factories;
}

} // namespace

ScenarioDriver::Actions::~Actions() = default;
ScenarioDriver::~ScenarioDriver() = default;

void ScenarioDrivers::Add(const std::string& name, Factory factory) { Factories()[name] = std::move(factory); }

std::unique_ptr<ScenarioDriver> ScenarioDrivers::Make(const std::string& name)
{
    const auto found = Factories().find(name);
    // An unknown name gives null, and a factory may itself return null.
    return found == Factories().end() ? nullptr : found->second();
}

void HeadlessScenarioDriver::Run(const std::function<void()>& start, Actions& actions)
{
    m_desktop.SetActionSource([&actions](const HeadlessDesktop::Waiting& waiting) {
        return actions.Next({KindOf(waiting.kind), waiting.text});
    });
    // The action source refers to actions, so it must be cleared when Run ends, also by an
    // exception. Being declared first, reset is destroyed after installed.
    struct Reset {
        HeadlessDesktop& desktop;
        ~Reset() { desktop.SetActionSource({}); }
    } reset{m_desktop};
    ScopedDesktop installed(m_desktop);
    start();
}

CWnd* HeadlessScenarioDriver::Front()
{
    try {
        return &m_desktop.Front();
    } catch (const DesktopError&) {
        return nullptr;
    }
}
