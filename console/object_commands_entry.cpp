// The entry of the console's command library: the commands that need the
// module's objects, the scenario player or the backup runner, by name.

#include <map>
#include <string>

#include "console/console.h"
#include "console/object_commands.h"

// Looks the name up in a table of Console member functions and calls the one found with the
// caller's arguments, returning its status. The table is built on the first call and kept, so a
// new command needs a row here. Names match exactly, and an unknown one ends in console.Fail. The
// name must not be null, since a string is made from it. C linkage and default visibility let the
// symbol be found by its plain name.
extern "C" __attribute__((visibility("default"))) int SorvConsoleObjectCommand(Console& console, const char* name,
                                                                               CommandArguments& args)
{
    using Handler = int (Console::*)(CommandArguments&);
    static const std::map<std::string, Handler> handlers = {
        {"add-group", &Console::AddGroup},
        {"add-members", &Console::AddMembers},
        {"add-member", &Console::AddMember},
        {"rename-member", &Console::RenameMember},
        {"drop-member", &Console::DropMember},
        {"drop-group", &Console::DropGroup},
        {"backup", &Console::Backup},
        {"run-backup", &Console::RunBackup},
        {"verify-backup", &Console::VerifyBackup},
        {"end-backup", &Console::EndBackup},
        {"restore-backup", &Console::RestoreBackup},
        {"schedule", &Console::Schedules},
        {"expire", &Console::Expire},
        {"play", &Console::Play},
    };
    const auto found = handlers.find(name);
    if (found == handlers.end())
        return console.Fail(std::string("There is no command ") + name + ". Type help for the commands.");
    return (console.*found->second)(args);
}
