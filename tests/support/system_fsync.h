#pragma once
// For a test program that stands in for fsync to make it fail: the
// system's own fsync, which its stand-in calls for everything it lets pass.

#include <dlfcn.h>

inline int SystemFsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return system(fd);
}
