/*
 * Turns the words of a command line, or lines typed at a prompt, into calls of command handlers,
 * and turns their outcome into an exit status. Run takes the global options off the front, settles
 * which instance is meant, then runs one command or hands over to the prompt loop. Both paths meet
 * in RunCommand, which looks the name up in one static table, notes its usage for error messages
 * and keeps exceptions from going further. Error texts go to the error stream with status 1, apart
 * from the normal output. The usage strings in that table are also what completion parses.
 */
#include "console/console.h"

#include <algorithm>
#include <iostream>

#include "console/tokenize.h"
#include "console/version.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "tov/tovutility.h"

// Installing the desktop returns the one it replaces, which is kept for the destructor. Toolkit
// code then works with this console's streams for as long as the object lives.
Console::Console(std::istream& in, std::ostream& out, std::ostream& err, bool interactive)
    : m_in(in), m_out(out), m_err(err), m_interactive(interactive), m_desktop(in, out, interactive),
      m_previousDesktop(ToolkitDesktop::Install(&m_desktop))
{
}

// Puts back the desktop found at construction. Consoles whose lifetimes overlap must therefore end
// in reverse order, or a pointer to a destroyed desktop would be installed again.
Console::~Console() { ToolkitDesktop::Install(m_previousDesktop); }

// The table is built on the first call and lives until the program ends, so references and
// iterators into it stay valid. Being a std::map, it lists commands sorted by name in help,
// whatever their order here.
const std::map<std::string, Console::Command>& Console::Commands()
{
    // An entry holds handler, usage and summary; a null handler sends the command by name to
    // m_objectCommands. The usage is parsed as well as printed: "--replace yes|no" makes
    // completion offer yes and no, a placeholder such as FILE or FOLDER makes it offer file names,
    // and a separate "|" followed by the command's own name starts another form, as in "jobs
    // [--json] | jobs show ID". Changing the wording changes what is completed.
    static const std::map<std::string, Command> commands = {
        {"help", {&Console::Help, "help [COMMAND]", "lists the commands, or shows how to use one"}},
        {"init-demo",
         {&Console::InitDemo,
          "init-demo [--fresh] [--name NAME] [--tablespaces N] [--datafiles-per-tablespace M] [--groups G] "
          "[--members-per-group K] [--datafile-size SIZE[K|M|G]]",
          "creates the demo instance (--fresh replaces an existing one); the counts make a big one"}},
        {"groups", {&Console::Groups, "groups [--json]", "lists the redo log groups with their size and member files"}},
        {"tablespaces", {&Console::Tablespaces, "tablespaces [--json]", "lists the tablespaces with their datafiles"}},
        {"instances",
         {&Console::Instances, "instances",
          "lists the instances of instances.conf with their status (those on other hosts asked over ssh)"}},
        {"gate",
         {&Console::Gate, "gate [--read-only]",
          "runs the command an ssh key asked for (SSH_ORIGINAL_COMMAND) when its table allows it; for the "
          "authorized_keys line command=\"sorvcon gate --read-only\",restrict KEY"}},
        {"jobs",
         {&Console::Jobs, "jobs [--limit N] [--json] | jobs show ID",
          "lists the backup runs and restores, newest first (20 unless --limit says), with whether a run was "
          "test-restored, or shows one with its log"}},
        {"journal", {&Console::Journal, "journal", "shows every action this console sent to the instance"}},
        {"add-group",
         {nullptr, "add-group [--number N] (--size N[K|M] | --reuse) --member FILE [--member FILE ...] [--dry-run]",
          "creates a redo log group; --dry-run only shows the statement"}},
        {"add-members",
         {nullptr, "add-members --group N --member FILE [--member FILE ...] [--reuse] [--dry-run]",
          "adds member files to a redo log group; --dry-run only shows the statement"}},
        {"add-member",
         {nullptr, "add-member --group N --file FILE [--reuse] [--dry-run]",
          "adds a member file to a redo log group; --dry-run only shows the statement"}},
        {"rename-member",
         {nullptr, "rename-member --file FILE --to NEW [--dry-run]",
          "gives a redo log member file a new name; --dry-run only shows the statement"}},
        {"drop-member",
         {nullptr, "drop-member --file FILE [--yes | --no]",
          "drops a redo log member after the question (answered by --yes or --no)"}},
        {"drop-group",
         {nullptr, "drop-group --group N [--yes | --no]",
          "drops a redo log group after the question (answered by --yes or --no)"}},
        {"backup",
         {nullptr,
          "backup [--mode up-online|up-offline|down] [--tablespace NAME ... [--tablespaces-from FILE] | "
          "--tablespaces-from FILE | --all-tablespaces] "
          "[--tape DEVICE | --directory FOLDER | --command COMMAND] [--script PATH] [--replace yes|no] [--run "
          "[--verify]]",
          "writes a tablespace backup script through the backup wizard's pages (--run runs it at once); without "
          "tablespaces or a destination, those chosen before for the instance"}},
        {"run-backup",
         {nullptr,
          "run-backup --script FILE [--dry-run] [--verify] [--trigger command-line|timer] "
          "[--keep-last N | --keep-days D] [--test-restore] [--notify COMMAND]",
          "runs a backup script: checks it, sets the states, copies and verifies the files, puts the states back "
          "(--dry-run shows the plan only; --verify reads a tape back; --trigger says what started it; --keep-last "
          "and --keep-days expire older runs after a complete one; --test-restore restores a complete run into a "
          "scratch folder and compares every file's digest; --notify runs a command when it is not complete or "
          "its test restore fails)"}},
        {"verify-backup",
         {nullptr, "verify-backup FOLDER | --tape DEVICE",
          "checks a backup run folder or tape stream against its manifest"}},
        {"end-backup",
         {nullptr, "end-backup [--tablespace NAME ...]",
          "puts back the states a killed backup run left (a tablespace offline or in backup, the instance closed); "
          "a state set by hand stays"}},
        {"restore-backup",
         {nullptr,
          "restore-backup (FOLDER | --tape DEVICE | --manifest FILE --fetch-command COMMAND) "
          "[--tablespace NAME ...] [--to FOLDER] [--dry-run] [--yes]",
          "puts tablespaces back from a verified backup: checks it whole, asks, then swaps the datafiles while "
          "their tablespaces are offline (--to restores into a folder instead; --dry-run shows the plan only)"}},
        {"schedule",
         {nullptr,
          "schedule add --script FILE --on-calendar EXPR [--name NAME] [--keep-last N | --keep-days D] "
          "[--test-restore] [--notify COMMAND] [--engine systemd|cron] | schedule list | schedule next NAME [--count "
          "N] | "
          "schedule run NAME | schedule remove NAME",
          "runs a backup script on a calendar with the system's own timers (systemd user timers, or the crontab "
          "where no user manager runs); lists the schedules with their next and last run, shows the next runs, "
          "runs one now as its timer would, or removes one"}},
        {"expire",
         {nullptr, "expire --destination FOLDER (--keep-last N | --keep-days D) [--instance-name NAME] [--dry-run]",
          "removes the instance's older whole run folders from a destination folder, keeping the newest N, or "
          "those of the last D days and the newest before them (--dry-run only tells)"}},
        {"play",
         {nullptr, "play FILE [--desktop headless|gui] [--instance FOLDER] [--transcript OUT]",
          "plays a scenario of the console's windows and prints its transcript (docs/scenarios.md)"}},
    };
    return commands;
}

