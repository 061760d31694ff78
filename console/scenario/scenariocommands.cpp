#include "console/scenario/scenariocommands.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "bdf/backupdefinition.h"
#include "console/arguments.h"

namespace fs = std::filesystem;

namespace ScenarioCommands {

namespace {

// The kernel gives up after this many links in one name (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The path as the kernel walks it: "." and ".." taken out and every link
// followed, a link at the end too. From the first part that does not exist
// on, the rest is taken as written (nothing below it exists either). None
// when the links go round in a loop or one cannot be read.
std::optional<fs::path> Resolved(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return std::nullopt;
    std::deque<fs::path> pending(std::next(absolute.begin()), absolute.end());
    fs::path resolved = "/";
    bool exists = true;
    for (int links = 0; !pending.empty();) {
        const fs::path part = pending.front();
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // What is resolved so far holds no link: its parent is the real one.
            resolved = resolved.parent_path();
            continue;
        }
        const fs::path next = resolved / part;
        if (exists) {
            const fs::file_status status = fs::symlink_status(next, error);
            if (fs::is_symlink(status)) {
                const fs::path target = fs::read_symlink(next, error);
                if (error || ++links > kMaxLinks)
                    return std::nullopt;
                if (target.is_absolute())
                    resolved = "/";
                // The target's parts are walked in the link's place.
                std::vector<fs::path> parts(target.begin(), target.end());
                pending.insert(pending.begin(), parts.begin() + (target.is_absolute() ? 1 : 0), parts.end());
                continue;
            }
            exists = fs::exists(status);
        }
        resolved = next;
    }
    return resolved;
}

struct Command;
using Check = std::string (*)(const Command&, CommandArguments&, const std::string& inside, When when);

// One console command a scenario may run: the options that name a file or
// folder it writes, and what else it must be asked.
struct Command {
    const char* name;
    std::vector<const char*> writtenPaths;
    Check check = nullptr;
};

// backup: a copy command run at once (--run) may write anywhere, and a run
// must say where it copies to, inside the scratch folder.
std::string CheckBackup(const Command&, CommandArguments& args, const std::string& inside, When)
{
    if (inside.empty() || !args.Flag("run"))
        return {};
    if (!args.Values("command").empty())
        return "backup --command with --run runs a program that may write anywhere: a scenario played without "
               "--instance cannot run it (write the script without --run, or give play --instance FOLDER)";
    if (args.Values("directory").empty() && args.Values("tape").empty())
        return "backup --run copies to the wizard's destination: name it with --directory or --tape below ${SCRATCH}";
    return {};
}

// restore-backup: a fetch command may write anywhere; --to is a written path.
std::string CheckRestore(const Command&, CommandArguments& args, const std::string& inside, When)
{
    if (!inside.empty() && !args.Values("fetch-command").empty())
        return "restore-backup --fetch-command runs a program that may write anywhere: a scenario played without "
               "--instance cannot run it (give play --instance FOLDER)";
    return {};
}

// run-backup: the script says where the copies go; it is read as the
// runner will read it, once the lines before have written it.
std::string CheckRunBackup(const Command&, CommandArguments& args, const std::string& inside, When when)
{
    if (inside.empty() || when != When::Running)
        return {};
    for (const std::string& script : args.Values("script")) {
        std::ifstream in(script, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        BackupDefinition definition;
        try {
            definition = ReadBackupScript(bytes.str());
        } catch (const BackupScriptError&) {
            continue; // the runner refuses it with the reason, before it changes anything
        }
        if (definition.procedure == CopyProcedure::UsingCommand)
            return "the script \"" + script +
                   "\" copies with a command, which may write anywhere: a scenario played without --instance "
                   "cannot run it (give play --instance FOLDER)";
        if (!LiesInside(definition.destination, inside))
            return OutsideText("the destination of the script \"" + script + "\",", definition.destination);
    }
    return {};
}

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"help", {}},
        {"groups", {}},
        {"tablespaces", {}},
        {"journal", {}},
        {"init-demo", {}}, // on the player's instance
        {"add-group", {}},
        {"add-members", {}},
        {"add-member", {}},
        {"rename-member", {}},
        {"drop-member", {}},
        {"drop-group", {}},
        {"backup", {"script", "directory", "tape"}, CheckBackup},
        {"run-backup", {}, CheckRunBackup},       // its log goes to the home, the scratch folder's own
        {"verify-backup", {}},                    // reads only
        {"end-backup", {}},                       // the player's instance's states only
        {"jobs", {}},                             // the history in the home, the scratch folder's own
        {"restore-backup", {"to"}, CheckRestore}, // the player's instance's datafiles, or a folder inside
    };
    return commands;
}

std::string Known()
{
    std::string names;
    for (const Command& command : Commands())
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

bool NamesInstance(const std::string& word) { return word == "--instance" || word.rfind("--instance=", 0) == 0; }

} // namespace

std::string OutsideText(const std::string& what, const std::string& path)
{
    return what + " \"" + path +
           "\" lies outside the scratch folder: a scenario played without --instance writes only below ${SCRATCH} "
           "(give play --instance FOLDER to let it write elsewhere)";
}

bool LiesInside(const std::string& path, const std::string& folder)
{
    const std::optional<fs::path> place = Resolved(path);
    const std::optional<fs::path> root = Resolved(folder);
    if (!place || !root)
        return false;
    // Part by part, so that /scratch-other is not taken for inside /scratch.
    return std::mismatch(root->begin(), root->end(), place->begin(), place->end()).first == root->end();
}

std::string Refusal(const std::vector<std::string>& words, const std::string& writesInside, When when)
{
    if (std::any_of(words.begin(), words.end(), NamesInstance))
        return "a scenario's command runs on the player's instance: leave out --instance (give it to play instead)";
    // The options the console reads before its command name.
    auto name = std::find_if(words.begin(), words.end(), [](const std::string& word) {
        return word != "--trace" && word != "--version" && word != "--help";
    });
    if (name == words.end())
        return {};
    if (*name == "play")
        return "a scenario's command cannot play a scenario: play each on its own";
    const auto& commands = Commands();
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const Command& known) { return *name == known.name; });
    if (command == commands.end())
        return "a scenario cannot run the command " + *name + "; it runs " + Known();
    CommandArguments args(std::vector<std::string>(std::next(name), words.end()));
    if (!writesInside.empty()) {
        for (const char* option : command->writtenPaths) {
            for (const std::string& path : args.Values(option)) {
                if (!LiesInside(path, writesInside))
                    return OutsideText(command->name + std::string(" --") + option, path);
            }
        }
    }
    return command->check ? command->check(*command, args, writesInside, when) : std::string();
}

} // namespace ScenarioCommands
