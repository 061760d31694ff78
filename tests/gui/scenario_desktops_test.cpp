// The same scenario played on both desktops stops at the same line with the
// same reason when an action meets a control that cannot take it: the wx
// driver asks the model's own check before it touches a widget.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/gui/wx_scenario_driver.h"
#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariorunner.h"
#include "support/demo_session.h"

namespace {

struct Played {
    int status;
    std::string errors;
};

Played Play(const std::string& text, ScenarioDriver& driver)
{
    DemoInstance demo;
    RecordingSession session(demo.repository(), demo.instance());
    const Scenario scenario = ParseScenario(text, "t.scn", {});
    ScenarioRunner runner(scenario, driver, session, {});
    std::ostringstream errors;
    const int status = runner.Run(errors);
    return {status, errors.str()};
}

TEST(ScenarioDesktops, AnActionOnAControlOfAnotherKindStopsBothAlike)
{
    const char* const toPage2 = "start backup USERS\npress Next\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {std::string(toPage2) + "replace the text of 12544 with \"x\"\n",
         "t.scn:3: control 12544 is not an edit field.\n"},
        {std::string(toPage2) + "type \"x\" into 12544\n", "t.scn:3: control 12544 is not an edit field.\n"},
        {std::string(toPage2) + "click 12544\n", "t.scn:3: control 12544 is not a button.\n"},
        {std::string(toPage2) + "click \"Add\"\n", "t.scn:3: control 12545 takes no input: it is disabled.\n"},
        {"start group 1\nselect entry 0 of 12533\n", "t.scn:2: control 12533 is not a list.\n"},
        {"start group 1\ndouble-click entry 0 of 12534\n", "t.scn:2: control 12534 is not a list box.\n"},
        {"start group 1\ncancel the selection of 12533\n", "t.scn:2: control 12533 is not a list box.\n"},
        {"start group 1\nclick 12533\n", "t.scn:2: control 12533 is not a button.\n"},
        {"start group 1\nchoose button 1 of 12533\n", "t.scn:2: control 12533 has no button 1.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HeadlessScenarioDriver headless;
        const Played off = Play(c.text, headless);
        WxScenarioDriver wx;
        const Played on = Play(c.text, wx);
        EXPECT_EQ(off.errors, c.error);
        EXPECT_EQ(on.errors, off.errors);
        EXPECT_EQ(on.status, off.status);
    }
}

} // namespace
