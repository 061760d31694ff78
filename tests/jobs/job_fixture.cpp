/*
 * Sets up backup jobs on a demo instance and runs them, either inside the test process or through
 * the console program. A job usually starts as a BackupDefinition, is rendered to a script file,
 * and goes to RunBackupScript with a RecordingProgress that notes what the runner reports and
 * calls the test's hooks. The in-process runs share the fixture's work folder, where logs and
 * history go unless the options name others. A console started by StartConsole must be waited for
 * with ExitOf before its output is complete.
 */
#include "tests/jobs/job_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "lumsql/datafilecontent.h"
#include "lumsql/luminstance.h"

// Handed to posix_spawn, so that a child sees what a test has changed with setenv.
extern char** environ;

namespace fs = std::filesystem;

void RecordingProgress::OnPlan(size_t, std::uint64_t)
{
    if (onPlan)
        onPlan();
}

// The states are noted before the hook runs, so they show the instance as the runner left it and
// not what the hook does to it. Clearing the flag here lets onFirstBytes fire once for each file.
void RecordingProgress::OnFileStart(size_t index, const std::string&, const std::string& path)
{
    if (!instanceFolder.empty())
        statesAtFiles.push_back(JobTest::States(instanceFolder));
    m_sawBytes = false;
    if (onFileStart)
        onFileStart(index, path);
}

void RecordingProgress::OnBytes(std::uint64_t)
{
    if (!m_sawBytes && onFirstBytes)
        onFirstBytes();
    m_sawBytes = true;
}

JobTest::JobTest() { LumFillDatafiles(Instance(), kDatafileBytes); }

// Collects the tablespaces in the instance's order, not in that of the argument: INDX, USERS gives
// USERS, INDX. A name the instance does not have is skipped without an error.
BackupDefinition JobTest::Definition(const std::string& mode, const std::vector<std::string>& tablespaces,
                                     CopyProcedure procedure, const std::string& destination)
{
    BackupDefinition definition;
    definition.instance = Instance().Name();
    // The mode becomes two flags: online sets both, offline clears only the second, and down
    // clears only the first.
    definition.databaseUp = mode != "down";
    definition.tablespacesOnline = mode != "offline";
    for (const LumInstance::Tablespace& tablespace : Instance().Tablespaces()) {
        if (std::find(tablespaces.begin(), tablespaces.end(), tablespace.name) == tablespaces.end())
            continue;
        definition.tablespaces.push_back(tablespace.name);
        // Runs parallel to the tablespaces and tells how many entries of the flat datafile list
        // belong to each, so the three lists must grow together.
        definition.fileCounts.push_back(static_cast<int>(tablespace.datafiles.size()));
        definition.datafiles.insert(definition.datafiles.end(), tablespace.datafiles.begin(),
                                    tablespace.datafiles.end());
    }
    definition.procedure = procedure;
    if (procedure == CopyProcedure::UsingCommand)
        definition.commandWords = {destination};
    else
        definition.destination = destination;
    return definition;
}

std::string JobTest::WriteScript(const BackupDefinition& definition, const std::string& name)
{
    const std::string path = (m_work / name).string();
    WriteFileBytes(path, RenderBackupScript(definition));
    return path;
}

BackupResult JobTest::Run(const std::string& script, RecordingProgress& progress, bool verify, bool dryRun,
                          int timeoutSeconds)
{
    BackupRunOptions options;
    options.script = script;
    options.verify = verify;
    options.dryRun = dryRun;
    options.commandTimeoutSeconds = timeoutSeconds;
    return Run(options, progress);
}

// Takes the options by value and fills in only the folders left empty, so a test can point one of
// them elsewhere and keep the rest.
BackupResult JobTest::Run(BackupRunOptions options, RecordingProgress& progress)
{
    if (options.instanceFolder.empty())
        options.instanceFolder = InstanceFolder();
    if (options.logFolder.empty())
        options.logFolder = LogFolder();
    if (options.historyFile.empty())
        options.historyFile = HistoryFile();
    // Set after the default is filled in, because OnFileStart opens the instance in this folder to
    // note its states.
    progress.instanceFolder = options.instanceFolder;
    BackupCancel cancel{false};
    return RunBackupScript(options, progress, cancel);
}

BackupResult JobTest::Run(const BackupDefinition& definition, RecordingProgress& progress, bool verify)
{
    return Run(WriteScript(definition), progress, verify);
}

// Opens the instance anew for each call, so it reports what another session would see. The folder
// must hold an instance that can be opened.
std::string JobTest::States(const std::string& folder)
{
    const auto instance = LumInstance::Open(folder);
    std::string text = instance->CurrentState().open ? "OPEN" : "CLOSED";
    for (const LumInstance::Tablespace& tablespace : instance->Tablespaces())
        text += " " + tablespace.name + ":" + tablespace.status;
    return text;
}

// A folder that is missing or cannot be read gives an empty list, as the error is taken up and not
// thrown. The names are sorted because a directory is listed in no fixed order.
std::vector<std::string> JobTest::RunFolders(const std::string& dest) const
{
    std::vector<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dest, error))
        folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Mounting fails without the needed rights. That is not reported here, so a test has to ask
// Mounted before it relies on the limits in options.
SmallFileSystem::SmallFileSystem(const fs::path& where, const char* options) : m_where(where)
{
    fs::create_directories(where);
    m_mounted = mount("sorv-test", where.c_str(), "tmpfs", 0, options) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        umount2(m_where.c_str(), MNT_DETACH);
}

pid_t StartConsole(const std::vector<std::string>& args, const std::string& output)
{
    const std::string program = std::string(std::getenv("ZUNDER_HOME")) + "/bin/sorvcon";
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must not change or go away before the spawn.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in this order: output is opened as descriptor 1 first, and descriptor 2 then
    // becomes a copy of it, so both share one position in the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child the leader of a new group with its own number, so a signal sent to
    // the test's group does not reach it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

// Reaps the child, so it can be called once for each. A child ended by SIGKILL gives 128 + 9 =
// 137.
int ExitOf(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Puts the version 1 heading in place of the first line and copies the rest, leaving out the four
// kinds of line. The tab in each prefix keeps longer words with the same beginning. The manifest
// must end with a newline, since each line is taken up to and including its own.
std::string AsAnOlderRunnerWroteIt(const std::string& manifest)
{
    std::string older = "SORV backup manifest 1\n";
    for (size_t start = manifest.find('\n') + 1; start < manifest.size();) {
        const size_t end = manifest.find('\n', start) + 1;
        const std::string line = manifest.substr(start, end - start);
        if (!line.starts_with("mode\t") && !line.starts_with("tablespace\t") && !line.starts_with("files\t") &&
            !line.starts_with("digest\t"))
            older += line;
        start = end;
    }
    return older;
}

// Gives -1 if the shell was ended by a signal or could not be started, unlike ExitOf, which adds
// the signal to 128.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
