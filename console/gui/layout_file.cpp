/*
 * Keeps one number between runs as a "key value" line in a small text file. Loading scans the
 * lines for the key, and saving writes a second file beside the first and renames it over, so a
 * failed write leaves the old layout whole.
 */
#include "console/gui/layout_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace layout_file {

namespace {

constexpr const char* kJournalHeight = "journal-height";

} // namespace

std::string Path()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string config = xdg && xdg[0] == '/' ? std::string(xdg) : std::string(home ? home : "") + "/.config";
    return config + "/sorv/sorvgui-layout";
}

std::optional<int> LoadJournalHeight()
{
    std::ifstream in(Path());
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        int value = 0;
        // Other keys, lines without a number and heights of zero or less are passed over, so
        // "journal-height 0" leaves the caller's default in force.
        if (words >> key >> value && key == kJournalHeight && value > 0)
            return value;
    }
    return std::nullopt;
}

bool SaveJournalHeight(int height, std::string& problem)
{
    const std::filesystem::path path = Path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path written = path.string() + ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << kJournalHeight << ' ' << height << '\n';
        // The flush brings out a failed open or write while it can still be reported.
        if (!out.flush()) {
            problem = "cannot write " + written.string();
            return false;
        }
    }
    std::filesystem::rename(written, path, error);
    if (error) {
        problem = "cannot replace " + path.string() + ": " + error.message();
        std::filesystem::remove(written, error);
        return false;
    }
    return true;
}

} // namespace layout_file
