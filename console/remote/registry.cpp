/*
 * Reads instances.conf into a Registry and decides what an --instance value names. LoadRegistry
 * finds and reads the file, and ParseRegistry hands its text to a Reader, which collects one
 * section at a time and files it when the next begins or the text ends. Faults do not stop the
 * reading: they are kept as text, on the entry when they concern one section and on the Registry
 * when they concern the file. ChooseInstance must therefore look at both problems before it uses
 * an entry. The name checks here are shared with the gate.
 */
#include "console/remote/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "toolkit/file.h"

namespace {

constexpr const char* kKeys = "the keys are folder (a local instance), and host, user, port, instance and share "
                              "(a remote one)";

std::string Trim(const std::string& text)
{
    // Blank text has no first character to cut from, so it returns empty before the subtraction
    // below.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "host = db1   # the alias": a '#' after a blank starts a comment, so a
// folder may still hold one inside a name.
std::string WithoutComment(const std::string& text)
{
    // Starts at 1 because a '#' counts only after a blank: "/srv/a#b" stays whole, while "/srv/a #
    // b" is cut after the blank, which the caller trims.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '#' && (text[i - 1] == ' ' || text[i - 1] == '\t'))
            return text.substr(0, i);
    }
    return text;
}

bool AllOf(const std::string& word, const char* allowed)
{
    // True for an empty word, so callers test for that themselves. The NUL test is needed because
    // strchr also finds the terminator of allowed.
    return std::all_of(word.begin(), word.end(), [&](unsigned char c) {
        return std::isalnum(c) || (c != '\0' && std::strchr(allowed, c) != nullptr);
    });
}

bool IsUserName(const std::string& word)
{
    return !word.empty() && word.size() <= 64 && word[0] != '-' && AllOf(word, "._-");
}

bool IsPort(const std::string& word)
{
    // Five digits at most keep stoi within int; the range test below then refuses 0 and 65536 to
    // 99999.
    if (word.empty() || word.size() > 5 ||
        !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const int port = std::stoi(word);
    return port >= 1 && port <= 65535;
}

// NAME or NAME@HOST.
bool IsSectionName(const std::string& name)
{
    // Splits at the first '@'. A second one lands in the host part, where IsHostName refuses it.
    const size_t at = name.find('@');
    if (at == std::string::npos)
        return IsInstanceName(name);
    return IsInstanceName(name.substr(0, at)) && IsHostName(name.substr(at + 1));
}

// Good for one Read, which moves the finished registry out. Problems carry path and line number,
// so the path is set before any line is read.
class Reader {
public:
    Reader(const std::string& path, const std::string& userHome) : m_userHome(userHome) { m_registry.path = path; }

    Registry Read(const std::string& text)
    {
        std::istringstream lines(text);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            // getline leaves the '\r' of a CRLF line ending, and Trim removes spaces and tabs
            // only.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ReadLine(Trim(line), number);
        }
        // No header follows the last section, so it is filed here.
        Finish();
        return std::move(m_registry);
    }

private:
    std::string At(int line) const { return m_registry.path + ":" + std::to_string(line) + ": "; }

    void FileProblem(int line, const std::string& text)
    {
        // The first fault is kept, since later ones often follow from it: after a broken header,
        // each KEY = VALUE line stands outside a section.
        if (m_registry.problem.empty())
            m_registry.problem = At(line) + text;
    }

    void EntryProblem(int line, const std::string& text)
    {
        if (m_current && m_current->problem.empty())
            m_current->problem = At(line) + text;
    }

    void ReadLine(const std::string& line, int number)
    {
        if (line.empty() || line[0] == '#' || line[0] == ';')
            return;
        // Handled before the search for '=', so a header is never taken for a key.
        if (line[0] == '[')
            return BeginSection(Trim(WithoutComment(line)), number);
        const size_t equals = line.find('=');
        if (!m_current)
            return FileProblem(number, "'" + line + "' stands before any [NAME] section.");
        if (equals == std::string::npos)
            return EntryProblem(number, "'" + line + "' is not KEY = VALUE.");
        // Splits at the first '=', so a value may hold more of them. The comment goes before the
        // trimming: "host = # later" leaves a blank, which becomes an empty value and is reported
        // as such.
        SetKey(Trim(line.substr(0, equals)), Trim(WithoutComment(line.substr(equals + 1))), number);
    }

    void BeginSection(const std::string& header, int number)
    {
        // Files the previous section first, so that Find below also sees it when the same name
        // follows directly.
        Finish();
        m_current.reset();
        // The shortest header is "[A]", three characters; "[]" is refused by its length. On this
        // return and the next no section is open, so the lines that follow are not added to an
        // earlier entry.
        if (header.size() < 3 || header.back() != ']' || !IsSectionName(header.substr(1, header.size() - 2)))
            return FileProblem(number, "'" + header +
                                           "' is not a section header: write [NAME] or [NAME@HOST], the name of "
                                           "letters, digits, '_', '.' and '-'.");
        const std::string name = header.substr(1, header.size() - 2);
        if (const RegistryEntry* earlier = m_registry.Find(name))
            return FileProblem(number,
                               "[" + name + "] is there twice (first on line " + std::to_string(earlier->line) + ").");
        m_current = RegistryEntry{};
        m_current->name = name;
        m_current->line = number;
        m_keys.clear();
    }

    void SetKey(const std::string& key, const std::string& value, int number)
    {
        if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end())
            return EntryProblem(number, key + " is given twice in [" + m_current->name + "].");
        // Recorded before the value is checked, so Finish knows that a key was given even when its
        // value was refused.
        m_keys.push_back(key);
        if (value.empty())
            return EntryProblem(number, key + " = needs a value.");
        RemoteInstance& remote = m_current->remote;
        if (key == "folder") {
            // With /home/u as the user's home, "~/db" becomes "/home/u/db" and "~" becomes
            // "/home/u". "~other/db" is refused, because other users' homes are not looked up.
            if (value == "~" || value.rfind("~/", 0) == 0)
                m_current->folder = m_userHome + value.substr(1);
            else if (value[0] == '/')
                m_current->folder = value;
            else
                EntryProblem(number,
                             "folder = needs an absolute path, or one that starts with ~/, not '" + value + "'.");
        } else if (key == "host") {
            if (!IsHostName(value))
                return EntryProblem(number, "host = takes an ssh destination or an alias of ~/.ssh/config (letters, "
                                            "digits, '.', '_', '-', ':'), not '" +
                                                value + "'.");
            remote.host = value;
        } else if (key == "user") {
            if (!IsUserName(value))
                return EntryProblem(number, "user = takes a user name, not '" + value + "'.");
            remote.user = value;
        } else if (key == "port") {
            if (!IsPort(value))
                return EntryProblem(number, "port = takes a port number from 1 to 65535, not '" + value + "'.");
            remote.port = value;
        } else if (key == "instance") {
            if (!IsInstanceName(value))
                return EntryProblem(number, "instance = takes the instance's name on its host (letters, digits, '_', "
                                            "'.', '-'), not '" +
                                                value + "'.");
            remote.instance = value;
        } else if (key == "share") {
            if (value != "yes" && value != "no")
                return EntryProblem(number, "share = takes yes or no, not '" + value + "'.");
            remote.share = value == "yes";
        } else {
            EntryProblem(number, "unknown key '" + key + "'; " + kKeys +
                                     ". Keys, jump hosts and timeouts belong in ~/.ssh/config.");
        }
    }

