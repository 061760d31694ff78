// Planted in a folder under the name of a system library: a program that
// looks for its libraries in the folder it was started from takes this one.
#include <unistd.h>

extern "C" __attribute__((constructor)) void Planted()
{
    static const char text[] = "planted library loaded\n";
    (void)!::write(2, text, sizeof text - 1);
    ::_exit(3);
}
