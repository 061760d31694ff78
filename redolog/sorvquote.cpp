/*
 * Writes a name as quoted SQL text, so that a'b becomes 'a''b'.
 */
#include "redolog/sorvquote.h"

DruString SorvQuotedName(const CString& name)
{
    DruString quoted;
    SorvQuoteName(name, quoted);
    return quoted;
}

void SorvQuoteName(const CString& name, DruString& quoted)
{
    // quoted is overwritten before name is read, so they must be two strings.
    std::string& text = quoted.Bytes();
    text.assign(1, '\'');
    for (char ch : name.str()) {
        text += ch;
        if (ch == '\'')
            text += ch;
    }
    text += '\'';
}
