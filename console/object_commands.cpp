/*
 * Finds the console's libraries beside the binary that holds this code, and passes commands to
 * libsorvcommands.so, which is opened on the first command and entered through one looked-up
 * function.
 */
#include "console/object_commands.h"

#include <dlfcn.h>

#include <filesystem>
#include <ostream>

std::filesystem::path ConsoleLibraryPath(const char* name)
{
    Dl_info self{};
    // The function's own address tells which loaded binary it lies in. Without an answer the bare
    // name is returned, which dlopen looks for on its search path.
    if (!::dladdr(reinterpret_cast<void*>(&ConsoleLibraryPath), &self) || !self.dli_fname)
        return name;
    return std::filesystem::path(self.dli_fname).parent_path() / name;
}

ObjectCommandLibrary::~ObjectCommandLibrary()
{
    if (m_library)
        ::dlclose(m_library);
}

int ObjectCommandLibrary::Run(Console& console, const std::string& name, CommandArguments& args, std::ostream& err)
{
    // The entry is kept after the first success. A failed attempt leaves m_entry null, so the next
    // command tries again, reusing m_library if that much had worked.
    if (!m_entry) {
        const std::filesystem::path path = ConsoleLibraryPath("libsorvcommands.so");
        if (!m_library)
            // Never unloaded before the program ends: what its commands
            // register with longer-lived libraries (the scenario player's
            // desktops, the module's classes) points into its code.
            m_library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
        if (!m_library) {
            err << "error: the console cannot load " << path.string() << ": " << ::dlerror() << '\n'
                << "Rebuild the console (scripts/run.sh), or reinstall its package.\n";
            return 1;
        }
        m_entry = reinterpret_cast<Entry>(::dlsym(m_library, "SorvConsoleObjectCommand"));
        if (!m_entry) {
            err << "error: " << path.string() << " is not the console's command library: " << ::dlerror() << '\n'
                << "Rebuild the console (scripts/run.sh), or reinstall its package.\n";
            return 1;
        }
    }
    return m_entry(console, name.c_str(), args);
}
