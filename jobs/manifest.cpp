/*
 * Turns a manifest into text and back, and does the same for the SHA256SUMS list. RenderManifest
 * writes the header lines, then the files, and last a digest over the text so far. ReadManifest
 * walks the lines in one pass, throws at a line whose form is wrong, and collects contradictions
 * in the caller's list; the checks that need the whole text, CheckWhole and the digest, run after
 * the loop. ParseManifest is the strict form that turns the first contradiction into an error.
 */
#include "jobs/manifest.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "bdf/backupdefinition.h"
#include "jobs/backup_log.h"
#include "jobs/joberror.h"
#include "jobs/sha256.h"

namespace {

constexpr const char* kFirstLinePrefix = "SORV backup manifest ";

// Keeps a field free of raw tabs and line breaks, so the reader can cut lines and fields before it
// unescapes them. The backslash is doubled too, or a name holding a real backslash followed by t
// would come back with a tab.
std::string Escape(const std::string& field)
{
    std::string text;
    for (const char ch : field) {
        if (ch == '\t')
            text += "\\t";
        else if (ch == '\n')
            text += "\\n";
        else if (ch == '\\')
            text += "\\\\";
        else
            text += ch;
    }
    return text;
}

std::string Unescape(const std::string& field, int line)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash that ends the field gives a NUL here, which matches none of the three cases
        // and is refused.
        const char next = i + 1 < field.size() ? field[++i] : '\0';
        if (next == 't')
            text += '\t';
        else if (next == 'n')
            text += '\n';
        else if (next == '\\')
            text += '\\';
        else
            throw JobError("The manifest cannot be read at line " + std::to_string(line) +
                           ": a backslash stands before a character other than t, n or a backslash.");
    }
    return text;
}

// Empty fields are kept, the last one too: two tabs in a row give an empty field between them. The
// result has at least one field, so callers may read fields[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// from_chars stops at the first character that does not fit, so the end is compared as well: "12x"
// is refused, not read as 12. A value too large for Number is an error too.
template <typename Number> bool ReadNumber(const std::string& text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Upper-case digits are refused, because digests are compared as plain text.
bool IsHexDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool IsMode(const std::string& mode)
{
    return mode == "UP/ONLINE" || mode == "UP/OFFLINE" || mode == "DOWN/ONLINE" || mode == "DOWN/OFFLINE";
}

// What a manifest must hold beyond its lines' own form; version 1 had none of it.
void CheckWhole(const Manifest& manifest, bool hasMode, bool hasCount, std::uint64_t count,
                std::vector<std::string>& disagreements)
{
    const auto say = [&](const std::string& what) { disagreements.push_back("The manifest " + what + "."); };
    if (!hasMode)
        say("has no mode line");
    if (manifest.tablespaces.empty())
        say("names no tablespace");
    if (!hasCount)
        say("has no count of its files");
    else if (count != manifest.entries.size())
        say("lists " + std::to_string(manifest.entries.size()) + " files, but its count line says " +
            std::to_string(count));
    // Filled before the files are looked at, so a file may only belong to a tablespace that has
    // its own line.
    std::set<std::string> tablespaces;
    for (const std::string& tablespace : manifest.tablespaces) {
        if (!tablespaces.insert(tablespace).second)
            say("names the tablespace " + tablespace + " twice");
    }
    for (const ManifestEntry& entry : manifest.entries) {
        if (!tablespaces.count(entry.tablespace))
            say("lists '" + entry.source + "' of the tablespace " + entry.tablespace + ", which it does not name");
    }
}

} // namespace

std::string ManifestMode(const BackupDefinition& definition)
{
    return std::string(definition.databaseUp ? "UP" : "DOWN") + "/" +
           (definition.tablespacesOnline ? "ONLINE" : "OFFLINE");
}

// An underscore keeps the folder apart from the run's own names: MANIFEST.x becomes _MANIFEST.x,
// while MANIFESTS stays as it is. ReadManifest checks stored names against this same mapping, so
// changing it would make manifests already written report files outside their folder.
std::string TablespaceFolder(const std::string& tablespace)
{
    const std::string folder = SafeComponent(tablespace);
    if (folder == "MANIFEST" || folder == "SHA256SUMS" || folder.starts_with("MANIFEST."))
        return "_" + folder;
    return folder;
}

