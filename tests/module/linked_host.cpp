// A host that links the module as the console does: the loader runs the
// module's entry before main and after it returns.

#include <cstdio>
#include <thread>

#include "backup/sorvjob.h"
#include "toolkit/modulelist.h"

int main()
{
    // The host uses the module's classes, so the loader maps it.
    SorvDBJob job;
    // A thread of the host leaves no trace in the module.
    std::thread([] {}).join();
    const bool registered = AfxFindResourceHandle(12553, ResourceKind::Dialog) != nullptr;
    std::fprintf(stderr, "host: resources %s\n", registered ? "registered" : "missing");
    return 0;
}
