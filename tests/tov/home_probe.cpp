// Prints the two homes as a program placed in some folder sees them: the
// tests copy it into a build-tree or an installed layout and run it there.

#include <cstdio>

#include "tov/tovutility.h"

int main()
{
    std::printf("home=%s\ndata=%s\n", TovUtility::GetZunderHome().GetString(),
                TovUtility::GetZunderDataHome().GetString());
    return 0;
}
