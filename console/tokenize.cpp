/*
 * Splits a command line in one pass that carries the word being built, whether one has begun, and
 * the quote still open.
 */
#include "console/tokenize.h"

#include <cctype>

std::optional<std::vector<std::string>> TokenizeCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (char ch : line) {
        if (quote) {
            if (ch == quote)
                quote = '\0';
            else
                word += ch;
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
            // An opening quote begins a word even if nothing stands inside it, so a "" b gives
            // three words, the second empty.
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(ch))) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (quote)
        return std::nullopt;
    if (inWord)
        words.push_back(word);
    return words;
}
