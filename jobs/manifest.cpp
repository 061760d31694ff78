/*
 * Writes a backup's manifest as tab-separated lines, reads it back, and lists the same entries in
 * the form sha256sum checks. RenderManifest and ParseManifest must change together, because the
 * reader takes fields by position and exact count. Escaping keeps tabs and line breaks inside
 * names from being taken for separators. The first unreadable line raises JobError, so a caller
 * gets a whole manifest or none.
 */
#include "jobs/manifest.h"

#include <charconv>
#include <sstream>

#include "jobs/joberror.h"

namespace {

// The reader compares the whole line, so changing this text makes manifests already written
// unreadable.
constexpr const char* kFirstLine = "SORV backup manifest 1";

// The backslash is escaped too; otherwise a name with a backslash followed by t would come back
// holding a tab.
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
        // Taking the second character here makes two backslashes and a t come back as one
        // backslash and a t. A backslash that ends the field gives '\0' and is refused below.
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

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept, so two tabs in a row still count as three fields, and an empty line
    // would give one.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

template <typename Number> bool ReadNumber(const std::string& text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used: "12x" stops after 12 and is refused, as is a number too large
    // for its type.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

std::string RenderManifest(const Manifest& manifest)
{
    std::string text = std::string(kFirstLine) + "\n";
    text += "instance\t" + Escape(manifest.instance) + "\n";
    text += "procedure\t" + Escape(manifest.procedure) + "\n";
    text += "# tablespace\tsource\tstored\tsize\tsha256\ttime\texit\n";
    for (const ManifestEntry& entry : manifest.entries) {
        // These are the eight fields the reader expects, "file" included; digest, time and exit
        // status go in unescaped and are read back the same way.
        text += "file\t" + Escape(entry.tablespace) + "\t" + Escape(entry.source) + "\t" + Escape(entry.stored) + "\t" +
                std::to_string(entry.size) + "\t" + entry.sha256 + "\t" + entry.time + "\t" +
                std::to_string(entry.exitStatus) + "\n";
    }
    return text;
}

Manifest ParseManifest(const std::string& text)
{
    Manifest manifest;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    const auto refuse = [&](const std::string& why) {
        throw JobError("The manifest cannot be read at line " + std::to_string(number) + ": " + why +
                       ". It was not written by this console, or it was changed.");
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != kFirstLine)
                refuse("it does not start with \"" + std::string(kFirstLine) + "\"");
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // Splitting comes before Unescape, so a tab restored inside a name cannot divide a field.
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields[0] == "instance" && fields.size() == 2) {
            manifest.instance = Unescape(fields[1], number);
        } else if (fields[0] == "procedure" && fields.size() == 2) {
            manifest.procedure = Unescape(fields[1], number);
        } else if (fields[0] == "file" && fields.size() == 8) {
            // The entry is added before its checks, which is harmless because refuse throws and
            // the manifest is dropped.
            ManifestEntry& entry = manifest.entries.emplace_back();
            entry.tablespace = Unescape(fields[1], number);
            entry.source = Unescape(fields[2], number);
            entry.stored = Unescape(fields[3], number);
            entry.sha256 = fields[5];
            entry.time = fields[6];
            if (!ReadNumber(fields[4], entry.size) || !ReadNumber(fields[7], entry.exitStatus))
                refuse("the size or exit status is not a number");
            // Capital hexadecimal digits are refused as well.
            if (entry.sha256.size() != 64 || entry.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
                refuse("the SHA-256 is not 64 hexadecimal digits");
        } else {
            refuse("the line is neither an instance, a procedure nor a file line");
        }
    }
    if (number == 0)
        refuse("it is empty");
    return manifest;
}

std::string RenderSha256Sums(const std::vector<ManifestEntry>& entries)
{
    std::string text;
    for (const ManifestEntry& entry : entries) {
        // sha256sum marks a name holding a backslash or line break with a leading backslash.
        const bool escaped = entry.stored.find_first_of("\\\n") != std::string::npos;
        std::string name;
        for (const char ch : entry.stored)
            name += ch == '\\' ? std::string("\\\\") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
        // A stored name a\b gives a line that starts with a backslash and ends in a\\b. Names are
        // relative to the run folder, so the list is checked from there.
        text += (escaped ? "\\" : "") + entry.sha256 + "  " + name + "\n";
    }
    return text;
}
