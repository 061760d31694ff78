/*
 * Cuts SQL text into plain runs and typed placeholders, in order, and maps type names both ways.
 * LumSplitTemplate returns a fault as a sentence and success as an empty string. TypeFromName
 * compares with what LumParamTypeName gives, so templates and messages share one spelling.
 */
#include "lumsql/lumtemplate.h"

#include <charconv>

namespace {

bool TypeFromName(std::string_view name, LumParamType& type)
{
    // A type left out of this list cannot be written in a template, even if LumParamTypeName has a
    // name for it.
    for (const LumParamType candidate :
         {LumParamType::Number, LumParamType::Literal, LumParamType::Members, LumParamType::Sizing}) {
        if (name == LumParamTypeName(candidate)) {
            type = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

const char* LumParamTypeName(LumParamType type)
{
    switch (type) {
    case LumParamType::Number:
        return "number";
    case LumParamType::Literal:
        return "literal";
    case LumParamType::Members:
        return "members";
    case LumParamType::Sizing:
        return "sizing";
    }
    return "?";
}

// Appends to pieces without clearing it, and on a fault leaves those already found. A {1:number} B
// gives "A ", placeholder 1 and " B".
std::string LumSplitTemplate(std::string_view text, std::vector<LumTemplatePiece>& pieces)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t open = text.find_first_of("{}", start);
        if (open == std::string_view::npos) {
            pieces.push_back({std::string(text.substr(start)), false, {}});
            break;
        }
        // Braces have no escape, so plain text cannot hold one.
        if (text[open] == '}')
            return "a '}' without its '{'";
        if (open > start)
            pieces.push_back({std::string(text.substr(start, open - start)), false, {}});
        const size_t close = text.find('}', open);
        if (close == std::string_view::npos)
            return "the placeholder starting with '" + std::string(text.substr(open)) + "' has no closing '}'";
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        const size_t colon = inside.find(':');
        const std::string shown = std::string("{").append(inside).append("}");
        if (colon == std::string_view::npos || colon == 0)
            return "the placeholder " + shown + " is not written as {N:type}";
        const std::string_view digits = inside.substr(0, colon);
        LumTemplatePiece piece;
        piece.isPlaceholder = true;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), piece.placeholder.index);
        // The end is compared because from_chars would take 1 from {1x:number}. digits has at
        // least one character here, since a colon at 0 was refused above.
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || digits[0] == '-' ||
            piece.placeholder.index < 1)
            return "the placeholder " + shown + " needs a parameter number of 1 or more";
        if (!TypeFromName(inside.substr(colon + 1), piece.placeholder.type))
            return "the placeholder " + shown + " has an unknown type; use number, literal, members or sizing";
        pieces.push_back(std::move(piece));
        start = close + 1;
    }
    return {};
}
