// The graphical console with its --record file open runs a backup script
// whose copy command reports what it was handed: standard input, output
// and error only, and every other descriptor of the console closed on exec.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bdf/backupdefinition.h"
#include "lumsql/luminstance.h"
#include "support/childprocess.h"
#include "support/descriptor_report.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Goes both to the run that hands the descriptors on and to the check of the report, which have to
// agree on it.
constexpr int kHanded = 20;

TEST(Descriptors, ACopyCommandStartedFromARecordedSessionInheritsNoneOfTheConsoles)
{
    TempDir dir;
    const std::string instance = (dir / "instance").string();
    BackupDefinition definition;
    for (const LumInstance::Tablespace& tablespace : LumInstance::CreateDemo(instance, "DEMO")->Tablespaces()) {
        if (tablespace.name != "USERS")
            continue;
        definition.tablespaces.push_back(tablespace.name);
        // Goes with the name pushed just above: one count for each tablespace. Plain assignment of
        // the datafiles is enough because USERS is the one tablespace let through.
        definition.fileCounts.push_back(static_cast<int>(tablespace.datafiles.size()));
        definition.datafiles = tablespace.datafiles;
    }
    definition.instance = "DEMO";
    definition.procedure = CopyProcedure::UsingCommand;
    const std::string report = (dir / "descriptors").string();
    definition.commandWords = {FD_REPORT " " + report + " %s"};
    WriteFileBytes(dir / "users.bdf", RenderBackupScript(definition));
    WriteFileBytes(dir / "run.scn", "command run-backup --script " + (dir / "users.bdf").string() + "\n");

    const std::string record = (dir / "record").string();
    // ZUNDER_HOME has to name the folder that holds bin/sorvgui. The scenario runs the script
    // written above, and with it the reporting command.
    const ProgramRun run = RunProgramHanding({std::string(std::getenv("ZUNDER_HOME")) + "/bin/sorvgui", "--instance",
                                              instance, "--record", record, "--scenario", (dir / "run.scn").string()},
                                             kHanded);
    EXPECT_EQ(run.status, 0) << run.output;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // record's first line.
    EXPECT_EQ(ReadFileBytes(record).rfind("# recorded by sorvgui\n", 0), 0u);
    const std::string said = ReadFileBytes(report);
    EXPECT_EQ(DescriptorFaults(said, kHanded), "") << said;
    // Guards the check above against passing for nothing: with no record open, there would be no
    // such descriptor to inherit. The newline makes the path match to the end of its line.
    EXPECT_TRUE(said.find(record + "\n") != std::string::npos) << "the record was not open: " << said;
}

} // namespace
