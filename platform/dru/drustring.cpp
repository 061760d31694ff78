#include "dru/drustring.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>

#include "dru/messagefiles.h"
#include "tov/tovutility.h"

namespace {

// Widths and precisions beyond this are taken for a typing error rather
// than a wish for megabytes of padding.
constexpr int kMaxFieldSize = 4096;

// One conversion as written in the format, taken apart.
struct Conversion {
    std::string flags;
    std::optional<int> width;
    std::optional<int> precision;
    std::string length;
    char kind = 0;
};

bool IsFlag(char ch) { return ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0'; }

bool IsKnownKind(char ch) { return std::string_view("diuxXocsfeg").find(ch) != std::string_view::npos; }

// Reads decimal digits at pos; nothing when there are none or too many.
std::optional<int> ReadNumber(std::string_view text, size_t& pos, bool& tooLarge)
{
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return std::nullopt;
    int value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        if (value <= kMaxFieldSize)
            value = value * 10 + (text[pos] - '0');
    }
    tooLarge = tooLarge || value > kMaxFieldSize;
    return value;
}

// Parses the conversion starting at text[start] == '%'. On success returns
// the conversion and sets end one past it; otherwise sets end one past the
// part that was read and gives nothing.
std::optional<Conversion> ParseConversion(std::string_view text, size_t start, size_t& end)
{
    Conversion conv;
    size_t pos = start + 1;
    while (pos < text.size() && IsFlag(text[pos]))
        conv.flags += text[pos++];
    bool tooLarge = false;
    conv.width = ReadNumber(text, pos, tooLarge);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        conv.precision = ReadNumber(text, pos, tooLarge);
        if (!conv.precision)
            conv.precision = 0; // "%.f" means precision 0, as in printf
    }
    if (text.substr(pos, 2) == "hh" || text.substr(pos, 2) == "ll") {
        conv.length = text.substr(pos, 2);
        pos += 2;
    } else if (pos < text.size() && (text[pos] == 'h' || text[pos] == 'l' || text[pos] == 'z')) {
        conv.length = text.substr(pos, 1);
        ++pos;
    }
    if (pos >= text.size() || !IsKnownKind(text[pos]) || tooLarge) {
        // Keep a stray character that cannot belong to a conversion (for
        // example the blank after "100%") out of the part left as written.
        end = pos < text.size() && IsKnownKind(text[pos]) ? pos + 1 : pos;
        return std::nullopt;
    }
    conv.kind = text[pos];
    end = pos + 1;
    return conv;
}

// A printf format for one value: the flags that are defined for the kind,
// width, precision, the given length modifier and the kind.
std::string PrintfFormat(const Conversion& conv, std::string_view allowedFlags, bool withPrecision,
                         std::string_view length, char kind)
{
    std::string pattern = "%";
    for (char flag : conv.flags) {
        if (allowedFlags.find(flag) != std::string_view::npos)
            pattern += flag;
    }
    if (conv.width)
        pattern += std::to_string(*conv.width);
    if (withPrecision && conv.precision) {
        pattern += '.';
        pattern += std::to_string(*conv.precision);
    }
    pattern += length;
    pattern += kind;
    return pattern;
}

template <class T> std::string Print(const std::string& pattern, T value)
{
    const int size = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), value);
    out.resize(static_cast<size_t>(size));
    return out;
}

std::string PrintSigned(const Conversion& conv, long long value)
{
    if (conv.length == "hh")
        value = static_cast<signed char>(value);
    else if (conv.length == "h")
        value = static_cast<short>(value);
    return Print(PrintfFormat(conv, "-+ 0", true, "ll", conv.kind), value);
}

std::string PrintUnsigned(const Conversion& conv, unsigned long long value)
{
    if (conv.length == "hh")
        value = static_cast<unsigned char>(value);
    else if (conv.length == "h")
        value = static_cast<unsigned short>(value);
    const std::string_view flags = conv.kind == 'u' ? "-0" : "-#0";
    return Print(PrintfFormat(conv, flags, true, "ll", conv.kind), value);
}

// Integers keep their full value: the arguments were widened from their
// real types, so only an explicit h or hh narrows them as printf would.
std::string PrintInteger(const Conversion& conv, const DruString::FormatArg& arg)
{
    const bool isSigned = std::holds_alternative<long long>(arg);
    const long long sValue = isSigned ? std::get<long long>(arg) : 0;
    const unsigned long long uValue = isSigned ? 0 : std::get<unsigned long long>(arg);

    if (conv.kind == 'c') {
        const int ch = static_cast<unsigned char>(isSigned ? sValue : static_cast<long long>(uValue & 0xFF));
        return Print(PrintfFormat(conv, "-", false, "", 'c'), ch);
    }
    if (conv.kind == 'd' || conv.kind == 'i') {
        if (isSigned)
            return PrintSigned(conv, sValue);
        if (uValue <= static_cast<unsigned long long>(LLONG_MAX) || !conv.length.empty())
            return PrintSigned(conv, static_cast<long long>(uValue));
        Conversion asUnsigned = conv;
        asUnsigned.kind = 'u';
        return PrintUnsigned(asUnsigned, uValue);
    }
    if (!isSigned)
        return PrintUnsigned(conv, uValue);
    // A negative int shows as the unsigned int printf would show.
    if (sValue < 0 && sValue >= INT_MIN && conv.length.empty())
        return PrintUnsigned(conv, static_cast<unsigned int>(static_cast<int>(sValue)));
    return PrintUnsigned(conv, static_cast<unsigned long long>(sValue));
}