    // A section is whole once the next begins or the file ends.
    void Finish()
    {
        if (!m_current)
            return;
        // Asks which keys were written, not which values were accepted: a refused host = still
        // marks the section as remote.
        const bool local = std::find(m_keys.begin(), m_keys.end(), "folder") != m_keys.end();
        const bool remote = std::find(m_keys.begin(), m_keys.end(), "host") != m_keys.end();
        if (local && remote)
            EntryProblem(m_current->line, "[" + m_current->name +
                                              "] has both folder = and host =; an instance is "
                                              "either local or on another host.");
        else if (!local && !remote)
            EntryProblem(m_current->line, "[" + m_current->name +
                                              "] needs folder = (a local instance) or host = (one "
                                              "on another host).");
        else if (local && m_keys.size() > 1)
            EntryProblem(m_current->line, "[" + m_current->name +
                                              "] is local (folder =); user, port, instance and "
                                              "share are for an instance on another host.");
        if (remote && m_current->remote.instance.empty()) {
            // [PROD@db1] is PROD on db1 unless instance = says otherwise.
            m_current->remote.instance = m_current->name.substr(0, m_current->name.find('@'));
        }
        m_current->remote.label = m_current->name;
        // Filed even with a problem, so that Find can return the entry with its reason and a
        // second section of that name is noticed.
        m_registry.entries.push_back(std::move(*m_current));
        m_current.reset();
    }

