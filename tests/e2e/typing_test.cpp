// Typing a long text into a field, as a scenario's type line does on the
// headless desktop: the whole chain (the reader, the desktop, the edit
// field's notification at each character, the page's handler, the
// transcript) asks the heap in proportion to the text, not to its square.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariorunner.h"
#include "support/demo_session.h"
#include "support/heap_counter.h"

namespace {

// The bytes asked of the heap to play a type line of length characters.
long long BytesToType(size_t length)
{
    DemoInstance demo;
    RecordingSession session(demo.repository(), demo.instance());
    HeadlessScenarioDriver driver;
    const long long before = HeapCounter::BytesAsked();
    const Scenario scenario = ParseScenario(
        "start group 1\ntype \"" + std::string(length, 'a') + "\" into \"File name\"\npress Cancel\n", "t.scn", {});
    ScenarioRunner runner(scenario, driver, session, {});
    std::ostringstream errors;
    EXPECT_EQ(runner.Run(errors), 0) << errors.str();
    EXPECT_GT(runner.Transcript().size(), length);
    return HeapCounter::BytesAsked() - before;
}

TEST(Typing, TwiceTheTextAsksTheHeapForAtMostTwiceAsMuch)
{
    const long long once = BytesToType(50000);
    const long long twice = BytesToType(100000);
    // In proportion: about 2 (less, for what a run costs whatever it types); by the square: about 4.
    EXPECT_LT(static_cast<double>(twice) / static_cast<double>(once), 2.5) << once << " then " << twice << " bytes";
}

} // namespace