std::string RenderManifest(const Manifest& manifest)
{
    std::string text = kFirstLinePrefix + std::to_string(kManifestVersion) + "\n";
    text += "instance\t" + Escape(manifest.instance) + "\n";
    text += "procedure\t" + Escape(manifest.procedure) + "\n";
    text += "mode\t" + Escape(manifest.mode) + "\n";
    for (const std::string& tablespace : manifest.tablespaces)
        text += "tablespace\t" + Escape(tablespace) + "\n";
    text += "files\t" + std::to_string(manifest.entries.size()) + "\n";
    // A heading for people: the reader skips lines that start with #, yet the digest covers this
    // one too.
    text += "# tablespace\tsource\tstored\tsize\tsha256\ttime\texit\n";
    for (const ManifestEntry& entry : manifest.entries) {
        // The hash and the time go in unescaped, so neither may hold a tab or a line break.
        text += "file\t" + Escape(entry.tablespace) + "\t" + Escape(entry.source) + "\t" + Escape(entry.stored) + "\t" +
                std::to_string(entry.size) + "\t" + entry.sha256 + "\t" + entry.time + "\t" +
                std::to_string(entry.exitStatus) + "\n";
    }
    // Must stay the last line added. The hash is taken before the append, so it covers everything
    // up to and including the line break before "digest".
    text += "digest\t" + Sha256OfBytes(text) + "\n";
    return text;
}

