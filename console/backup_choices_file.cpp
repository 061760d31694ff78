/*
 * Turns the backup wizard's choices into lines of key=value text and back, one file per instance.
 * Save runs Format and puts the text in place at PathFor's path; Load reads that same path and
 * hands the text to Parse, then drops the tablespaces the instance no longer has. Format and Parse
 * must agree on keys, escaping and folder resolution, or saved files are refused on the next run.
 * Trouble with the file ends in a trace, and Load then returns nothing.
 */
#include "console/backup_choices_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "lumsql/luminstance.h"
#include "toolkit/failure_text.h"
#include "toolkit/file.h"
#include "toolkit/replacementfile.h"
#include "tov/tovutility.h"

namespace {

// The first line: a later layout gets another number, and an older console
// passes its files over rather than misreading them.
const char kHeader[] = "SORV backup choices 1";

using Destination = SorvBackupChoices::Destination;
// Read in both directions: Parse finds the kind by its word, Format scans for the word by its
// kind. A changed word makes files already saved unreadable.
const std::map<std::string, Destination> kDestinations = {
    {"tape", Destination::Tape}, {"directory", Destination::Directory}, {"command", Destination::Command}};

// The folder as the file system resolves it, so that two spellings of one
// instance share one file.
std::string ResolvedFolder(const std::string& folder)
{
    std::error_code error;
    // Symbolic links are followed for the part of the path that exists and the rest is only
    // normalised, so a folder that is missing still gets a name. If resolving fails, the absolute
    // path stands in.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    return error ? std::filesystem::absolute(folder, error).string() : resolved.string();
}

// 64-bit FNV-1a, spelt out because the result is part of a file name: it must come out the same in
// every run and build, which std::hash does not promise. The multiplication wraps modulo 2^64 by
// design.
std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char ch : text) {
        hash ^= ch;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A value on one line: a backslash and every control character as \xHH
// (a typed path or command may hold any byte but NUL).
std::string Escaped(const std::string& value)
{
    std::string out;
    for (const unsigned char ch : value) {
        // The backslash itself is escaped so that Unescaped can tell an escape from typed text:
        // a\b becomes a\x5Cb. Bytes from 0x80 up pass unchanged, which leaves UTF-8 names
        // readable.
        if (ch < 0x20 || ch == 0x7f || ch == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", ch);
            out += code;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// The inverse of Escaped; one malformed escape refuses the whole value.
std::optional<std::string> Unescaped(const std::string& value)
{
    std::string out;
    for (size_t at = 0; at < value.size(); ++at) {
        if (value[at] != '\\') {
            out += value[at];
            continue;
        }
        // An escape needs three more characters after the backslash: at 0, a value of size 4
        // passes (3 < 4) and one of size 3 is refused. The digits are checked here, so std::stoi
        // below cannot throw.
        if (at + 3 >= value.size() || value[at + 1] != 'x' ||
            !std::isxdigit(static_cast<unsigned char>(value[at + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(value[at + 3])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(value.substr(at + 2, 2), nullptr, 16));
        // Skips x and the two digits; the loop's own step passes the backslash.
        at += 3;
    }
    return out;
}

// The instance's name as a file name may hold it.
std::string FileNamePart(const std::string& name)
{
    std::string safe;
    for (const unsigned char ch : name)
        safe += std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' ? static_cast<char>(ch) : '_';
    // With slashes already turned into underscores, the prefix also keeps the name from being
    // empty, hidden or a dot entry: ".." gives "instance..". Different names may end up alike; the
    // folder's hash in PathFor tells their files apart.
    return safe.empty() || safe[0] == '.' ? "instance" + safe : safe;
}

} // namespace

std::string BackupChoicesFile::PathFor(const LumInstance& instance)
{
    // Sixteen hexadecimal digits and the closing NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(ResolvedFolder(instance.Folder()))));
    return TovUtility::GetStateFolder().str() + "/backup/" + FileNamePart(instance.Name()) + "-" + hash;
}

std::string BackupChoicesFile::Format(const std::string& folder, const SorvBackupChoices& choices)
{
    std::string destination;
    for (const auto& [name, kind] : kDestinations) {
        if (kind == choices.destination)
            destination = name;
    }
    std::ostringstream text;
    // The four keys Parse requires are written whatever the choices hold. Free text goes through
    // Escaped, so a newline in a command cannot start a line of its own.
    text << kHeader << '\n'
         << "instance=" << Escaped(ResolvedFolder(folder)) << '\n'
         << "database=" << (choices.databaseUp ? "up" : "down") << '\n'
         << "tablespaces=" << (choices.tablespacesOnline ? "online" : "offline") << '\n';
    for (const std::string& name : choices.tablespaces)
        text << "tablespace=" << Escaped(name) << '\n';
    text << "destination=" << (destination.empty() ? "directory" : destination) << '\n'
         << "tape=" << Escaped(choices.tapeDevice) << '\n'
         << "directory=" << Escaped(choices.directory) << '\n'
         << "command=" << Escaped(choices.command) << '\n'
         << "script=" << Escaped(choices.scriptFile) << '\n';
    return text.str();
}

std::optional<SorvBackupChoices> BackupChoicesFile::Parse(const std::string& text, const std::string& folder,
                                                          std::string& problem)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) {
        problem = "line 1 is not \"" + std::string(kHeader) + "\"";
        return std::nullopt;
    }
    SorvBackupChoices choices;
    std::set<std::string> seen;
    int number = 1;
    // Reads number when called, so the problem names the line being parsed.
    auto fail = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Only the first equals sign separates, so a value may contain more: command=a=b gives the
        // value a=b.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail("no key=value");
        const std::string key = line.substr(0, equals);
        const std::optional<std::string> value = Unescaped(line.substr(equals + 1));
        if (!value)
            return fail("a backslash that is not \\xHH");
        // Only tablespace may repeat, one line for each name, in the order chosen.
        if (key != "tablespace" && !seen.insert(key).second)
            return fail(key + " is given twice");
        if (key == "instance") {
            // The path holds just a hash of the folder, so two folders could share a file; the
            // full path stored inside settles whose choices these are.
            if (*value != ResolvedFolder(folder))
                return fail("the choices are those of the instance in " + *value);
        } else if (key == "database") {
            if (*value != "up" && *value != "down")
                return fail("database is up or down, not " + *value);
            choices.databaseUp = *value == "up";
        } else if (key == "tablespaces") {
            if (*value != "online" && *value != "offline")
                return fail("tablespaces is online or offline, not " + *value);
            choices.tablespacesOnline = *value == "online";
        } else if (key == "tablespace") {
            choices.tablespaces.push_back(*value);
        } else if (key == "destination") {
            const auto kind = kDestinations.find(*value);
            if (kind == kDestinations.end())
                return fail("destination is tape, directory or command, not " + *value);
            choices.destination = kind->second;
        } else if (key == "tape") {
            choices.tapeDevice = *value;
        } else if (key == "directory") {
            choices.directory = *value;
        } else if (key == "command") {
            choices.command = *value;
        } else if (key == "script") {
            choices.scriptFile = *value;
        } else {
            return fail("no choice is called " + key);
        }
    }
    // The remaining keys may be absent and leave their defaults. A file cut off before its
    // destination line is refused here.
    for (const char* required : {"instance", "database", "tablespaces", "destination"}) {
        if (!seen.contains(required)) {
            problem = "the file has no " + std::string(required) + " line";
            return std::nullopt;
        }
    }
    return choices;
}

std::optional<SorvBackupChoices> BackupChoicesFile::Load(LumInstance& instance)
{
    const std::string path = PathFor(instance);
    const std::optional<std::string> text = AfxReadWholeFile(path);
    if (!text) {
        // errno must be read before another call can change it. A missing file is the ordinary
        // first run and gets no trace.
        if (errno != ENOENT)
            ZunTrace("The remembered backup choices in %s cannot be read (%s); the wizard starts afresh.\n",
                     path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::string problem;
    std::optional<SorvBackupChoices> choices = Parse(*text, instance.Folder(), problem);
    if (!choices) {
        ZunTrace("The remembered backup choices in %s are passed over (%s); the wizard starts afresh.\n", path.c_str(),
                 problem.c_str());
        return std::nullopt;
    }
    // A tablespace dropped since is not offered again.
    try {
        std::set<std::string> names;
        for (const LumInstance::Tablespace& tablespace : instance.Tablespaces())
            names.insert(tablespace.name);
        std::erase_if(choices->tablespaces, [&](const std::string& name) { return !names.contains(name); });
    } catch (...) {
        ZunTrace("The remembered backup tablespaces are passed over: the instance's cannot be read (%s).\n",
                 CurrentFailureText().c_str());
        // Names that cannot be checked are dropped, while the mode, destination and script are
        // still returned.
        choices->tablespaces.clear();
    }
    return choices;
}

void BackupChoicesFile::Save(const LumInstance& instance, const SorvBackupChoices& choices)
{
    const std::string path = PathFor(instance);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The result doubles as an error number: zero means the folder is there.
    if (const int failure = TovUtility::MakePrivateFolders(folder)) {
        ZunTrace("The backup choices cannot be kept: the folder %s cannot be made (%s). They hold for this run "
                 "only.\n",
                 folder.c_str(), std::strerror(failure));
        return;
    }
    const std::string text = Format(instance.Folder(), choices);
    // A new version not put in place goes with the file object.
    CReplacementFile file{CString(path)};
    // Open reports a refusal through this object, whereas Write and Commit throw; both ways end in
    // problem, so one trace below serves them all and no failure of these steps reaches the
    // caller.
    CFileException refused;
    std::string problem;
    if (!file.Open(&refused)) {
        problem = refused.GetErrorMessage().str();
    } else {
        try {
            file.Write(text.data(), text.size());
            file.Commit();
        } catch (...) {
            problem = CurrentFailureText();
        }
    }
    if (!problem.empty())
        ZunTrace("The backup choices cannot be kept in %s (%s). They hold for this run only.\n", path.c_str(),
                 problem.c_str());
}
