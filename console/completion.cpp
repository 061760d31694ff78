// The candidates the shell completion offers. The options of a command and
// the values they take are read from its usage line, so the completion
// follows the command table without a list of its own.

#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>
#include <sstream>

#include "console/console.h"
#include "console/remote/registry.h"
#include "lumsql/luminstance.h"

namespace {

// What the shell offers for a word; "<files>" asks it for file names.
constexpr const char* kFileNames = "<files>";

const std::vector<std::string> kGlobalOptions = {"--instance", "--trace", "--version", "--help"};

struct UsageOption {
    std::string name;  // with its dashes
    std::string value; // the placeholder or choices of its value; empty for a flag
};

// "[--mode up-online|down] --group N (--size N[K|M] | --reuse)": the
// options with what follows each.
std::vector<UsageOption> OptionsOfUsage(std::string usage)
{
    std::replace_if(
        usage.begin(), usage.end(), [](char c) { return c == '[' || c == ']' || c == '(' || c == ')'; }, ' ');
    std::istringstream words(usage);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    std::vector<UsageOption> options;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].rfind("--", 0) != 0)
            continue;
        const bool takesValue = i + 1 < tokens.size() && tokens[i + 1].rfind("--", 0) != 0 && tokens[i + 1] != "|" &&
                                tokens[i + 1] != "...";
        if (std::none_of(options.begin(), options.end(), [&](const UsageOption& o) { return o.name == tokens[i]; }))
            options.push_back({tokens[i], takesValue ? tokens[i + 1] : ""});
    }
    return options;
}

std::vector<std::string> Choices(const std::string& value)
{
    std::vector<std::string> choices;
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, '|');)
        choices.push_back(part);
    return choices;
}

// "yes|no", as opposed to a placeholder such as "N".
bool IsChoiceList(const std::string& value)
{
    return value.find('|') != std::string::npos &&
           std::none_of(value.begin(), value.end(), [](unsigned char c) { return std::isupper(c); });
}

bool IsFileName(const std::string& placeholder)
{
    return placeholder == "FILE" || placeholder == "FOLDER" || placeholder == "PATH" || placeholder == "NEW" ||
           placeholder == "DEVICE" || placeholder == "OUT";
}

// One form of a command: "jobs show ID" of "jobs [--json] | jobs show ID".
struct UsageForm {
    std::string word;  // the word after the command that names it; empty for the command's plain form
    std::string usage; // its part of the usage line
};

// The forms of a usage line: its parts between a '|' and the command's name.
std::vector<UsageForm> FormsOfUsage(const std::string& usage)
{
    std::istringstream words(usage);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    std::vector<UsageForm> forms;
    for (size_t start = 0; start < tokens.size();) {
        size_t end = start + 1;
        while (end < tokens.size() && !(tokens[end] == "|" && end + 1 < tokens.size() && tokens[end + 1] == tokens[0]))
            ++end;
        UsageForm form;
        for (size_t i = start; i < end; ++i)
            form.usage += (i > start ? " " : "") + tokens[i];
        const std::string name = start + 1 < end ? tokens[start + 1] : "";
        if (!name.empty() &&
            std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::islower(c) || c == '-'; }) &&
            name.rfind("--", 0) != 0)
            form.word = name;
        forms.push_back(form);
        start = end + 1;
    }
    return forms;
}

// "play FILE [--desktop ...]" or "restore-backup (FOLDER | ...)": the command
// takes a file name as a plain word.
bool TakesPlainFile(const std::string& usage)
{
    std::istringstream words(usage);
    std::string command, first;
    words >> command >> first;
    return IsFileName(first.starts_with('(') ? first.substr(1) : first);
}

} // namespace

