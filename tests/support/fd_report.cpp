// A copy command for the tests of descriptors: appends to the file named
// first the descriptors it was handed, then every descriptor of the program
// that started it with its flags and what it is, and exits 0. The datafile's
// path after it is left alone.
//
//   own 0 1 2
//   parent 7 02100002 /tmp/.../dictionary.db

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<int> Descriptors(const std::string& folder)
{
    std::vector<int> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") == std::string::npos && std::stoi(name) != ::dirfd(dir))
            found.push_back(std::stoi(name));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string FlagsOf(const std::string& fdinfo)
{
    std::ifstream in(fdinfo);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("flags:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 6));
    }
    return "?";
}

std::string Target(const std::string& link)
{
    char buffer[4096];
    const ssize_t got = ::readlink(link.c_str(), buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "?";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // Listed before the report is opened, so that its own descriptor is not among them.
    std::string report = "own";
    for (const int fd : Descriptors("/proc/self/fd"))
        report += " " + std::to_string(fd);
    report += "\n";
    const std::string parent = "/proc/" + std::to_string(::getppid());
    for (const int fd : Descriptors(parent + "/fd")) {
        const std::string number = std::to_string(fd);
        // The runner's other threads open and close files while this runs:
        // one closed since the listing is no longer the program's.
        const std::string flags = FlagsOf(parent + "/fdinfo/" + number);
        const std::string target = Target(parent + "/fd/" + number);
        if (flags == "?" || target == "?")
            continue;
        report += "parent " + number + " " + flags + " " + target + "\n";
    }
    std::ofstream(argv[1], std::ios::app) << report;
    return 0;
}
