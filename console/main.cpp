// sorvcon: the console a person runs on an embedded instance.
//
// The launcher decides where the trace goes before anything else is
// loaded, then loads the console's body, which brings the module with it:
// the module's load and unload traces are for the developer (--trace), while
// everything else the libraries trace (a missing resource module, an
// assertion report) always reaches standard error.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/file.h"
#include "toolkit/trace.h"

// The body this launcher loads: the command-line console unless the
// program is built as another console (the graphical one).
#ifndef SORV_BODY_LIBRARY
#define SORV_BODY_LIBRARY "libsorvconsole.so"
#define SORV_BODY_ENTRY "SorvConsoleMain"
#endif

int main(int argc, char** argv)
{
    AfxIgnoreWriteSignals();
    // --trace is looked for among the options before the command, past the
    // values of the options that take one ("--instance FOLDER --trace").
    bool trace = false;
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        trace = trace || std::strcmp(argv[i], "--trace") == 0;
        for (const char* valued : {"--instance", "--record", "--scenario", "--transcript"})
            if (std::strcmp(argv[i], valued) == 0 && i + 1 < argc)
                ++i;
    }
    if (!trace) {
        AfxSetTraceSink([](std::string_view text) {
            if (text.rfind("SORV.DLL ", 0) != 0)
                std::fwrite(text.data(), 1, text.size(), stderr);
        });
    }

    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The console's libraries sit in a private folder, installed and in the
    // build tree alike.
    const std::filesystem::path body = exe.parent_path().parent_path() / "lib" / "sorv" / SORV_BODY_LIBRARY;
    void* library = ::dlopen(body.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr,
                     "error: the console cannot load %s: %s\n"
                     "Rebuild the console (scripts/run.sh), or reinstall its package.\n",
                     body.c_str(), ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(library, SORV_BODY_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "error: %s is not the console's body: %s\n", body.c_str(), ::dlerror());
        return 1;
    }
    const int status = entry(argc, argv);
    ::dlclose(library);
    return status;
}
