#include "redolog/sorvquote.h"

DruString SorvQuotedName(const CString& name)
{
    DruString quoted("'");
    for (char ch : name.str()) {
        quoted += ch;
        if (ch == '\'')
            quoted += ch;
    }
    quoted += '\'';
    return quoted;
}
