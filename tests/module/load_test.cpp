// Loading and unloading the module, as a linking host and through dlopen.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/modulelist.h"
#include "tov/tovutility.h"

namespace {

// Puts the environment text before the command, where the shell reads it as an assignment for that
// one process. The host writes to stderr, so 2>&1 is what brings its lines into the pipe. If the
// pipe cannot be opened, the result is an empty string.
std::string RunHost(const std::string& environment)
{
    const std::string command = environment + " '" SORV_LINKED_HOST "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

TEST(ModuleLoad, ALinkingHostSeesOneTraceAtLoadAndOneAtUnload)
{
    EXPECT_EQ(RunHost(""), "SORV.DLL Initializing!\n"
                           "host: resources registered\n"
                           "SORV.DLL Terminating!\n");
}

// A home folder that does not exist makes the resource module fail to open, which leaves a line
// with its path in the output. Comparing the two offsets then shows which came first.
TEST(ModuleLoad, TheLoadTraceComesBeforeTheResourceModuleIsLookedFor)
{
    const std::string output = RunHost("ZUNDER_HOME=/nonexistent-sorv-home");
    const size_t initializing = output.find("SORV.DLL Initializing!\n");
    const size_t missing = output.find("/nonexistent-sorv-home/res/sorvr");
    ASSERT_NE(initializing, std::string::npos) << output;
    ASSERT_NE(missing, std::string::npos) << "a missing resource module is reported with its path\n" << output;
    EXPECT_LT(initializing, missing);
    EXPECT_NE(output.find("host: resources missing\n"), std::string::npos) << output;
}

TEST(ModuleLoad, DlopenAndDlcloseRunTheEntryOnceEach)
{
    struct Seen {
        std::string text;
        bool resourcesRegistered;
    };
    // The sink below writes to this vector by reference, so the sink has to be removed before the
    // test returns.
    std::vector<Seen> traces;
    // Each trace is stored with whether dialog 12553 could be found at that moment. That is how
    // the test can later tell that the trace ran before the registration.
    ZunSetTraceSink([&](std::string_view text) {
        traces.push_back({std::string(text), AfxFindResourceHandle(12553, ResourceKind::Dialog) != nullptr});
    });

    void* library = ::dlopen(SORV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // The module joined the toolkit's list as a record of its own, not a system one.
    const HINSTANCE module = AfxModuleHandleOf(::dlsym(library, "_ZN7SorvJobC1Ev"));
    // The handle is looked up from the address of a constructor inside the library, so it
    // identifies the module that holds that code.
    ASSERT_NE(module, nullptr);
    const auto records = AfxModuleList();
    const auto record = std::find_if(records.begin(), records.end(),
                                     [module](const CDynLinkLibrary* each) { return each->m_hModule == module; });
    ASSERT_NE(record, records.end());
    EXPECT_EQ((*record)->m_bSystem, 0);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].text, "SORV.DLL Initializing!\n");
    EXPECT_FALSE(traces[0].resourcesRegistered) << "the trace comes before the registration";
    EXPECT_NE(AfxFindResourceHandle(12553, ResourceKind::Dialog), nullptr);

    std::thread([] {}).join();
    EXPECT_EQ(traces.size(), 1u) << "threads leave no trace";

    // The sink is still in place here because the closing trace is sent while the library unloads.
    ASSERT_EQ(::dlclose(library), 0);
    ZunSetTraceSink({});
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[1].text, "SORV.DLL Terminating!\n");
}

} // namespace
