// The reader of a resource module's bitmaps: XPM 3 in its C-array text form.

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>
#include <stdexcept>

#include "toolkit/resourcemodule.h"

namespace {

// One quoted string of the file with the line it starts on, so that faults found after the scan
// can still name their place.
struct Literal {
    std::string text;
    int line = 0;
};

struct NamedColour {
    const char* name;
    std::uint32_t rgb;
};

// The names a drawing program is likely to write; anything else is given as #RRGGBB.
constexpr NamedColour kNamedColours[] = {
    {"white", 0xFFFFFF},    {"black", 0x000000},    {"red", 0xFF0000},       {"green", 0x00FF00},
    {"blue", 0x0000FF},     {"yellow", 0xFFFF00},   {"cyan", 0x00FFFF},      {"magenta", 0xFF00FF},
    {"gray", 0xBEBEBE},     {"grey", 0xBEBEBE},     {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
    {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9},
};

// Works in two steps: Scan gathers the quoted strings and ignores the C code around them, then
// Read takes them in order as the values line, the colour table and the pixel rows. Each string is
// used once, through the index next.
class XpmReader {
public:
    XpmReader(std::string_view text, const std::string& source) : m_text(text), m_source(source) {}

    BitmapResource Read()
    {
        Scan();
        size_t next = 0;
        if (m_literals.empty())
            Fail(m_line, "no image data (no quoted strings)");
        const Literal& values = m_literals[next++];
        std::istringstream header(values.text);
        long width = 0, height = 0, colours = 0, charsPerPixel = 0;
        // Only the first four numbers are taken; anything after them on the values line is not
        // looked at.
        if (!(header >> width >> height >> colours >> charsPerPixel))
            Fail(values.line, "the values line must give width, height, number of colours and characters per pixel");
        // Checked before any size is computed: the largest product, 4096 x 4096, is 16777216 and
        // fits a long, so the reserve below cannot overflow.
        if (width < 1 || height < 1 || width > 4096 || height > 4096)
            Fail(values.line, "the size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
        if (charsPerPixel != 1 && charsPerPixel != 2)
            Fail(values.line, "only 1 or 2 characters per pixel are read, not " + std::to_string(charsPerPixel));
        if (colours < 1 || colours > 4096)
            Fail(values.line, "the number of colours " + std::to_string(colours) + " is out of range");
        const size_t cpp = static_cast<size_t>(charsPerPixel);

        std::map<std::string, std::uint32_t> table;
        for (long i = 0; i < colours; ++i) {
            if (next >= m_literals.size())
                Fail(m_line, "the file ends inside the colour table");
            const Literal& entry = m_literals[next++];
            // Guards the substr calls below. The key is cut by position and not by words, since a
            // space is a valid pixel character: with one character per pixel, "  c None" has the
            // key " " and leaves " c None" for Colour.
            if (entry.text.size() < cpp)
                Fail(entry.line, "a colour entry must start with its " + std::to_string(cpp) + " pixel characters");
            const std::string key = entry.text.substr(0, cpp);
            // Colour runs before emplace, so a bad colour is reported ahead of a duplicate key.
            if (!table.emplace(key, Colour(entry, entry.text.substr(cpp))).second)
                Fail(entry.line, "the pixel characters \"" + key + "\" are defined twice");
        }

        BitmapResource bitmap;
        bitmap.width = static_cast<int>(width);
        bitmap.height = static_cast<int>(height);
        bitmap.pixels.reserve(static_cast<size_t>(width * height));
        for (long y = 0; y < height; ++y) {
            // m_line stands at the end of the file after Scan, which is where the missing row
            // would have been.
            if (next >= m_literals.size())
                Fail(m_line, "the file ends after " + std::to_string(y) + " of " + std::to_string(height) + " rows");
            const Literal& row = m_literals[next++];
            // An exact length means the steps of cpp below cut whole keys: a width of 16 with 2
            // characters per pixel needs 32 characters. It also gives every row width pixels,
            // which At relies on.
            if (row.text.size() != static_cast<size_t>(width) * cpp)
                Fail(row.line, "row " + std::to_string(y + 1) + " has " + std::to_string(row.text.size()) +
                                   " characters, not " + std::to_string(static_cast<size_t>(width) * cpp));
            for (size_t at = 0; at < row.text.size(); at += cpp) {
                const auto found = table.find(row.text.substr(at, cpp));
                if (found == table.end())
                    Fail(row.line, "row " + std::to_string(y + 1) + " uses the undefined pixel \"" +
                                       row.text.substr(at, cpp) + "\"");
                bitmap.pixels.push_back(found->second);
            }
        }
        // Anything after the rows is an extension block, which a bitmap does not need.
        return bitmap;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw std::runtime_error(m_source + ":" + std::to_string(line) + ": " + what);
    }

    // Collects the string literals in order, skipping comments; checks the header comment.
    void Scan()
    {
        bool sawHeader = false;
        size_t i = 0;
        m_line = 1;
        while (i < m_text.size()) {
            const char ch = m_text[i];
            if (ch == '\n') {
                ++m_line;
                ++i;
            } else if (ch == '/' && i + 1 < m_text.size() && m_text[i + 1] == '*') {
                const size_t end = m_text.find("*/", i + 2);
                if (end == std::string_view::npos)
                    Fail(m_line, "a comment is not closed");
                const std::string_view comment = m_text.substr(i + 2, end - i - 2);
                // The marker counts only before the first string; a later comment with XPM in it
                // changes nothing.
                if (comment.find("XPM") != std::string_view::npos && m_literals.empty())
                    sawHeader = true;
                // The scan jumps over the whole comment, so its line feeds must be added here or
                // later faults would name too low a line.
                for (char c : comment)
                    m_line += c == '\n';
                i = end + 2;
            } else if (ch == '"') {
                if (!sawHeader)
                    Fail(m_line, "not an XPM 3 file: the /* XPM */ comment must come first");
                Literal literal{"", m_line};
                for (++i;; ++i) {
                    if (i >= m_text.size() || m_text[i] == '\n')
                        Fail(literal.line, "a string is not closed on its line");
                    if (m_text[i] == '"')
                        break;
                    // Steps over the backslash and takes the next character as it is, so an
                    // escaped quote does not end the string. Before a line feed the backslash
                    // stays, and the next turn refuses the unclosed string.
                    if (m_text[i] == '\\' && i + 1 < m_text.size() && m_text[i + 1] != '\n')
                        ++i;
                    literal.text += m_text[i];
                }
                ++i;
                m_literals.push_back(std::move(literal));
            } else {
                ++i;
            }
        }
        // Reached when the text holds neither the marker nor a string; a string without the marker
        // has already failed above.
        if (!sawHeader)
            Fail(1, "not an XPM 3 file: the /* XPM */ comment is missing");
    }

    // The colour of one table entry: "c" (colour visual) first, then the grey
    // and mono ones; the symbolic name is not needed.
    std::uint32_t Colour(const Literal& entry, const std::string& rest) const
    {
        std::istringstream words(rest);
        std::map<std::string, std::string> byVisual;
        std::string word, visual;
        while (words >> word) {
            if (word == "c" || word == "m" || word == "g" || word == "g4" || word == "s") {
                visual = word;
                // Creates an empty entry, so that a key with no colour after it is found and
                // refused below instead of being passed over.
                byVisual[visual];
            } else if (visual.empty()) {
                Fail(entry.line, "expected a visual key (c, m, g, g4 or s) before \"" + word + "\"");
            } else {
                std::string& value = byVisual[visual];
                // Joins the words of a name with spaces: "c light gray" stores "light gray" under
                // c.
                value += value.empty() ? word : " " + word;
            }
        }
        // The first key present decides, even if its colour turns out to be invalid; there is no
        // falling back to the next one. Words under s are accepted but not used.
        for (const char* key : {"c", "g", "g4", "m"}) {
            const auto found = byVisual.find(key);
            if (found == byVisual.end())
                continue;
            if (found->second.empty())
                Fail(entry.line, std::string("the ") + key + " key has no colour");
            return ColourValue(entry, found->second);
        }
        Fail(entry.line, "the colour entry has no c, g or m colour");
    }

    // Turns a colour into 0xRRGGBB. The value must not be empty, because front is read at once;
    // Colour checks that first.
    std::uint32_t ColourValue(const Literal& entry, const std::string& value) const
    {
        if (value.front() == '#') {
            const std::string digits = value.substr(1);
            const size_t per = digits.size() / 3;
            unsigned long long raw = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), raw, 16);
            // The digits must split into three equal channels of 1 to 4 each, so raw holds at most
            // 48 bits and the shifts below stay within its 64. Stray characters leave end short of
            // the last digit.
            if (digits.size() % 3 != 0 || per < 1 || per > 4 || error != std::errc() ||
                end != digits.data() + digits.size())
                Fail(entry.line, "the colour " + value + " is not of the form #RGB, #RRGGBB or #RRRRGGGGBBBB");
            std::uint32_t rgb = 0;
            for (int channel = 2; channel >= 0; --channel) {
                const unsigned long long part =
                    (raw >> (4 * per * static_cast<size_t>(channel))) & ((1ull << (4 * per)) - 1);
                const unsigned long long max = (1ull << (4 * per)) - 1;
                // Scales a channel from 0..max to 0..255, rounding to nearest. For #F80 max is 15:
                // F gives 255, 8 gives (2040 + 7) / 15 = 136 and 0 gives 0, so the result is
                // 0xFF8800.
                rgb = (rgb << 8) | static_cast<std::uint32_t>((part * 255 + max / 2) / max);
            }
            return rgb;
        }
        std::string name;
        // Dropping spaces and case makes "Light Gray" match the table's "lightgray".
        for (char c : value) {
            if (c != ' ')
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The pixels hold no transparency, so None is stored as a plain colour and cannot be told
        // from the same colour written out.
        if (name == "none")
            return kPageBackground;
        for (const NamedColour& colour : kNamedColours) {
            if (name == colour.name)
                return colour.rgb;
        }
        Fail(entry.line, "unknown colour name \"" + value + "\"; write it as #RRGGBB");
    }

    std::string_view m_text;
    const std::string& m_source;
    std::vector<Literal> m_literals;
    // Scan moves it on to the last line; Read then uses it for faults at the end of the file.
    int m_line = 1;
};

} // namespace

BitmapResource ResourceModule::ParseXpm(std::string_view text, const std::string& source)
{
    // The reader refers to text and source without copying them, and is gone when this expression
    // ends.
    return XpmReader(text, source).Read();
}
