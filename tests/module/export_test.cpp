// The module shows the host exactly the operations of its export index.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every export_index*.txt beside this test, one per part of the module.
std::set<std::string> ReadIndex()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SORV_EXPORT_INDEX_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("export_index", 0) != 0 || entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] != '#')
                names.insert(line);
        }
    }
    return names;
}

// Defined dynamic symbols of the library, demangled.
std::set<std::string> ExportedSymbols()
{
    const std::string command = "nm -DC --defined-only '" SORV_LIBRARY "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::set<std::string> names;
    if (!pipe)
        return names;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        // "<address> <type> <name>"
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string name = line.substr(second + 1);
        // The linker's own marks of the library are not operations.
        if (name == "_init" || name == "_fini" || name.rfind("_edata", 0) == 0 || name == "_end" ||
            name == "__bss_start")
            continue;
        names.insert(name);
    }
    return names;
}

TEST(ExportIndex, TheLibraryExportsTheIndexAndNothingElse)
{
    const std::set<std::string> index = ReadIndex();
    const std::set<std::string> exported = ExportedSymbols();
    ASSERT_FALSE(index.empty());
    ASSERT_FALSE(exported.empty()) << "nm found nothing in " SORV_LIBRARY;
    for (const std::string& name : index)
        EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
    for (const std::string& name : exported)
        EXPECT_TRUE(index.count(name)) << "exported but not in the index: " << name;
}

} // namespace
