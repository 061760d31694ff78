/*
 * Splits a line into word, number and quoted tokens, and writes text in the quoted form that
 * Tokenize reads back. Tokenize hands each opening quote to ReadQuoted, which moves the shared
 * position past the closing one; a fault there gives up the whole line. AppendQuoted and Quote
 * rely on AppendEscape, which writes only escapes that ReadQuoted knows. NumberOf turns a number
 * token into an int.
 */
#include "toolkit/actiontext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace ActionText {

namespace {

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The result is false in each case, so a caller can return it directly; why may be null when the
// reason is not wanted.
bool Fail(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    return false;
}

// Reads the quoted text starting at line[at] == '"'; at ends after the closing quote.
bool ReadQuoted(std::string_view line, size_t& at, std::string& text, std::string* why)
{
    for (++at; at < line.size(); ++at) {
        const char ch = line[at];
        if (ch == '"') {
            ++at;
            return true;
        }
        if (ch != '\\') {
            text += ch;
            continue;
        }
        // A backslash as the last character leaves nothing to escape, so the text counts as not
        // closed.
        if (++at == line.size())
            break;
        switch (line[at]) {
        case '"':
        case '\\':
            text += line[at];
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'x': {
            // Both digits are required, and the bounds are tested before each is read: \x41 gives
            // 4 * 16 + 1 = 65, the letter A in ASCII.
            const int high = at + 1 < line.size() ? HexValue(line[at + 1]) : -1;
            const int low = at + 2 < line.size() ? HexValue(line[at + 2]) : -1;
            if (high < 0 || low < 0)
                return Fail(why, "\\x must be followed by two hexadecimal digits");
            text += static_cast<char>(high * 16 + low);
            // Leaves at on the second digit; the loop's own step then moves past it.
            at += 2;
            break;
        }
        default:
            return Fail(why, std::string("unknown escape \\") + line[at] + " in a quoted text");
        }
    }
    return Fail(why, "a quoted text is not closed");
}

} // namespace

std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string* why)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        if (IsSpace(line[at])) {
            ++at;
            continue;
        }
        // The rest of the line is skipped. A '#' within quotes does not get here, as ReadQuoted
        // consumes it.
        if (line[at] == '#')
            break;
        Token token;
        if (line[at] == '"') {
            token.kind = Token::Kind::Quoted;
            if (!ReadQuoted(line, at, token.text, why))
                return std::nullopt;
        } else {
            const size_t start = at;
            // A quote or '#' ends the word even without a space: ab"c" gives the word ab and the
            // quoted text c. The first character is none of these, so the text is never empty.
            while (at < line.size() && !IsSpace(line[at]) && line[at] != '"' && line[at] != '#')
                ++at;
            token.text = std::string(line.substr(start, at - start));
            const bool digits = std::all_of(token.text.begin(), token.text.end(),
                                            [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
            // A sign makes a word: 5 is a Number, -5 a Word.
            token.kind = digits ? Token::Kind::Number : Token::Kind::Word;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

namespace {

// The control characters of the "C" locale, whatever locale a desktop runs
// in, so that a transcript reads the same on all.
constexpr bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// The bytes a quoted text writes as an escape.
constexpr auto kEscaped = [] {
    // One entry for each byte value; those from 0x80 up are false, so UTF-8 text is written
    // unchanged.
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = byte == '"' || byte == '\\' || IsControl(static_cast<unsigned char>(byte));
    return table;
}();


void AppendEscape(std::string& out, char ch)
{
    static const char hex[] = "0123456789abcdef";
    switch (ch) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default: {
        const auto byte = static_cast<unsigned char>(ch);
        // Four characters with no closing zero, hence the length from sizeof; the byte 0x1b gives
        // \x1b.
        const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
        out.append(escape, sizeof escape);
    }
    }
}

} // namespace

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    // Runs without an escape go in whole: most texts have none.
    while (!text.empty()) {
        const auto special = std::find_if(text.begin(), text.end(),
                                          [](char ch) { return kEscaped[static_cast<unsigned char>(ch)]; });
        const size_t plain = static_cast<size_t>(special - text.begin());
        out.append(text.substr(0, plain));
        if (special == text.end())
            break;
        AppendEscape(out, *special);
        text.remove_prefix(plain + 1);
    }
    out += '"';
}

std::string Quote(std::string_view text)
{
    std::string quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

// Empty for a word or a quoted text, even a quoted 12, and for digits beyond the range of int,
// such as 99999999999. Leading zeros are accepted: 007 gives 7.
std::optional<int> NumberOf(const Token& token)
{
    if (token.kind != Token::Kind::Number)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (error != std::errc() || end != token.text.data() + token.text.size())
        return std::nullopt;
    return value;
}

} // namespace ActionText
