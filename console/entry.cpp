// The console's body, which the launcher loads once the trace is set up.

#include <unistd.h>

#include <iostream>

#include "console/console.h"

extern "C" __attribute__((visibility("default"))) int SorvConsoleMain(int argc, char** argv)
{
    Console console(std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) != 0);
    return console.Run(std::vector<std::string>(argv + 1, argv + argc));
}