    std::string m_userHome;
    Registry m_registry;
    // Empty before the first section and after a refused header; SetKey relies on ReadLine having
    // checked it.
    std::optional<RegistryEntry> m_current;
    // The keys of the open section, each once, with those whose value was refused.
    std::vector<std::string> m_keys;
};

std::string UserHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Holds the strings that entry points to, so pw_dir must be copied into the returned string
    // before this goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and found is then null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_dir;
    return ".";
}

} // namespace

const RegistryEntry* Registry::Find(const std::string& name) const
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    // Points into entries, so the result is valid only until entries changes or the registry goes.
    return found == entries.end() ? nullptr : &*found;
}

bool IsInstanceName(const std::string& word)
{
    // The letter or digit in front rules out "." and "..", which matters because the gate appends
    // the name to its instances folder, and a leading '-', which could be read as an option.
    return !word.empty() && word.size() <= 64 && std::isalnum(static_cast<unsigned char>(word[0])) &&
           AllOf(word, "_.-");
}

bool IsHostName(const std::string& word)
{
    // Brackets and ':' admit IPv6 addresses. '@' is left out, so a user cannot be written into the
    // host.
    return !word.empty() && word.size() <= 255 && word[0] != '-' && AllOf(word, "._-:[]");
}

Registry ParseRegistry(const std::string& text, const std::string& path, const std::string& userHome)
{
    return Reader(path, userHome).Read(text);
}

std::string RegistryPath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = xdg && xdg[0] == '/' ? std::string(xdg) : UserHomeFolder() + "/.config";
    return config + "/sorv/instances.conf";
}

Registry LoadRegistry()
{
    const std::string path = RegistryPath();
    const std::optional<std::string> text = AfxReadWholeFile(path);
    if (text) {
        Registry registry = ParseRegistry(*text, path, UserHomeFolder());
        registry.exists = true;
        return registry;
    }
    Registry registry;
    registry.path = path;
    // A missing file is an ordinary empty registry. Any other error becomes a problem of the file,
    // which makes ChooseInstance refuse names without a '/'.
    if (errno != ENOENT) {
        registry.exists = true;
        registry.problem = path + " cannot be read: " + std::strerror(errno) + ".";
    }
    return registry;
}

InstanceChoice ChooseInstance(const std::string& value, const Registry& registry)
{
    InstanceChoice choice;
    // Comes before the registry's problem is looked at, so a folder can still be named while the
    // file is broken.
    if (value.find('/') != std::string::npos) {
        choice.folder = value;
        return choice;
    }
    if (!registry.problem.empty()) {
        choice.problem = registry.problem + " Correct the file, or name a folder with a '/' in it (./" + value + ").";
        return choice;
    }
    // Comes before the split at '@', so a section [PROD@db1] supplies its user, port and share
    // instead of the defaults used below.
    if (const RegistryEntry* entry = registry.Find(value)) {
        if (!entry->problem.empty()) {
            choice.problem = entry->problem;
        } else if (entry->Remote()) {
            choice.remote = true;
            choice.target = entry->remote;
        } else {
            choice.folder = entry->folder;
        }
        return choice;
    }
    if (const size_t at = value.find('@'); at != std::string::npos) {
        const std::string name = value.substr(0, at);
        const std::string host = value.substr(at + 1);
        if (!IsInstanceName(name) || !IsHostName(host)) {
            choice.problem = "--instance " + value +
                             " is neither in the registry nor NAME@HOST (the name of letters, digits, '_', '.' and "
                             "'-'; the host an ssh destination). A folder is named with a '/' in it (./" +
                             value + ").";
            return choice;
        }
        choice.remote = true;
        // "PROD@db1" gives host db1 and instance PROD, with the whole value as label. share is not
        // named and keeps its default, true.
        choice.target = RemoteInstance{.label = value, .host = host, .user = "", .port = "", .instance = name};
        return choice;
    }
    // A plain word that no section has is taken as a relative folder; whether it exists is not
    // checked here.
    choice.folder = value;
    return choice;
}
