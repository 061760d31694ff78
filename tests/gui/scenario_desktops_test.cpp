// The same scenario played on both desktops stops at the same line with the
// same reason when an action meets a control that cannot take it (the wx
// driver asks the model's own check before it touches a widget), and when a
// question or file dialog is left unanswered, with the same transcript:
// the windows the run ends record nothing the scenario did not do.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/gui/wx_scenario_driver.h"
#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariorunner.h"
#include "support/demo_session.h"
#include "support/tempdir.h"

namespace {

// Plays one scenario text on the headless desktop and on the wx one, then compares what came out.
// Play builds a new demo instance and session for each run, so the second run cannot see changes
// the first made to its instance. A Played carries the exit status, the error text and the
// transcript out after those objects are gone. The tests hold tables of scenarios; the headless
// result is compared with the expected error and the wx result with the headless one.
struct Played {
    int status;
    std::string errors;
    std::string transcript;
};

// The demo is declared first and so destroyed last, after the session and runner that use it. The
// scratch folder is given to both the parser and the runner as SCRATCH; the default serves
// scenarios that name no file in it.
Played Play(const std::string& text, ScenarioDriver& driver, const std::string& scratch = "/scratch")
{
    DemoInstance demo;
    RecordingSession session(demo.repository(), demo.instance());
    // The name given here is the prefix of the error messages the tests expect, as in t.scn:3.
    const Scenario scenario = ParseScenario(text, "t.scn", {{"SCRATCH", scratch}});
    ScenarioRunner::Options options;
    options.variables = {{"SCRATCH", scratch}};
    ScenarioRunner runner(scenario, driver, session, std::move(options));
    std::ostringstream errors;
    const int status = runner.Run(errors);
    return {status, errors.str(), runner.Transcript()};
}

TEST(ScenarioDesktops, AnActionOnAControlOfAnotherKindStopsBothAlike)
{
    const char* const toPage2 = "start backup USERS\npress Next\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // An action may name its control by number or by label, but the reason gives the number:
    // clicking "Add" is reported as control 12545. The last case names a button that the control
    // does not have.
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

TEST(ScenarioDesktops, AQuestionLeftUnansweredStopsBothAtItsLineWithTheSameTranscript)
{
    const std::string toPage5 = "start backup USERS\npress Next\nselect entry \"USERS\" of \"Available\"\n"
                                "click \"Add\"\npress Next\nreplace the text of 12506 with \"${SCRATCH}/b\"\n"
                                "press Next\n";
    struct Case {
        const char* what;
        std::string text;
        const char* stop; // the start of the reason, after t.scn:LINE:
    };
    const Case cases[] = {
        {"a message", "start backup USERS\npress Next\npress Next\npress Next\npress Finish\npress Cancel\n",
         "t.scn:6: nothing answers: "},
        {"a file dialog", toPage5 + "click \"Browse\"\npress Cancel\n", "t.scn:9: nothing answers: "},
        {"the file dialog's replace question",
         toPage5 + "click \"Browse\"\npick the file \"${SCRATCH}/old.bdf\"\npress Finish\n",
         "t.scn:10: nothing answers: "},
        {"the replace question at the end of the scenario",
         toPage5 + "click \"Browse\"\npick the file \"${SCRATCH}/old.bdf\"\n", "t.scn:9: nothing answers: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both runs of a case share one folder, so the paths in their errors and transcripts can
        // be compared as they are.
        TempDir scratch;
        // The file must exist beforehand, since picking it is what raises the replace question.
        WriteFileBytes(scratch / "old.bdf", "kept\r\n");
        HeadlessScenarioDriver headless;
        const Played off = Play(c.text, headless, scratch.str());
        WxScenarioDriver wx;
        const Played on = Play(c.text, wx, scratch.str());
        EXPECT_EQ(off.status, 1);
        // A search from the end limited to position 0 matches only at the start, so the rest of
        // the reason may vary.
        EXPECT_EQ(off.errors.rfind(c.stop, 0), 0u) << off.errors;
        EXPECT_EQ(on.errors, off.errors);
        EXPECT_EQ(on.status, off.status);
        EXPECT_EQ(on.transcript, off.transcript);
        // Looking at one transcript is enough, as the line above has compared the two.
        EXPECT_EQ(on.transcript.find("action: answer"), std::string::npos) << on.transcript;
        EXPECT_EQ(on.transcript.find("action: cancel"), std::string::npos) << on.transcript;
        // Checked after both runs: an unanswered replace question must not count as a yes on
        // either desktop.
        EXPECT_EQ(ReadFileBytes(scratch / "old.bdf"), "kept\r\n");
    }
}

} // namespace
