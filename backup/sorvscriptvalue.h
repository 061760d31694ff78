#pragma once
// Which values can stand in a line of the backup script unchanged. The job
// system reads a value between braces as Tcl does: its braces must pair up
// (a brace right after a backslash does not count, and no closing brace
// comes before its opening one), it must not end in a backslash that is not
// itself escaped, and no value may break the script's lines.

#include "toolkit/cstring.h"

bool SorvHasLineBreak(const CString& value);
bool SorvIsBracedScriptValue(const CString& value);
