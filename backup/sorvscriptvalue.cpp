/*
 * Decides whether a value can stand between braces in the script, and makes control characters
 * visible for messages. SorvIsBracedScriptValue turns down control characters first and then
 * counts the unescaped braces in one pass.
 */
#include "backup/sorvscriptvalue.h"

#include <cstdio>

bool SorvHasControlCharacter(const CString& value)
{
    for (const char c : value.str()) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for codes below 0x20
        // without this cast.
        const auto code = static_cast<unsigned char>(c);
        if ((code < 0x20 && c != '\t') || code == 0x7f)
            return true;
    }
    return false;
}

CString SorvShownValue(const CString& value)
{
    std::string shown;
    for (const char c : value.str()) {
        const auto code = static_cast<unsigned char>(c);
        if ((code < 0x20 && c != '\t') || code == 0x7f) {
            char escaped[8];
            // Byte 0x1B becomes the four characters \x1B.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return CString(shown);
}

bool SorvIsBracedScriptValue(const CString& value)
{
    if (SorvHasControlCharacter(value))
        return false;
    const std::string& text = value.str();
    int depth = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
        case '\\':
            // Escapes the next character; at the very end it would escape the closing brace.
            if (++at == text.size())
                return false;
            break;
        case '{':
            ++depth;
            break;
        case '}':
            // The value }{ fails here at once, with depth -1, though its braces balance in number.
            if (--depth < 0)
                return false;
            break;
        default:
            break;
        }
    }
    return depth == 0;
}
