/*
 * Answers a message number and facility with a text or with a reason why there is none. Find keeps
 * parsed files in a process-wide map behind one mutex: the first request for a home and facility
 * reads the whole file through ReadMessageFile, ParseLine and Unescape, and later ones are
 * answered from memory. A file that could not be read is kept as well, with its reason, so a file
 * added afterwards is not seen until Reset empties the map.
 */
#include "dru/messagefiles.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <utility>

#include "toolkit/file.h"
#include "tov/tovutility.h"

namespace {

// One message file as read: its path, whether it could be read, and its texts.
struct MessageFile {
    std::string path;
    std::string unreadable; // why the file gave no texts, empty when it did
    std::map<unsigned, std::string> texts;
};

// Keyed by home and facility, so that a changed ZUNDER_HOME reads the
// files below the new home.
using CacheKey = std::pair<std::string, std::string>;

std::mutex& CacheMutex()
{
    // Built at the first call, so a lookup made while other static objects are still being
    // constructed finds a working mutex.
    static std::mutex mutex;
    return mutex;
}

// Use the map only with CacheMutex held.
std::map<CacheKey, MessageFile>& Cache()
{
    static std::map<CacheKey, MessageFile> cache;
    return cache;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// One pass from left to right, so an escaped backslash followed by n gives a backslash and the
// letter n, not a line break.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has no partner to look at and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[i + 1]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        default: // not an escape: the backslash stays as written
            out += '\\';
            // Goes on with the loop without the extra step below, so the character after the
            // backslash is read in its own right.
            continue;
        }
        ++i;
    }
    return out;
}

// Reads "<number> <text>" from line; false when the line has no number.
bool ParseLine(std::string_view line, unsigned& number, std::string& text)
{
    size_t pos = 0;
    unsigned long long value = 0;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
        value = value * 10 + static_cast<unsigned>(line[pos] - '0');
        // Checked after each digit, so value cannot overflow: with a 32-bit unsigned, 4294967295
        // passes and 4294967296 is refused.
        if (value > UINT_MAX)
            return false;
        ++pos;
    }
    // "12a" is refused, while "12" alone passes with an empty text, which Find reports as having
    // no text.
    if (pos == 0 || (pos < line.size() && !IsBlank(line[pos])))
        return false;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    number = static_cast<unsigned>(value);
    text = Unescape(line.substr(pos));
    return true;
}

MessageFile ReadMessageFile(const std::string& path)
{
    MessageFile file;
    file.path = path;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        file.unreadable = "the file " + path + " does not exist";
        return file;
    }
    const std::optional<std::string> bytes = AfxReadWholeFile(path);
    if (!bytes || std::filesystem::is_directory(path, error)) {
        file.unreadable = "the file " + path + " cannot be read";
        return file;
    }
    std::istringstream in(*bytes);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // Files edited elsewhere may end their lines in CR LF or carry
        // blanks at the end that nobody sees.
        while (!line.empty() && (line.back() == '\r' || IsBlank(line.back())))
            line.pop_back();
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (first == line.size() || line[first] == '#')
            continue;
        unsigned number = 0;
        std::string text;
        // Blanks at the end went before the escapes are resolved, so a tab written as an escape at
        // the end of a text survives.
        if (!ParseLine(std::string_view(line).substr(first), number, text)) {
            ZunTrace("DruMessageFiles: %s, line %d has no message number and is skipped.\n", path.c_str(), lineNumber);
            continue;
        }
        if (!file.texts.emplace(number, std::move(text)).second) {
            ZunTrace("DruMessageFiles: %s, line %d repeats number %u; the first text is kept.\n", path.c_str(),
                     lineNumber, number);
        }
    }
    return file;
}

std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

} // namespace

DruMessageFiles::Lookup DruMessageFiles::Find(unsigned number, const std::string& facility)
{
    const std::string home = TovUtility::GetZunderDataHome().str();
    const std::string name = Lower(facility);

    // Held while a file is read too, so two threads asking for the same facility do not both read
    // it.
    std::lock_guard lock(CacheMutex());
    auto found = Cache().find({home, name});
    if (found == Cache().end())
        found = Cache().emplace(CacheKey{home, name}, ReadMessageFile(home + "/msg/" + name + ".msg")).first;
    const MessageFile& file = found->second;

    if (!file.unreadable.empty())
        return {std::nullopt, file.unreadable};
    const auto text = file.texts.find(number);
    if (text == file.texts.end())
        return {std::nullopt, "number " + std::to_string(number) + " is not in " + file.path};
    if (text->second.empty())
        return {std::nullopt, "number " + std::to_string(number) + " has no text in " + file.path};
    // The text is copied before the lock is released, so a later Reset does not touch what the
    // caller holds.
    return {text->second, {}};
}

void DruMessageFiles::Reset()
{
    std::lock_guard lock(CacheMutex());
    Cache().clear();
}