// Texts are padded and cut here, so that a text holding a zero byte is not
// cut short.
std::string PrintText(const Conversion& conv, const std::string& value)
{
    std::string out = value;
    if (conv.precision && out.size() > static_cast<size_t>(*conv.precision))
        out.resize(static_cast<size_t>(*conv.precision));
    if (conv.width && out.size() < static_cast<size_t>(*conv.width)) {
        const std::string pad(static_cast<size_t>(*conv.width) - out.size(), ' ');
        const bool left = conv.flags.find('-') != std::string::npos;
        out = left ? out + pad : pad + out;
    }
    return out;
}

std::string_view KindName(const DruString::FormatArg& arg)
{
    if (std::holds_alternative<std::string>(arg))
        return "a text";
    if (std::holds_alternative<double>(arg))
        return "a floating-point number";
    return "an integer";
}

// The value of arg for conv, or nothing when the kinds do not match.
std::optional<std::string> Convert(const Conversion& conv, const DruString::FormatArg& arg)
{
    switch (conv.kind) {
    case 's':
        if (const auto* text = std::get_if<std::string>(&arg))
            return PrintText(conv, *text);
        return std::nullopt;
    case 'f':
    case 'e':
    case 'g':
        if (const auto* number = std::get_if<double>(&arg))
            return Print(PrintfFormat(conv, "-+ #0", true, "", conv.kind), *number);
        return std::nullopt;
    default:
        if (std::holds_alternative<long long>(arg) || std::holds_alternative<unsigned long long>(arg))
            return PrintInteger(conv, arg);
        return std::nullopt;
    }
}

} // namespace

bool DruString::FormatArgs(const CString& format, std::span<const FormatArg> args)
{
    const std::string text = format.str(); // format may be this very string
    std::string out;
    out.reserve(text.size());
    std::string problem;
    size_t used = 0;

    for (size_t pos = 0; pos < text.size();) {
        const size_t percent = text.find('%', pos);
        if (percent == std::string::npos) {
            out.append(text, pos);
            break;
        }
        out.append(text, pos, percent - pos);
        if (text.compare(percent, 2, "%%") == 0) {
            out += '%';
            pos = percent + 2;
            continue;
        }
        size_t end = percent + 1;
        const std::optional<Conversion> conv = ParseConversion(text, percent, end);
        const std::string written = text.substr(percent, end - percent);
        pos = end;
        if (!conv) {
            if (problem.empty())
                problem = "\"" + written + "\" is not a conversion it knows";
            out += written;
            continue;
        }
        if (used >= args.size()) {
            if (problem.empty())
                problem = "the conversion \"" + written + "\" has no argument";
            out += written;
            continue;
        }
        // A mismatched argument is still consumed, so that the ones after
        // it keep their places.
        const FormatArg& arg = args[used++];
        if (std::optional<std::string> value = Convert(*conv, arg)) {
            out += *value;
        } else {
            if (problem.empty())
                problem = "the conversion \"" + written + "\" was given " + std::string(KindName(arg));
            out += written;
        }
    }

    const bool matched = problem.empty() && used == args.size();
    if (!problem.empty())
        ZunTrace("DruString::Format: %s; it is left as written in \"%s\".\n", problem.c_str(), text.c_str());
    if (used < args.size()) {
        ZunTrace("DruString::Format: %zu argument(s) not used by the format \"%s\".\n", args.size() - used,
                 text.c_str());
    }
    static_cast<CString&>(*this) = CString(std::move(out));
    return matched;
}

bool DruString::LoadMessage(unsigned number, const char* facility, int /*language: one set of texts*/)
{
    std::string name = facility ? facility : "";
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const DruMessageFiles::Lookup found = DruMessageFiles::Find(number, name);
    if (found.text) {
        static_cast<CString&>(*this) = CString(*found.text);
        return true;
    }
    static_cast<CString&>(*this) =
        CString("Message " + std::to_string(number) + " of facility " + (name.empty() ? "(none)" : name) +
                " is missing (" + found.problem + "). Check the message files below the installation home.");
    return false;
}
