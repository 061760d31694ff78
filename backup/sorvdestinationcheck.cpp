/*
 * Looks for a datafile under a backup destination by asking the file system instead of comparing
 * spellings. A tape or directory is tested as one path, while a copy command is split into words
 * and each word that may name a file is tested. The first hit is returned as it was written.
 */
#include "backup/sorvdestinationcheck.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

bool IsOrHolds(const std::string& path, const std::vector<std::string>& datafiles)
{
    std::error_code error;
    // The error_code overloads keep a path that cannot be read from throwing. A path that does not
    // exist yet can neither be nor hold a datafile.
    if (!fs::exists(path, error))
        return false;
    for (const std::string& datafile : datafiles) {
        if (fs::equivalent(path, datafile, error))
            return true;
    }
    if (!fs::is_directory(path, error))
        return false;
    // The folders above each datafile, with links resolved; each folder once.
    std::set<std::string> seen;
    // Climbing stops at a folder already seen, since its parents were tested with it. After
    // /u01/a/x.dbf, the file /u01/b/y.dbf adds only /u01/b and stops at /u01.
    for (const std::string& datafile : datafiles) {
        const fs::path resolved = fs::weakly_canonical(fs::absolute(datafile, error), error);
        if (error)
            continue;
        for (fs::path above = resolved.parent_path(); !above.empty() && seen.insert(above.string()).second;
             above = above.parent_path()) {
            if (fs::equivalent(path, above, error))
                return true;
            if (above == above.parent_path())
                break;
        }
    }
    return false;
}

std::vector<std::string> Words(const std::string& command)
{
    std::vector<std::string> words;
    size_t start = 0;
    while ((start = command.find_first_not_of(" \t", start)) != std::string::npos) {
        const size_t end = command.find_first_of(" \t", start);
        words.push_back(command.substr(start, end == std::string::npos ? end : end - start));
        // After the last word this is npos, from which the next search finds nothing, so the loop
        // ends.
        start = end;
    }
    return words;
}

} // namespace

std::string SorvDestinationOverDatafile(int destType, const std::string& destination,
                                        const std::vector<std::string>& datafiles)
{
    if (destType != 2)
        return IsOrHolds(destination, datafiles) ? destination : std::string();
    const std::vector<std::string> words = Words(destination);
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        // The program is found on PATH unless given as a path; a word with %s
        // names the file the command is run for, which is its source.
        if ((w == 0 && word.find('/') == std::string::npos) || word.find("%s") != std::string::npos)
            continue;
        // An operand such as of=/u01/x.dbf is tested whole and again as /u01/x.dbf.
        const size_t equals = word.find('=');
        for (const std::string& named : {word, equals == std::string::npos ? std::string() : word.substr(equals + 1)}) {
            if (!named.empty() && IsOrHolds(named, datafiles))
                return named;
        }
    }
    return {};
}
