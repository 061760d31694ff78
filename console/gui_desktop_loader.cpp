// The command-line console plays a scenario on the graphical desktop by
// loading the graphical console's body beside its own, on first use: the
// console itself links no GUI library, so it still runs where none is
// installed (the play command then says the desktop is not part of it).

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "console/object_commands.h"
#include "console/scenario/scenariodriver.h"

namespace {

std::unique_ptr<ScenarioDriver> LoadGraphicalDriver()
{
    const std::filesystem::path body = ConsoleLibraryPath("libsorvguibody.so");
    void* library = ::dlopen(body.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        // A body that is not built here is the play command's own refusal;
        // one that is there but does not load is told with the loader's reason.
        std::error_code error;
        if (std::filesystem::exists(body, error))
            std::cerr << "error: The graphical desktop cannot be loaded: " << ::dlerror() << '\n';
        return nullptr;
    }
    using Make = ScenarioDriver* (*)();
    const auto make = reinterpret_cast<Make>(::dlsym(library, "SorvGuiMakeScenarioDriver"));
    return std::unique_ptr<ScenarioDriver>(make ? make() : nullptr);
}

const bool registered = [] {
    ScenarioDrivers::Add("gui", LoadGraphicalDriver);
    return true;
}();

} // namespace
