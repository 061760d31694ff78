#pragma once
// The console's string: the toolkit's text plus checked formatting and the
// loading of messages by number and facility from the message files.

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "toolkit/cstring.h"

class DruString : public CString {
public:
    using CString::CString;
    DruString() = default;
    DruString(const CString& text) : CString(text) {}

    // One argument of Format, kept with its kind so that the format can be
    // checked against it.
    using FormatArg = std::variant<long long, unsigned long long, double, std::string>;

    // printf-style formatting that never reads an argument it was not given:
    // a conversion without an argument of its kind stays in the text as it
    // is written, and the mismatch is reported through the trace.
    // Returns true when every conversion found its argument.
    template <class... Args> bool Format(const CString& format, const Args&... args)
    {
        const FormatArg list[] = {FormatArg(), ToFormatArg(args)...};
        return FormatArgs(format, std::span<const FormatArg>(list + 1, sizeof...(Args)));
    }
    bool FormatArgs(const CString& format, std::span<const FormatArg> args);

    // Loads message number of facility ("QRB", "QRX") into this string.
    // A missing file or number gives a text naming both; returns false then.
    bool LoadMessage(unsigned number, const char* facility, int language);

private:
    // Numbers are told apart first: CString's (char, repeat) constructor
    // would otherwise turn every number into a one-character text.
    template <class T> static FormatArg ToFormatArg(const T& value)
    {
        if constexpr (std::is_floating_point_v<T>)
            return FormatArg(static_cast<double>(value));
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return FormatArg(static_cast<long long>(value));
        else if constexpr (std::is_integral_v<T>)
            return FormatArg(static_cast<unsigned long long>(value));
        else if constexpr (std::is_enum_v<T>)
            return ToFormatArg(static_cast<std::underlying_type_t<T>>(value));
        else if constexpr (std::is_convertible_v<const T&, const CString&>)
            return FormatArg(static_cast<const CString&>(value).str());
        else if constexpr (std::is_convertible_v<const T&, std::string>)
            return FormatArg(std::string(value));
        else
            static_assert(sizeof(T) == 0, "DruString::Format takes numbers and texts only");
    }
};
