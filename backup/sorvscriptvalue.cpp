#include "backup/sorvscriptvalue.h"

bool SorvHasLineBreak(const CString& value) { return value.str().find_first_of("\r\n") != std::string::npos; }

bool SorvIsBracedScriptValue(const CString& value)
{
    if (SorvHasLineBreak(value))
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
            if (--depth < 0)
                return false;
            break;
        default:
            break;
        }
    }
    return depth == 0;
}
