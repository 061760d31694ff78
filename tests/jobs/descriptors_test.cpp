// A copy command started from a run gets standard input, output and error
// and nothing else: not a descriptor the console was handed by whatever
// started it, and none the console opened itself, each closed on exec.

#include <cstdlib>

#include "support/childprocess.h"
#include "support/descriptor_report.h"
#include "tests/jobs/job_fixture.h"

namespace {

// A number well above those the console opens, so that it stands out.
constexpr int kHanded = 20;

TEST_F(JobTest, ACopyCommandIsHandedNoDescriptorOfTheConsoles)
{
    const std::string report = (Work() / "descriptors").string();
    BackupDefinition definition =
        Definition("online", {"USERS", "TOOLS"}, CopyProcedure::UsingCommand, FD_REPORT " " + report + " %s");
    const std::string script = WriteScript(definition);
    const ProgramRun run = RunProgramHanding({std::string(std::getenv("ZUNDER_HOME")) + "/bin/sorvcon", "--instance",
                                              InstanceFolder(), "run-backup", "--script", script},
                                             kHanded);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string said = ReadFileBytes(report);
    EXPECT_EQ(DescriptorFaults(said, kHanded), "") << said;
    // The database's own files are among those checked.
    EXPECT_TRUE(Contains(said, "/dictionary.db\n")) << said;
}

} // namespace
