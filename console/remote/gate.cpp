/*
 * Turns a requested command line into a GatePlan: an argument list to run, or a one-line refusal.
 * PlanGate checks the length and the characters, splits the line into words, then reads them from
 * left to right against kGateCommands. FolderOf comes last, so the registry and holdsInstance are
 * consulted only for a line that has passed the other checks. Nothing here starts a program, and
 * no state is kept between calls.
 */
#include "console/remote/gate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The commands a key may run through the gate, with the flags each takes.
// A command that changes the instance is refused to a --read-only gate.
struct GateCommand {
    const char* name;
    // Compared with whole words of the line, so each spelling a command accepts needs its own
    // entry.
    std::vector<std::string> flags;
    // PlanGate refuses such a command when the host is readOnly, so a new entry that alters an
    // instance must set this.
    bool changes;
};
const GateCommand kGateCommands[] = {
    {.name = "groups", .flags = {"--json"}, .changes = false},
    {.name = "tablespaces", .flags = {"--json"}, .changes = false},
};

constexpr const char* kAllowed = "it allows sorvcon --version and sorvcon --instance NAME groups|tablespaces [--json]";
constexpr size_t kLongestLine = 512;

// Letters, digits and " _.-=" spell every line the table allows; anything
// else (quotes, '$', ';', '/', a line break) is refused before the line is read.
bool IsSafe(unsigned char c) { return std::isalnum(c) || std::strchr(" _.-=", c) != nullptr; }

std::string Shown(unsigned char c)
{
    if (std::isprint(c))
        return std::string("'") + static_cast<char>(c) + "'";
    // A byte that does not print is shown by its value, which keeps the refusal on one readable
    // line: a tab becomes "the byte 0x09".
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", c);
    return std::string("the byte ") + code;
}

std::vector<std::string> Words(const std::string& line)
{
    // Extraction splits at runs of blanks and knows no quoting, so no word can hold a space, and a
    // line of blanks gives no words.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

GatePlan Refuse(const std::string& why) { return GatePlan{.arguments = {}, .refusal = why}; }

// NAME's folder on this host, or the refusal.
GatePlan FolderOf(const std::string& name, const GateHost& host, std::string& folder)
{
    // A fault of the file refuses unregistered names as well: a section lost to a broken header
    // could be the one asked for.
    if (!host.registry.problem.empty())
        return Refuse("this host's registry cannot be used: " + host.registry.problem);
    if (const RegistryEntry* entry = host.registry.Find(name)) {
        // Tested before Remote(), because a section whose host value was rejected has an empty
        // host and would pass for a local one.
        if (!entry->problem.empty())
            return Refuse("this host's registry entry for " + name + " cannot be used: " + entry->problem);
        if (entry->Remote())
            return Refuse(name + " is registered here as an instance on another host (" + entry->remote.host +
                          "); the gate runs this host's instances only");
        folder = entry->folder;
    } else {
        folder = host.home + "/instances/" + name;
    }
    if (!host.holdsInstance(folder))
        return Refuse("there is no instance " + name + " on this host");
    return {};
}

} // namespace

GatePlan PlanGate(const std::string& line, const GateHost& host)
{
    if (line.size() > kLongestLine)
        return Refuse("the command is longer than " + std::to_string(kLongestLine) + " characters");
    // Read as unsigned char because isalnum and isprint are undefined for the negative values a
    // plain char can have.
    for (const unsigned char c : line) {
        if (c == '/')
            return Refuse("the character '/' is not allowed: instances are named (sorvcon --instance NAME), not "
                          "given as paths");
        if (!IsSafe(c))
            return Refuse("the character " + Shown(c) +
                          " is not allowed; the gate takes letters, digits, spaces and _.-= only");
    }
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return Refuse("this key runs sorvcon commands only, not an interactive login; " + std::string(kAllowed));
    if (words[0] != "sorvcon")
        return Refuse("only sorvcon runs here, not " + words[0] + "; " + kAllowed);
    if (words.size() == 2 && words[1] == "--version")
        return GatePlan{.arguments = {host.sorvcon, "--version"}, .refusal = ""};

    // The index of the next unread word. For "sorvcon --instance PROD groups --json" it moves from
    // 1 to 3, the command, and the flags start at 4.
    size_t next = 1;
    std::string name;
    if (next < words.size() && words[next] == "--instance" && next + 1 < words.size()) {
        name = words[next + 1];
        next += 2;
    } else if (next < words.size() && words[next].rfind("--instance=", 0) == 0) {
        name = words[next].substr(std::strlen("--instance="));
        next += 1;
    } else {
        // Serves the wording alone: "sorvcon groups" is told to name the instance, anything else
        // gets the list of what is allowed.
        const bool command = next < words.size() && std::any_of(std::begin(kGateCommands), std::end(kGateCommands),
                                                                [&](const auto& c) { return words[next] == c.name; });
        if (command)
            return Refuse("name the instance: sorvcon --instance NAME " + words[next]);
        return Refuse((next < words.size() ? "'" + words[next] + "' is not allowed" : std::string("nothing to run")) +
                      "; " + kAllowed);
    }
    if (!IsInstanceName(name))
        return Refuse("'" + name + "' is not an instance name (letters, digits, '_', '.' and '-')");
    if (next == words.size())
        return Refuse("no command after --instance " + name + "; " + kAllowed);

    const auto command = std::find_if(std::begin(kGateCommands), std::end(kGateCommands),
                                      [&](const auto& c) { return words[next] == c.name; });
    if (command == std::end(kGateCommands))
        return Refuse("the command '" + words[next] + "' is not allowed; " + kAllowed);
    if (command->changes && host.readOnly)
        return Refuse(std::string(command->name) + " changes the instance, and this key is read-only");
    std::vector<std::string> given;
    for (size_t i = next + 1; i < words.size(); ++i) {
        if (std::find(command->flags.begin(), command->flags.end(), words[i]) == command->flags.end())
            return Refuse("'" + words[i] + "' is not an option the gate allows for " + command->name + "; " + kAllowed);
        if (std::find(given.begin(), given.end(), words[i]) != given.end())
            return Refuse(words[i] + " is given twice");
        given.push_back(words[i]);
    }

    std::string folder;
    // An empty refusal means that folder has been set; the rest of the returned plan is not used.
    if (GatePlan refused = FolderOf(name, host, folder); !refused.refusal.empty())
        return refused;
    GatePlan plan;
    // Built from the host's program, the folder found and the table's own spelling of the command;
    // the flags added below have each matched the table.
    plan.arguments = {host.sorvcon, "--instance", folder, command->name};
    plan.arguments.insert(plan.arguments.end(), given.begin(), given.end());
    return plan;
}
