#pragma once

#include "dru/drustring.h"

// A file name between single quotes, with every quote inside it doubled.
DruString SorvQuotedName(const CString& name);
// The same written over quoted, reusing its storage.
void SorvQuoteName(const CString& name, DruString& quoted);
