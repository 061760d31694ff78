/*
 * Copies text byte by byte, writing control characters as escapes; the two public functions differ
 * only in whether line breaks and tabs stay.
 */
#include "console/shown_text.h"

namespace {

std::string Escaped(std::string_view text, bool keepLines)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, compare above 0x20 and are
        // kept.
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte >= 0x20 && byte != 0x7f) || (keepLines && (ch == '\n' || ch == '\t'))) {
            shown += ch;
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        switch (ch) {
        case '\t':
            shown += "\\t";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        default:
            shown += "\\x";
            // High half first: 0x1b gives "\x1b".
            shown += digits[byte >> 4];
            shown += digits[byte & 0xf];
        }
    }
    return shown;
}

} // namespace

std::string OneLine(std::string_view text) { return Escaped(text, false); }

std::string ShownLines(std::string_view text) { return Escaped(text, true); }