int Console::Run(const std::vector<std::string>& args)
{
    // Global options count only while this is empty. From the first command word on, everything is
    // passed along untouched, so the --instance in "play FILE --instance FOLDER" belongs to play.
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string problem;
        if (words.empty() && args[i].rfind("--instance", 0) == 0) {
            const std::optional<std::string> folder = TakeOptionValue(args, i, "instance", problem);
            if (!problem.empty())
                return Fail(problem);
            // The test above matches a prefix, so a longer word that merely begins with --instance
            // gets here too; no value and no problem means it is not this option.
            if (!folder)
                return Fail("The word " + args[i] + " was not understood. Type help for the commands.");
            m_instanceFolder = *folder;
            m_instanceGiven = true;
        } else if (words.empty() && args[i] == "--trace") {
            // The launcher has already sent the trace to standard error.
        } else if (words.empty() && args[i] == "--version") {
            // Answers at once: words after --version are not looked at, and no instance is
            // settled.
            return Version();
        } else if (words.empty() && args[i] == "--help") {
            // Becomes an ordinary first word, so "--help backup" runs as "help backup".
            words.push_back("help");
        } else {
            words.push_back(args[i]);
        }
    }
    // Must come before the instance is settled: Complete resolves a name by itself, and
    // UseNamedInstance could end the run instead. The last word passed is the one still being
    // typed, so "complete backup --mode up" hands over backup, --mode and up. As complete is not
    // in the table, help does not list it and the prompt does not know it.
    if (!words.empty() && words[0] == "complete")
        return Complete(std::vector<std::string>(words.begin() + 1, words.end()));
    if (m_instanceFolder.empty())
        m_instanceFolder = DefaultInstanceFolder();
    // Only a value given with --instance and holding no slash is taken as a name: "prod" is looked
    // up, "./prod" is a folder. The default folder never is. A status coming back ends the run
    // here; without one, the words are run below as usual.
    if (m_instanceGiven && m_instanceFolder.find('/') == std::string::npos) {
        if (const std::optional<int> status = UseNamedInstance(words))
            return *status;
    }
    return words.empty() ? Prompt() : RunCommand(words);
}

