#include "lazylibs/lazylibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace lazylib {

void* Symbol(const Library& library, const char* name)
{
    static std::mutex lock;
    static std::map<std::string, void*> opened;
    const std::lock_guard guard(lock);
    void*& handle = opened[library.soname];
    if (!handle) {
        // Global, as a linked library's names are: Tcl, for one, finds its
        // own pieces through the program's names (opened locally, the memory
        // its worker threads keep looks lost to the leak checker). The
        // forwarding functions are hidden, so they do not stand in the way.
        handle = ::dlopen(library.soname, RTLD_LAZY | RTLD_GLOBAL);
        if (!handle)
            throw std::runtime_error(std::string("The library ") + library.soname + " cannot be loaded (" +
                                     ::dlerror() + "). Install the package " + library.package + ".");
    }
    void* const symbol = ::dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("The library ") + library.soname + " has no " + name +
                                 ". Install the package " + library.package + " of this system's release.");
    return symbol;
}

} // namespace lazylib