int Console::Complete(const std::vector<std::string>& words)
{
    if (words.empty())
        return 0;
    const std::vector<std::string> typed(words.begin(), words.end() - 1);
    std::vector<std::string> candidates;
    auto offer = [&](const std::string& word) { candidates.push_back(word); };

    // The global options come first; --instance also names the instance
    // whose groups and tablespaces are offered.
    size_t next = 0;
    std::string instance = m_instanceFolder.empty() ? DefaultInstanceFolder() : m_instanceFolder;
    while (next < typed.size() && typed[next].rfind("--", 0) == 0) {
        if (typed[next] == "--instance" && next + 1 < typed.size())
            instance = typed[++next];
        else if (typed[next].rfind("--instance=", 0) == 0)
            instance = typed[next].substr(11);
        ++next;
    }
    // A registry name is its folder; an instance on another host is never
    // asked over ssh for a completion, so it offers nothing.
    if (instance.find('/') == std::string::npos) {
        const InstanceChoice choice = ChooseInstance(instance, LoadRegistry());
        instance = choice.remote || !choice.problem.empty() ? std::string() : choice.folder;
    }
    const std::string previous = typed.empty() ? "" : typed.back();
    if (next == typed.size()) {
        if (previous == "--instance") {
            offer(kFileNames);
            for (const RegistryEntry& entry : LoadRegistry().entries)
                offer(entry.name);
        } else {
            std::for_each(kGlobalOptions.begin(), kGlobalOptions.end(), offer);
            for (const auto& [name, command] : Commands())
                offer(name);
        }
    } else if (const auto found = Commands().find(typed[next]); found != Commands().end()) {
        const std::vector<UsageForm> forms = FormsOfUsage(found->second.usage);
        // The form the words typed so far name ("schedule add"), else the command's plain one.
        const auto named = std::find_if(forms.begin(), forms.end(), [&](const UsageForm& form) {
            return !form.word.empty() && next + 1 < typed.size() && typed[next + 1] == form.word;
        });
        const auto plain =
            std::find_if(forms.begin(), forms.end(), [](const UsageForm& form) { return form.word.empty(); });
        const std::string formUsage = named != forms.end() ? named->usage : plain != forms.end() ? plain->usage : "";
        const std::vector<UsageOption> options = OptionsOfUsage(formUsage);
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const UsageOption& o) { return o.name == previous && !o.value.empty(); });
        if (typed[next] == "help" && next + 1 == typed.size()) {
            for (const auto& [name, command] : Commands())
                offer(name);
        } else if (option == options.end()) {
            for (const UsageOption& o : options)
                offer(o.name);
            if (next + 1 == typed.size()) {
                for (const UsageForm& form : forms) {
                    if (!form.word.empty())
                        offer(form.word);
                }
            }
            if (TakesPlainFile(formUsage))
                offer(kFileNames);
        } else if (IsChoiceList(option->value)) {
            std::ranges::for_each(Choices(option->value), offer);
        } else if (IsFileName(option->value)) {
            offer(kFileNames);
        } else if (option->name == "--group" || option->name == "--tablespace") {
            // Completion must never create or change an instance: only one that
            // exists is opened, and any failure simply offers nothing.
            try {
                if (!instance.empty() && LumInstance::Exists(instance)) {
                    auto opened = LumInstance::Open(instance);
                    if (option->name == "--group") {
                        for (const LumInstance::LogGroup& group : opened->LogGroups())
                            offer(std::to_string(group.number));
                    } else {
                        // end-backup has something to do only on a tablespace that is not online.
                        const bool held = typed[next] == "end-backup";
                        for (const LumInstance::Tablespace& tablespace : opened->Tablespaces()) {
                            if (!held || tablespace.status != "ONLINE")
                                offer(tablespace.name);
                        }
                    }
                }
            } catch (...) {
            }
        }
    }
    const std::string& partial = words.back();
    for (const std::string& candidate : candidates) {
        if (candidate == kFileNames || candidate.rfind(partial, 0) == 0)
            m_out << candidate << '\n';
    }
    return 0;
}