// Reads commands until quit, exit or the end of input. The result is the status of the last line
// that ran or failed; blank lines and quit leave it alone, so a failed command followed by quit
// still returns its failure.
int Console::Prompt()
{
    m_out << "SORV console on " << m_instanceFolder << ". Type help for the commands, quit to leave.\n";
    int status = 0;
    std::string line;
    // The flush shows the prompt before the read blocks; the loop's condition is the getline after
    // the comma.
    while (m_out << "sorv> " << std::flush, std::getline(m_in, line)) {
        const auto words = TokenizeCommandLine(line);
        if (!words) {
            status = Fail("A quote is not closed; type the line again.");
            continue;
        }
        if (words->empty())
            continue;
        if ((*words)[0] == "quit" || (*words)[0] == "exit")
            break;
        status = RunCommand(*words);
    }
    // At the end of input the cursor still stands behind the prompt, so the line is finished here.
    m_out << '\n';
    return status;
}

// Needs at least one word; Run and Prompt both deal with an empty list before calling.
int Console::RunCommand(const std::vector<std::string>& words)
{
    const auto found = Commands().find(words[0]);
    if (found == Commands().end())
        return Fail("There is no command " + words[0] + ". Type help for the commands.");
    // "COMMAND ... --help" shows the command's usage and runs nothing, so
    // asking never drops or changes anything.
    if (std::find(words.begin() + 1, words.end(), "--help") != words.end()) {
        // Only the command's name is passed on, so "drop-group --group 3 --help" acts as "help
        // drop-group". The other words are not checked.
        CommandArguments name({words[0]});
        return Help(name);
    }
    CommandArguments args(std::vector<std::string>(words.begin() + 1, words.end()));
    // Set before the handler runs, because CheckArguments quotes it in its messages.
    m_usage = found->second.usage;
    try {
        if (!found->second.handler)
            return m_objectCommands.Run(*this, found->first, args, m_err);
        return (this->*found->second.handler)(args);
    } catch (...) {
        // An exception becomes a message and status 1, so one failed command does not end the
        // prompt loop.
        return Fail(CurrentFailureText());
    }
}

// Prints a failed result with its cause. The return value is 1 whatever the result holds, so
// success has to be ruled out before calling.
int Console::Report(const KelResult& result)
{
    // Trailing newlines and spaces are cut to keep the cause on the same line: "disk full\n" with
    // cause 3 prints "error: disk full (cause 3)", and an empty text prints "error: (cause 3)".
    std::string text = result.GetText().str();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    m_err << "error: " << text << (text.empty() ? "" : " ") << "(cause " << static_cast<int>(result.GetCause())
          << ")\n";
    return 1;
}

// Call it once the handler has read its words and options, since whatever is still unread counts
// as a mistake. A nonzero result has already been reported and only needs returning.
int Console::CheckArguments(const CommandArguments& args)
{
    if (!args.Problem().empty())
        return Fail(args.Problem() + " Usage: " + m_usage);
    if (const std::string word = args.Unread(); !word.empty())
        return Fail("The word " + word + " was not understood. Usage: " + m_usage);
    return 0;
}

// Returns 1 so that a caller can report and leave in one statement.
int Console::Fail(const std::string& text)
{
    m_err << "error: " << text << '\n';
    return 1;
}

int Console::Help(CommandArguments& args)
{
    // Taken before the check, which would otherwise refuse the name as an unread word.
    const std::optional<std::string> name = args.Word();
    if (const int bad = CheckArguments(args))
        return bad;
    if (name) {
        const auto found = Commands().find(*name);
        if (found == Commands().end())
            return Fail("There is no command " + *name + ". Type help for the commands.");
        m_out << "Usage: sorvcon [--instance FOLDER] " << found->second.usage << '\n'
              << "  " << found->second.summary << '\n'
              << "See sorvcon(1) for each option.\n";
        return 0;
    }
    m_out << "Usage: sorvcon [--instance FOLDER|NAME|NAME@HOST] [--trace] [COMMAND [OPTIONS]]\n"
             "       sorvcon --version\n"
             "Without a command the console reads commands at its prompt.\n\nCommands:\n";
    for (const auto& [name, command] : Commands())
        m_out << "  " << command.usage << "\n      " << command.summary << '\n';
    m_out << "\nhelp COMMAND shows one command; sorvcon(1) describes them all.\n";
    return 0;
}

int Console::Version()
{
    m_out << "sorvcon " << kSorvVersion << '\n';
    return 0;
}
