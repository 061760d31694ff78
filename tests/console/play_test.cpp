// The play command as a person runs it: on the instance the console names,
// with the status and the FILE:LINE of what stopped it.

#include "console/console_fixture.h"

#include <cstdlib>

namespace {

// Scenario always writes the same s.scn, so each call replaces the last text and a case must run
// before the next one is written. The expected FILE:LINE texts below rely on that name.
class PlayTest : public ConsoleTest {
protected:
    std::string Scenario(const std::string& text)
    {
        const std::string path = (folder / "s.scn").string();
        WriteFileBytes(path, text);
        return path;
    }
};

TEST_F(PlayTest, AScenarioRunsOnTheConsolesInstanceAndItsChangeStays)
{
    const std::string path = Scenario("start group 2\n"
                                      "type \"redo02c.log\" into \"File name\"\n"
                                      "click \"Add\"\n"
                                      "press OK\n"
                                      "expect result ok\n");
    const Outcome run = Console("play '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("sent: ADD LOG MEMBERS 'redo02c.log' TO LOG GROUP 2\n"), std::string::npos) << run.output;
    // A second run of the program lists the new member, so the change outlived the play command
    // that made it.
    EXPECT_NE(Console("groups").output.find("redo02b.log\n    redo02c.log\n"), std::string::npos);
}

TEST_F(PlayTest, TheStatusSaysWhetherAScenarioFailedOrCouldNotBeRead)
{
    struct Case {
        const char* text;
        int status;
        const char* shown;
    };
    const Case cases[] = {
        {"start group 2\npress Cancel\nexpect result ok\n", 1, "s.scn:3: expected the result ok, seen 2"},
        {"start group 2\nwiggle\n", 2, "s.scn:2: unknown action or check"},
        {"start group 2\n", 1, "s.scn:1: nothing closes the sheet"},
    };
    for (const Case& c : cases) {
        const Outcome run = Console("play '" + Scenario(c.text) + "'");
        EXPECT_EQ(run.status, c.status) << c.text << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.text << run.output;
    }
    // Without a display the graphical desktop cannot start, wherever the test runs.
    const char* display = std::getenv("DISPLAY");
    // The copy is needed because unsetenv may invalidate the pointer getenv gave.
    const std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");
    // The table has this same text end with status 1 when no desktop is named, so the 2 here comes
    // from the desktop.
    const Outcome gui = Console("play '" + Scenario("start group 2\n") + "' --desktop gui");
    if (display)
        ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(gui.status, 2);
    EXPECT_NE(gui.output.find("The graphical desktop is not at hand"), std::string::npos) << gui.output;
}

} // namespace
