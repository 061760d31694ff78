#include "dru/druname.h"

#include <algorithm>

bool DruIsUsableName(std::string_view name)
{
    // Bytes of 0x80 and above belong to multi-byte characters and are kept.
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
    });
}
