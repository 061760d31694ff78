#pragma once
// A demo instance whose datafiles hold real bytes (more than one read
// piece each), scripts rendered as the wizard writes them, and a run of
// the real runner whose every call to its observer is recorded.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bdf/backupdefinition.h"
#include "jobs/backup_runner.h"
#include "support/demo_session.h"

// Records what the runner told; the hooks let a test act at a point of the run.
class RecordingProgress : public BackupProgress {
public:
    void OnPlan(size_t files, std::uint64_t bytes) override;
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override;
    void OnBytes(std::uint64_t bytes) override;
    void OnStateChange(const std::string& text) override { states.push_back(text); }
    void OnLogLine(const std::string& line) override { lines.push_back(line); }

    std::function<void()> onPlan;
    std::function<void(size_t index, const std::string& path)> onFileStart;
    std::function<void()> onFirstBytes;
    std::vector<std::string> lines;
    std::vector<std::string> states;
    std::vector<std::string> statesAtFiles; // the instance's states as another session saw them
    std::string instanceFolder;

private:
    bool m_sawBytes = false;
};

class JobTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t kDatafileBytes = 1536 * 1024;

    JobTest();

    LumInstance& Instance() { return *m_demo.instance(); }
    std::string InstanceFolder() { return Instance().Folder(); }
    const TempDir& Work() const { return m_work; }
    std::string LogFolder() const { return (m_work / "log").string(); }
    std::string HistoryFile() const { return (m_work / "history.db").string(); }

    // mode: "online", "offline" or "down".
    BackupDefinition Definition(const std::string& mode, const std::vector<std::string>& tablespaces,
                                CopyProcedure procedure, const std::string& destination);
    std::string WriteScript(const BackupDefinition& definition, const std::string& name = "job.bdf");
    BackupResult Run(const std::string& script, RecordingProgress& progress, bool verify = false, bool dryRun = false,
                     int timeoutSeconds = 20);
    BackupResult Run(BackupRunOptions options, RecordingProgress& progress);
    BackupResult Run(const BackupDefinition& definition, RecordingProgress& progress, bool verify = false);

public:
    // "OPEN SYSTEM:ONLINE USERS:ONLINE ...", read through a session of its own.
    static std::string States(const std::string& folder);

protected:
    std::string States() { return States(InstanceFolder()); }
    static std::string AllOnline() { return "OPEN SYSTEM:ONLINE USERS:ONLINE TOOLS:ONLINE INDX:ONLINE"; }

    // The one folder directly inside dest whose name has the given ending ("" for a complete one).
    std::vector<std::string> RunFolders(const std::string& dest) const;

private:
    DemoInstance m_demo;
    TempDir m_work;
};

// A small file system of its own, mounted for one test (root only).
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& where, const char* options);
    ~SmallFileSystem();
    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

// Starts the console program as shipped with these arguments, in a process
// group of its own, its standard output and error in the file output.
pid_t StartConsole(const std::vector<std::string>& args, const std::string& output);
// Its exit status, or 128 + the signal that ended it.
int ExitOf(pid_t child);

std::string Joined(const std::vector<std::string>& lines);
bool Contains(const std::string& text, const std::string& part);
// The manifest as an earlier runner wrote it: version 1, with no mode,
// tablespaces, count or digest.
std::string AsAnOlderRunnerWroteIt(const std::string& manifest);
// Runs a shell command line (for the tools a person checks with); its exit status.
int Shell(const std::string& command);
