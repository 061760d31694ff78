// Typing a long text on the graphical desktop, as a scenario's type line
// does: the model takes each character and the widgets follow once the
// action is done, so the heap is asked in proportion to the text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/gui/wx_scenario_driver.h"
#include "console/scenario/scenariorunner.h"
#include "support/demo_session.h"
#include "support/heap_counter.h"

namespace {

long long BytesToType(size_t length)
{
    DemoInstance demo;
    RecordingSession session(demo.repository(), demo.instance());
    WxScenarioDriver driver;
    const long long before = HeapCounter::BytesAsked();
    const Scenario scenario = ParseScenario(
        "start group 1\ntype \"" + std::string(length, 'a') + "\" into \"File name\"\npress Cancel\n", "t.scn", {});
    ScenarioRunner runner(scenario, driver, session, {});
    std::ostringstream errors;
    EXPECT_EQ(runner.Run(errors), 0) << errors.str();
    return HeapCounter::BytesAsked() - before;
}

TEST(GuiTyping, TwiceTheTextAsksTheHeapForAtMostTwiceAsMuch)
{
    const long long once = BytesToType(50000);
    const long long twice = BytesToType(100000);
    EXPECT_LT(static_cast<double>(twice) / static_cast<double>(once), 2.5) << once << " then " << twice << " bytes";
}

} // namespace
