// The Tcl library, for the reader of backup scripts.

#include <tcl.h>

#include "lazylibs/lazylibrary.h"

namespace {
// A missing library shows up as an exception from the first Tcl call, not when the program starts.
constexpr lazylib::Library kTcl{"libtcl8.6.so", "libtcl8.6"};
}

// Tcl_Free belongs with Tcl_SplitList: the array stored through v is allocated by Tcl and must be
// released by the same library.
SORV_LAZY_FUNCTION(kTcl, Tcl_Interp*, Tcl_CreateInterp, (void), ())
SORV_LAZY_FUNCTION(kTcl, void, Tcl_DeleteInterp, (Tcl_Interp * i), (i))
SORV_LAZY_FUNCTION(kTcl, void, Tcl_FinalizeThread, (void), ())
SORV_LAZY_FUNCTION(kTcl, void, Tcl_FindExecutable, (const char* argv0), (argv0))
SORV_LAZY_FUNCTION(kTcl, void, Tcl_Free, (char* p), (p))
SORV_LAZY_FUNCTION(kTcl, CONST84_RETURN char*, Tcl_GetStringResult, (Tcl_Interp * i), (i))
SORV_LAZY_FUNCTION(kTcl, int, Tcl_SplitList, (Tcl_Interp * i, const char* s, int* n, CONST84 char*** v), (i, s, n, v))
