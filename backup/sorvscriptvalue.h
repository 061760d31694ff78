#pragma once
// Which values can stand in a line of the backup script unchanged. The job
// system reads a value between braces as Tcl does: its braces must pair up
// (a brace right after a backslash does not count, and no closing brace
// comes before its opening one), it must not end in a backslash that is not
// itself escaped, and no value may hold a control character other than a
// tab: a line break would break the script's lines, and a NUL or an escape
// would reach the job system as something other than what the person saw.

#include "toolkit/cstring.h"

bool SorvHasControlCharacter(const CString& value);
// The value as a message may show it: each control character but a tab as
// \xNN, so that none reaches the person's screen as a command to it.
CString SorvShownValue(const CString& value);
bool SorvIsBracedScriptValue(const CString& value);
