#pragma once
// The text of a repository entry as plain text and typed "{N:type}"
// placeholders. An entry's text is split once, when the repository is
// read; rendering walks the pieces.

#include <string>
#include <string_view>
#include <vector>

enum class LumParamType { Number, Literal, Members, Sizing };

struct LumPlaceholder {
    int index = 0; // 1-based parameter number
    LumParamType type = LumParamType::Literal;
};

struct LumTemplatePiece {
    std::string plain; // the text, when not a placeholder
    bool isPlaceholder = false;
    LumPlaceholder placeholder;
};

// "number", "literal", "members" or "sizing".
const char* LumParamTypeName(LumParamType type);

// Appends the pieces of text; returns a description of the first fault
// (an unclosed or unknown placeholder), or an empty text.
std::string LumSplitTemplate(std::string_view text, std::vector<LumTemplatePiece>& pieces);
