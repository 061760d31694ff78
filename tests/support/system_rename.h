#pragma once
// For a test program that stands in for renameat2 to make it fail: the
// system's own renameat2, which its stand-in calls for everything it lets pass.

#include <dlfcn.h>

inline int SystemRenameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    static const auto system = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    return system(fromFolder, from, toFolder, to, flags);
}
