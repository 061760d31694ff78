#pragma once
// The command-line console: opens an embedded instance (the demo instance
// below the installation home unless told otherwise), and runs one command
// from the program's arguments or, without one, reads commands at a prompt.

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "console/object_commands.h"
#include "console/terminal_desktop.h"
#include "kel/kelresult.h"
#include "lumsql/comazses.h"

class SorvRedoLogGroup;
class SorvTablespace;
enum class RunTrigger;
struct BackupRunOptions;
class KelSessObject;
class ScenarioDriver;
struct ScheduleRequest;

class Console {
public:
    Console(std::istream& in, std::ostream& out, std::ostream& err, bool interactive);
    ~Console();

    // The program's arguments without its name; returns the exit status.
    int Run(const std::vector<std::string>& args);

private:
    friend int ::SorvConsoleObjectCommand(Console& console, const char* name, CommandArguments& args);

    using Handler = int (Console::*)(CommandArguments&);
    struct Command {
        Handler handler; // none: the command is in the command library

        const char* usage;
        const char* summary;
    };
    static const std::map<std::string, Command>& Commands();

    int RunCommand(const std::vector<std::string>& words);
    int Prompt();

    // The instance, opened on first use; listings need no more than it. A
    // demo instance made for it is told on told (standard output unless given).
    LumInstance& Instance(std::ostream* told = nullptr);
    // The session on the instance, with the statement repository, made on
    // first use.
    CoMazSes& Session();
    std::string DefaultInstanceFolder() const;

    // Prints a failed result as the person should see it; returns 1.
    int Report(const KelResult& result);
    // Non-zero (after saying why) when an option is missing its value or
    // a word was not understood; handlers call it before they act.
    int CheckArguments(const CommandArguments& args);
    int Fail(const std::string& text);

    int Help(CommandArguments& args);
    int Version();
    // The hidden helper of the shell completion: the words typed so far,
    // the last one being completed; prints the candidates, one a line.
    int Complete(const std::vector<std::string>& words);
    int InitDemo(CommandArguments& args);
    // --instance with no '/': a registry name or NAME@HOST. A local instance
    // becomes the folder (nothing returned: the command runs here); a remote
    // one runs the command over ssh (its status).
    std::optional<int> UseNamedInstance(const std::vector<std::string>& words);
    int Instances(CommandArguments& args);
    int Gate(CommandArguments& args);
    int Groups(CommandArguments& args);
    int Tablespaces(CommandArguments& args);
    int Jobs(CommandArguments& args);
    int Journal(CommandArguments& args);
    int AddGroup(CommandArguments& args);
    int AddMembers(CommandArguments& args);
    int DropGroup(CommandArguments& args);
    int Backup(CommandArguments& args);
    int Play(CommandArguments& args);
    int PlayScenario(const std::string& file, const std::string& text, ScenarioDriver& driver,
                     const std::optional<std::string>& instanceFolder,
                     const std::optional<std::string>& transcriptFile);
    int AddMember(CommandArguments& args);
    int RenameMember(CommandArguments& args);
    int DropMember(CommandArguments& args);
    int RunBackup(CommandArguments& args);
    int VerifyBackup(CommandArguments& args);
    int EndBackup(CommandArguments& args);
    int RestoreBackup(CommandArguments& args);
    int Schedules(CommandArguments& args);
    int AddSchedule(const ScheduleRequest& request);
    int ListSchedules();
    int Expire(CommandArguments& args);
    // Runs the script on this console's instance, showing its progress; the runner's exit status.
    int RunBackupScriptFile(const std::string& script, bool dryRun, bool verify, RunTrigger trigger);
    int RunBackupWith(BackupRunOptions options);

    // Shows the statement the group would send and, unless this is a dry
    // run, commits it and shows the groups as the instance now holds them.
    int ShowAndCommit(KelSessObject& object, bool dryRun);
    // Hands the files to the group; the first name the group refuses is reported.
    int AddMembersTo(SorvRedoLogGroup& group, const std::vector<std::string>& members);
    // Asks the object's drop question with the answer of --yes or --no.
    int AnswerAndDrop(KelSessObject& object, bool yes, bool no);
    // The backup wizard's object of this console's instance, made on first
    // use with the choices the state folder keeps for the instance, so that
    // each backup command starts from what the one before left.
    SorvTablespace& BackupTablespace();

    std::istream& m_in;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_interactive;
    TerminalDesktop m_desktop;
    ToolkitDesktop* m_previousDesktop;
    std::string m_instanceFolder;
    bool m_instanceGiven = false; // named with --instance rather than the default
    const char* m_usage = "";
    ObjectCommandLibrary m_objectCommands;
    std::shared_ptr<LumInstance> m_instance;
    std::unique_ptr<CoMazSes> m_session;
    // Last, so that it goes before the session it holds; made and deleted
    // by the command library, which stays loaded.
    std::shared_ptr<SorvTablespace> m_backupTablespace;
};