Manifest ReadManifest(const std::string& text, std::vector<std::string>& disagreements)
{
    Manifest manifest;
    int number = 0;
    // Takes the line number by reference, so it names the line being read at the time. It throws,
    // so no code after a call to it runs.
    const auto refuse = [&](const std::string& why) {
        throw JobError("The manifest cannot be read at line " + std::to_string(number) + ": " + why +
                       ". It was not written by this console, or it was changed.");
    };
    bool hasMode = false;
    bool hasCount = false;
    std::uint64_t count = 0;
    std::string digest;
    size_t digestAt = std::string::npos; // where the digest line starts: it covers every byte before
    std::set<std::string> storedNames;
    for (size_t start = 0; start < text.size();) {
        // A last line without a line break ends at the end of the text; start then passes the size
        // and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const size_t lineStart = start;
        start = end + 1;
        ++number;
        // The version has to be known first, since it decides which kinds of line are accepted
        // below.
        if (number == 1) {
            if (line == kFirstLinePrefix + std::string("1"))
                manifest.version = 1;
            else if (line != kFirstLinePrefix + std::to_string(kManifestVersion))
                refuse("it does not start with \"" + std::string(kFirstLinePrefix) + "1\" or \"" + kFirstLinePrefix +
                       std::to_string(kManifestVersion) + "\"");
            continue;
        }
        // Stands before the skipping of blank and # lines, so even those count as text after the
        // digest. The line break that ends the digest line does not, as the loop is over by then.
        if (digestAt != std::string::npos) {
            disagreements.push_back("The manifest goes on after its digest line (line " + std::to_string(number) +
                                    "), and that text is not covered by the digest.");
            break;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        // In a version 1 manifest these kinds fall through to the refusal at the end.
        const bool current = manifest.version >= 2; // the lines version 1 did not have
        if (fields[0] == "instance" && fields.size() == 2) {
            manifest.instance = Unescape(fields[1], number);
        } else if (fields[0] == "procedure" && fields.size() == 2) {
            manifest.procedure = Unescape(fields[1], number);
        } else if (current && fields[0] == "mode" && fields.size() == 2) {
            if (hasMode)
                refuse("it has a second mode line");
            manifest.mode = Unescape(fields[1], number);
            hasMode = true;
            if (!IsMode(manifest.mode))
                refuse("the mode is not UP or DOWN, a slash, and ONLINE or OFFLINE");
        } else if (current && fields[0] == "tablespace" && fields.size() == 2) {
            manifest.tablespaces.push_back(Unescape(fields[1], number));
        } else if (current && fields[0] == "files" && fields.size() == 2) {
            if (hasCount)
                refuse("it has a second count of files");
            hasCount = true;
            if (!ReadNumber(fields[1], count))
                refuse("the count of files is not a number");
        } else if (current && fields[0] == "digest" && fields.size() == 2) {
            digest = fields[1];
            // The start of this line, not its end: the digest cannot cover itself.
            digestAt = lineStart;
            if (!IsHexDigest(digest))
                refuse("the digest is not 64 hexadecimal digits");
        } else if (fields[0] == "file" && fields.size() == 8) {
            // Added before its fields are checked; a refusal throws the whole manifest away, so a
            // half-filled entry never reaches the caller.
            ManifestEntry& entry = manifest.entries.emplace_back();
            entry.tablespace = Unescape(fields[1], number);
            entry.source = Unescape(fields[2], number);
            entry.stored = Unescape(fields[3], number);
            entry.sha256 = fields[5];
            entry.time = fields[6];
            if (!ReadNumber(fields[4], entry.size) || !ReadNumber(fields[7], entry.exitStatus))
                refuse("the size or exit status is not a number");
            if (!IsHexDigest(entry.sha256))
                refuse("the SHA-256 is not 64 hexadecimal digits");
            // Entries without a stored name are left out, so several of them are no duplicates.
            if (!entry.stored.empty() && !storedNames.insert(entry.stored).second)
                disagreements.push_back("The manifest lists '" + entry.stored + "' twice.");
            // The slash matters: without it, USERS2/a would pass as lying in the folder USERS.
            const std::string folder = TablespaceFolder(entry.tablespace) + "/";
            if (!entry.stored.empty() && !entry.stored.starts_with(folder))
                disagreements.push_back("The manifest stores '" + entry.source + "' of the tablespace " +
                                        entry.tablespace + " as '" + entry.stored + "', outside its folder '" + folder +
                                        "'.");
        } else {
            refuse(current ? "the line is none of instance, procedure, mode, tablespace, files, file or digest"
                           : "the line is neither an instance, a procedure nor a file line");
        }
    }
    if (number == 0)
        refuse("it is empty");
    // The checks made line by line, for repeated names and folders, have run for version 1 as
    // well; just those for the whole are skipped.
    if (manifest.version < 2)
        return manifest;
    CheckWhole(manifest, hasMode, hasCount, count, disagreements);
    if (digestAt == std::string::npos) {
        disagreements.push_back("The manifest has no digest line, so a change to it could not be told: it was cut "
                                "short or edited.");
    } else {
        // Hashes the text as read, not a fresh rendering, so a changed heading or an added blank
        // line shows too.
        const std::string actual = Sha256OfBytes(std::string_view(text).substr(0, digestAt));
        if (actual != digest)
            disagreements.push_back("The manifest was changed after it was written: its digest line says " + digest +
                                    ", but the lines before it hash to " + actual + ".");
    }
    return manifest;
}

Manifest ParseManifest(const std::string& text)
{
    std::vector<std::string> disagreements;
    Manifest manifest = ReadManifest(text, disagreements);
    // The order is that of finding: line by line first, then CheckWhole, then the digest. An
    // edited manifest whose count no longer fits is thus reported for its count.
    if (!disagreements.empty())
        throw JobError(disagreements.front());
    return manifest;
}

std::string RenderSha256Sums(const std::vector<ManifestEntry>& entries)
{
    std::string text;
    for (const ManifestEntry& entry : entries) {
        // sha256sum marks a name holding a backslash or line break with a leading backslash.
        const bool escaped = entry.stored.find_first_of("\\\n") != std::string::npos;
        std::string name;
        // A line break becomes a backslash and n, so each entry stays on one line.
        for (const char ch : entry.stored)
            name += ch == '\\' ? std::string("\\\\") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
        text += (escaped ? "\\" : "") + entry.sha256 + "  " + name + "\n";
    }
    return text;
}

// Every line gives an element, blank or malformed ones too, so element i is line i + 1 of the
// text. Callers must look at readable first: a line that fails in its name keeps its hash and part
// of the name.
std::vector<Sha256SumsLine> ReadSha256Sums(const std::string& text)
{
    std::vector<Sha256SumsLine> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        Sha256SumsLine& read = lines.emplace_back();
        const bool escaped = line.starts_with('\\');
        if (escaped)
            line.erase(0, 1);
        // 67 is 64 digits, two separator characters and at least one character of name.
        if (line.size() < 67 || !IsHexDigest(line.substr(0, 64)) || line[64] != ' ' ||
            (line[65] != ' ' && line[65] != '*'))
            continue;
        read.sha256 = line.substr(0, 64);
        read.readable = true;
        for (size_t i = 66; i < line.size() && read.readable; ++i) {
            // Without the leading mark a backslash is an ordinary character of the name.
            if (!escaped || line[i] != '\\') {
                read.name += line[i];
                continue;
            }
            const char next = i + 1 < line.size() ? line[++i] : '\0';
            // Any other escape, or a backslash at the end of the line, makes the line unreadable
            // and ends the loop.
            read.readable = next == '\\' || next == 'n';
            read.name += next == 'n' ? '\n' : next;
        }
    }
    return lines;
}
