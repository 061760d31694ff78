// Scripts the runner refuses before anything changes: what the wizard
// would never write, what no longer fits the instance, a destination that
// cannot take the files, and a second run while one holds the lock. Each
// says what is wrong, exits 1 and leaves the instance and the destination
// as they were.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <filesystem>

#include "jobs/backup_lock.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

class RefusalTest : public JobTest {
protected:
    void ExpectRefused(const BackupResult& result, const RecordingProgress& progress, const std::string& why)
    {
        EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
        EXPECT_EQ(result.ExitStatus(), 1);
        EXPECT_TRUE(Contains(result.text, why)) << result.text;
        EXPECT_TRUE(Contains(result.text, "Nothing was changed")) << result.text;
        EXPECT_TRUE(progress.states.empty());
        EXPECT_EQ(States(), AllOnline());
    }
};

std::string ReplaceLine(const std::string& script, int number, const std::string& text)
{
    std::string result;
    size_t start = 0;
    for (int line = 1; start < script.size(); ++line) {
        const size_t end = script.find("\r\n", start);
        result += (line == number ? text : script.substr(start, end - start)) + "\r\n";
        start = end + 2;
    }
    return result;
}

TEST_F(RefusalTest, WhatNoLongerFitsTheInstanceOrTheDestinationIsRefusedSayingWhy)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string aFile = (Work() / "plain-file").string();
    WriteFileBytes(aFile, "x");
    const std::string fifo = (Work() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const auto changed = [&](auto change, const char* mode = "online",
                             CopyProcedure procedure = CopyProcedure::ToDirectory, std::string where = {}) {
        BackupDefinition definition = Definition(mode, {"USERS", "INDX"}, procedure, where.empty() ? dest : where);
        change(definition);
        return definition;
    };
    const auto same = [](BackupDefinition&) {};
    const struct {
        const char* what;
        BackupDefinition definition;
        bool verify;
        std::string why;
    } cases[] = {
        {"another instance", changed([](BackupDefinition& d) { d.instance = "OTHER"; }), false,
         "The script is for the instance OTHER, but this is DEMO"},
        {"an unknown tablespace",
         changed([](BackupDefinition& d) {
             d.tablespaces.push_back("GONE");
             d.fileCounts.push_back(0);
         }),
         false, "names the tablespace GONE, which the instance does not have (it has SYSTEM, USERS, TOOLS, INDX)"},
        {"a file list that differs",
         changed([](BackupDefinition& d) {
             d.datafiles.pop_back();
             d.fileCounts.back() -= 1;
         }),
         false, "write it again with the backup wizard"},
        {"SYSTEM offline while up", Definition("offline", {"USERS", "SYSTEM"}, CopyProcedure::ToDirectory, dest), false,
         "takes the tablespace SYSTEM offline while the instance is up"},
        {"a missing folder", changed(same, "online", CopyProcedure::ToDirectory, dest + "/missing"), false,
         "does not exist. Make it"},
        {"a file for a folder", changed(same, "online", CopyProcedure::ToDirectory, aFile), false,
         "does not exist as a folder"},
        {"a folder for a tape", changed(same, "online", CopyProcedure::ToTape, dest), false,
         "is neither a device, a pipe nor a file"},
        {"a pipe to read back", changed(same, "online", CopyProcedure::ToTape, fifo), true,
         "is a pipe, which cannot be read back"},
        {"a tape in a missing folder", changed(same, "online", CopyProcedure::ToTape, dest + "/no/tape"), false,
         "its folder '" + dest + "/no' is missing"},
        {"a program not found", changed(same, "down", CopyProcedure::UsingCommand, "no-such-program-here %s /x"),
         false, "'no-such-program-here' is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProgress progress;
        ExpectRefused(Run(c.definition, progress, c.verify), progress, c.why);
        EXPECT_TRUE(RunFolders(dest).empty());
    }
}

TEST_F(RefusalTest, AScriptTheWizardWouldNotWriteIsRefusedWithItsLine)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string good = RenderBackupScript(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest));
    const struct {
        int line;
        std::string text;
    } cases[] = {
        {1, "KX Wizard Backup Tcl Script Ver. 1.2"},
        {3, "$QVS_USER/sentinel@$QVS_SERVICE"},
        {4, "\"SIDEWAYS\""},
        {5, "{\\\"SIDEWAYS\\\"}"},
        {6, "{{ {USERS} {TO}OLS} }}"},
        {7, "{{ {one} }}"},
        {8, "{{ {" + InstanceFolder() + "/datafiles/users{01.dbf} }}"},
        {9, "{\\\"\\\"}"},
        {10, "CopyFilesSomewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingProgress progress;
        const std::string script = (Work() / ("line" + std::to_string(c.line) + ".bdf")).string();
        WriteFileBytes(script, ReplaceLine(good, c.line, c.text));
        const BackupResult result = Run(script, progress);
        ExpectRefused(result, progress, "cannot be run: line " + std::to_string(c.line) + ": ");
        // The connect line is never shown, whatever it holds.
        EXPECT_FALSE(Contains(ReadFileBytes(result.log), "sentinel"));
    }
    RecordingProgress progress;
    const std::string nine = (Work() / "nine.bdf").string();
    WriteFileBytes(nine, good.substr(0, good.rfind("Copy")));
    ExpectRefused(Run(nine, progress), progress, "line ");
}

TEST_F(RefusalTest, ASecondRunWhileOneHoldsTheLockIsRefused)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const BackupLock running(InstanceFolder());
    RecordingProgress progress;
    ExpectRefused(Run(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), progress), progress,
                  "Another backup of this instance is running");
    RecordingProgress dry;
    ExpectRefused(Run(WriteScript(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest), "dry.bdf"), dry,
                      false, /*dryRun=*/true),
                  dry, "Another backup of this instance is running");
    EXPECT_TRUE(RunFolders(dest).empty());
}

TEST_F(RefusalTest, AnUnwritableDestinationIsRefusedBeforeAnyStateChanges)
{
    // Root writes through a folder's permissions, so a read-only file system stands in for them.
    const fs::path closed = Work() / "closed";
    std::optional<SmallFileSystem> mounted;
    if (geteuid() == 0) {
        mounted.emplace(closed, "size=1m");
        if (!mounted->Mounted())
            GTEST_SKIP() << "this system refused to mount a tmpfs (" << std::strerror(errno) << ")";
        ASSERT_EQ(mount(nullptr, closed.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    } else {
        fs::create_directories(closed);
        fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    }
    for (const CopyProcedure procedure : {CopyProcedure::ToDirectory, CopyProcedure::ToTape}) {
        RecordingProgress progress;
        const std::string where = procedure == CopyProcedure::ToTape ? (closed / "tape.tar").string() : closed.string();
        ExpectRefused(Run(Definition("online", {"USERS"}, procedure, where), progress), progress,
                      procedure == CopyProcedure::ToTape ? "is missing or closed to writing" : "is closed to writing");
    }
    EXPECT_TRUE(fs::is_empty(closed));
}

TEST_F(RefusalTest, AMissingDatafileIsRefusedBeforeAnyStateChanges)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const BackupDefinition definition = Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToDirectory, dest);
    fs::remove(definition.datafiles.back());
    RecordingProgress progress;
    ExpectRefused(Run(definition, progress), progress, "indx03.dbf' of the tablespace INDX is missing");
}

} // namespace
