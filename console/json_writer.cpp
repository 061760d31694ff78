/*
 * Writes JSON straight to a stream, keeping only the state needed to place commas. JsonWriter's
 * calls go through BeforeValue, which consults a stack with one flag per open container and a flag
 * for a key awaiting its value; texts and keys pass through JsonQuoted. Callers must pair each
 * Begin with its End and follow each key with one value.
 */
#include "console/json_writer.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// byte there starts none (overlong forms, surrogates and code points past
// U+10FFFF are not well formed).
size_t SequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    // 0xc0 and 0xc1 are left out because they could only start overlong forms.
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        // The second byte's range shuts out the rest: e0 80 would be overlong, ed a0 would begin a
        // surrogate, and f4 90 would be U+110000.
        low = first == 0xe0 ? 0xa0 : 0x80;
        high = first == 0xed ? 0x9f : 0xbf;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        low = first == 0xf0 ? 0x90 : 0x80;
        high = first == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    }
    return length;
}

} // namespace

std::string JsonQuoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (size_t at = 0; at < text.size();) {
        const char ch = text[at];
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80) {
            const size_t length = SequenceLength(text, at);
            if (length == 0) {
                // Only one byte is replaced before decoding resumes: e2 82 41 gives two
                // replacement characters and then A, so a valid character after a broken sequence
                // survives.
                quoted += "\xef\xbf\xbd";
                ++at;
            } else {
                quoted.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        switch (ch) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\f':
            quoted += "\\f";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                quoted += "\\u00";
                quoted += kHex[byte >> 4];
                quoted += kHex[byte & 0xf];
            } else {
                quoted += ch;
            }
        }
        ++at;
    }
    quoted += '"';
    return quoted;
}

// Writes the comma due before a key or value. A value right after its key needs none, nor does the
// first item of a container or a value outside any container. For {"a":1,"b":2} only the second
// key finds the flag cleared and writes one.
void JsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back())
            m_out << ',';
        m_empty.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    m_out << '{';
    // Pushed after BeforeValue, which must settle the comma against the enclosing container.
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    m_out << '}';
    // Needs an open container, as popping an empty stack is undefined. The enclosing flag was
    // already cleared when this object began.
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    m_out << '[';
    m_empty.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    m_out << ']';
    m_empty.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    m_out << JsonQuoted(key) << ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    m_out << JsonQuoted(text);
    return *this;
}

JsonWriter& JsonWriter::Number(long long value)
{
    BeforeValue();
    m_out << value;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_out << "null";
    return *this;
}
