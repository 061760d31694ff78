// A command that fails with a standard exception, not the session's, ends
// as an error with its text rather than as an abort.

#include "console/console_fixture.h"

namespace {

TEST_F(ConsoleTest, ACommandFailingWithAStandardExceptionIsAnError)
{
    WriteFileBytes(folder / "groups.scn", "command groups\n");
    const ProgramRun run = RunProgram({"/usr/bin/env", "TMPDIR=" + (folder / "none").string(), SORVCON, "--instance",
                                       instance(), "play", (folder / "groups.scn").string()});
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("error: No scratch folder can be made"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Set TMPDIR to a writable folder."), std::string::npos) << run.output;
}

} // namespace
