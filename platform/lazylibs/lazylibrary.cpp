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
        // Local: its names stay out of the program's, as a linked library's
        // would not, so that only the forwarding functions reach it.
        handle = ::dlopen(library.soname, RTLD_LAZY | RTLD_LOCAL);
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
