#pragma once
// The words of an action or check line as a person writes them: bare words,
// numbers and quoted texts. A quoted text keeps any character: a quote, a
// backslash and control characters are written as escapes, so a text prints
// on one line and reads back the same. An unquoted '#' starts a comment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ActionText {

struct Token {
    enum class Kind { Word, Number, Quoted };
    Kind kind = Kind::Word;
    std::string text; // a quoted text without its quotes and escapes
    bool IsWord(std::string_view word) const { return kind == Kind::Word && text == word; }
};

// The tokens of line; none (with the reason in why) for an unclosed quote
// or an unknown escape.
std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string* why = nullptr);

// text in quotes, with the escapes Tokenize reads back.
std::string Quote(std::string_view text);
void AppendQuoted(std::string& out, std::string_view text);

// A decimal number without sign, or none.
std::optional<int> NumberOf(const Token& token);

} // namespace ActionText
