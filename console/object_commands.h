#pragma once
// The commands that drive the module's objects, play scenarios or run
// backups live in a library of their own (libsorvcommands.so), which the
// console opens on the first such command. A console that only lists what
// the instance holds never loads the module, the scenario player or the
// backup runner, so it starts in about the time the instance needs.

#include <filesystem>
#include <iosfwd>
#include <string>

class CommandArguments;
class Console;

// The library's one entry: runs the named command on the console.
extern "C" int SorvConsoleObjectCommand(Console& console, const char* name, CommandArguments& args);

// One of the console's libraries by file name: they sit side by side, in
// the build tree and installed.
std::filesystem::path ConsoleLibraryPath(const char* name);

class ObjectCommandLibrary {
public:
    ObjectCommandLibrary() = default;
    ObjectCommandLibrary(const ObjectCommandLibrary&) = delete;
    ObjectCommandLibrary& operator=(const ObjectCommandLibrary&) = delete;
    // Lets go of the library; it stays loaded until the program ends.
    ~ObjectCommandLibrary();

    // Runs the command, opening the library first if it is not open yet; a
    // library that cannot be opened is reported on err, and the status is 1.
    int Run(Console& console, const std::string& name, CommandArguments& args, std::ostream& err);

private:
    using Entry = int (*)(Console&, const char*, CommandArguments&);
    void* m_library = nullptr;
    Entry m_entry = nullptr;
};
