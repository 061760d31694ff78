// The console on an installation whose dialog templates are damaged: the
// command says the wizard cannot be shown, not that some window lacks a
// control.

#include <cstdlib>
#include <filesystem>

#include "console/console_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST_F(ConsoleTest, AWizardWhoseTemplateLacksAControlIsNotShown)
{
    const fs::path installed = std::getenv("ZUNDER_HOME");
    const fs::path home = folder / "home";
    fs::create_directories(home);
    // The damage is done to a copy, so the installation that other tests use stays as it was.
    for (const char* part : {"msg", "sql", "res"})
        fs::copy(installed / part, home / part, fs::copy_options::recursive);
    const fs::path templates = home / "res" / "sorvr" / "sorvr.dlg";
    std::string text = ReadFileBytes(templates);
    const size_t at = text.find("EDIT       12507");
    ASSERT_NE(at, std::string::npos);
    // Both texts are 16 characters long, so nothing else in the template moves. The dialog still
    // parses as before, but the control the wizard asks for now has another number.
    text.replace(at, 16, "EDIT       12999");
    WriteFileBytes(templates, text);

    // Going through env changes ZUNDER_HOME for this one child, while the program itself is still
    // the built one.
    const ProgramRun run = RunProgram({"/usr/bin/env", "ZUNDER_HOME=" + home.string(), SORVCON, "--instance",
                                       instance(), "backup", "--tablespace", "USERS", "--tape", "/dev/st0"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Dialog 12557 has no control 12507 (EDIT)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The backup wizard could not be shown"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("window in front"), std::string::npos) << run.output;
}

} // namespace
