#pragma once
// Every exception handler of the module first checks that what it caught
// is of the class it handles, and reports a mismatch with its source name
// and line through the console's assertion report.

#include "toolkit/exceptions.h"
#include "tov/tovutility.h"

#define SORV_CHECK_CAUGHT(exception, cls)                                                                              \
    do {                                                                                                               \
        if (!(exception).IsKindOf(RUNTIME_CLASS(cls)))                                                                 \
            ZunAssertFailedLine(THIS_FILE, __LINE__);                                                                  \
    } while (0)
