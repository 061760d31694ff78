// The reader of a resource module's dialog templates (format in resourcemodule.h).

#include <charconv>
#include <set>
#include <stdexcept>

#include "toolkit/resourcemodule.h"

namespace {

struct Token {
    std::string text;
    // Kept apart from the text because the quotes are stripped: "5" in quotes is no number and
    // "GROUP" in quotes is no flag.
    bool quoted = false;
};

struct KindName {
    ControlKind kind;
    const char* name;
};

// Read in both directions, by ControlKindName and ControlKindFromName, so a new kind needs one
// entry here to be both parsed and named.
constexpr KindName kKinds[] = {
    {ControlKind::Static, "STATIC"},     {ControlKind::Edit, "EDIT"},         {ControlKind::PushButton, "PUSHBUTTON"},
    {ControlKind::Radio, "RADIO"},       {ControlKind::CheckBox, "CHECKBOX"}, {ControlKind::ListBox, "LISTBOX"},
    {ControlKind::ComboBox, "COMBOBOX"}, {ControlKind::GroupBox, "GROUPBOX"}, {ControlKind::RadioGroup, "RADIOGROUP"},
};

struct FlagName {
    ControlFlag flag;
    const char* name;
};

constexpr FlagName kFlags[] = {
    {CF_GROUP, "GROUP"},   {CF_DISABLED, "DISABLED"}, {CF_HIDDEN, "HIDDEN"},
    {CF_NOTIFY, "NOTIFY"}, {CF_SORT, "SORT"},         {CF_READONLY, "READONLY"},
};

// Parses line by line in one pass: Read splits the text, Tokenize cuts a line into words and
// texts, and ReadLine dispatches on the first word. m_open says whether a dialog is being filled;
// if so, it is the last one in m_dialogs. The first fault throws, so no partial result gets out.
class TemplateReader {
public:
    TemplateReader(std::string_view text, const std::string& source) : m_text(text), m_source(source) {}

    std::vector<DialogTemplate> Read()
    {
        size_t start = 0;
        // With <= the piece after the last line feed is read too, even when it is empty. When no
        // line feed is left, end becomes the text size and start moves past it, which ends the
        // loop.
        while (start <= m_text.size()) {
            size_t end = m_text.find('\n', start);
            if (end == std::string_view::npos)
                end = m_text.size();
            // Counted before the line is read, so that Fail names the current line, starting at 1.
            ++m_line;
            std::string_view line = m_text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ReadLine(Tokenize(line));
            start = end + 1;
        }
        // Reports the line of the unclosed DIALOG, since the end of the file would not show which
        // one lacks its END.
        if (m_open)
            Fail(m_openLine, "DIALOG " + std::to_string(m_dialogs.back().id) + " has no END");
        return std::move(m_dialogs);
    }

private:
    // Being noreturn, it lets value-returning methods such as Flag end in a Fail call without a
    // return.
    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw std::runtime_error(m_source + ":" + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void Fail(const std::string& what) const { Fail(m_line, what); }

    // Quotes and '#' also end a bare word, so STATIC"a"#b gives the word STATIC and the text a,
    // without spaces between them. An empty text "" still yields a token, so it counts towards the
    // number a statement needs.
    std::vector<Token> Tokenize(std::string_view line) const
    {
        std::vector<Token> tokens;
        size_t i = 0;
        while (i < line.size()) {
            const char ch = line[i];
            if (ch == ' ' || ch == '\t') {
                ++i;
            } else if (ch == '#') {
                break;
            } else if (ch == '"') {
                Token token{"", true};
                for (++i;; ++i) {
                    if (i >= line.size())
                        Fail("the text has no closing quote");
                    if (line[i] == '"')
                        break;
                    if (line[i] == '\\') {
                        // The backslash is dropped and the character after it is kept, so a\"b in
                        // a text becomes a"b. Skipping it here also hides an escaped quote from
                        // the test for the closing one.
                        if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
                            Fail("only \\\" and \\\\ may follow a backslash in a text");
                        ++i;
                    }
                    token.text += line[i];
                }
                ++i;
                // Without this check, "a"5 would pass as two tokens.
                if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
                    Fail("a space must follow the closing quote");
                tokens.push_back(std::move(token));
            } else {
                Token token;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' && line[i] != '"')
                    token.text += line[i++];
                tokens.push_back(std::move(token));
            }
        }
        return tokens;
    }

    // Takes a whole bare word as a decimal number within low and high, both included.
    long Number(const Token& token, const char* what, long low, long high) const
    {
        long value = 0;
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        // from_chars stops at the first character that does not fit, so 12x gives 12 with end
        // before last; comparing the two refuses it. A value too large for long comes back as an
        // error.
        if (token.quoted || token.text.empty() || error != std::errc() || end != last)
            Fail(std::string("the ") + what + " must be a number, not \"" + token.text + "\"");
        if (value < low || value > high)
            Fail(std::string("the ") + what + " " + token.text + " is out of range (" + std::to_string(low) + " to " +
                 std::to_string(high) + ")");
        return value;
    }

    std::string Text(const Token& token, const char* what) const
    {
        if (!token.quoted)
            Fail(std::string("the ") + what + " must be in double quotes, not " + token.text);
        return token.text;
    }

    // Blank and comment-only lines arrive without tokens and are allowed anywhere, inside a dialog
    // or between dialogs.
    void ReadLine(const std::vector<Token>& tokens)
    {
        if (tokens.empty())
            return;
        const Token& keyword = tokens[0];
        if (keyword.quoted)
            Fail("a line must start with a keyword, not a text");
        if (keyword.text == "DIALOG")
            ReadDialog(tokens);
        else if (keyword.text == "END")
            ReadEnd(tokens);
        else if (const std::optional<ControlKind> kind = ControlKindFromName(keyword.text))
            ReadControl(*kind, tokens);
        else
            Fail("unknown keyword " + keyword.text);
    }

    void ReadDialog(const std::vector<Token>& tokens)
    {
        if (m_open)
            Fail("DIALOG inside DIALOG " + std::to_string(m_dialogs.back().id) + " (END missing?)");
        if (tokens.size() != 5)
            Fail("DIALOG takes an id, a caption, a width and a height");
        DialogTemplate dialog;
        dialog.id = static_cast<unsigned>(Number(tokens[1], "dialog id", 1, 65535));
        dialog.caption = Text(tokens[2], "caption");
        dialog.width = static_cast<int>(Number(tokens[3], "width", 1, 32767));
        dialog.height = static_cast<int>(Number(tokens[4], "height", 1, 32767));
        // insert reports false for an id already in the set, which covers the whole file, not just
        // the open dialog.
        if (!m_dialogIds.insert(dialog.id).second)
            Fail("dialog id " + std::to_string(dialog.id) + " is used twice");
        // Pushed before m_open is set, because code that sees m_open reads m_dialogs.back().
        m_dialogs.push_back(std::move(dialog));
        m_open = true;
        m_openLine = m_line;
        // Control ids need be unique only within one dialog, so the set starts empty for each.
        m_controlIds.clear();
    }

    void ReadEnd(const std::vector<Token>& tokens)
    {
        if (!m_open)
            Fail("END without DIALOG");
        if (tokens.size() != 1)
            Fail("END takes nothing after it");
        m_open = false;
    }

    void ReadControl(ControlKind kind, const std::vector<Token>& tokens)
    {
        if (!m_open)
            Fail(tokens[0].text + " outside a DIALOG");
        // Keyword, id, text and four geometry values make seven tokens; whatever follows from
        // index 7 on is read as flags.
        if (tokens.size() < 7)
            Fail(tokens[0].text + " takes an id, a text, x, y, width and height, then flags");
        ControlTemplate control;
        control.kind = kind;
        control.id = static_cast<int>(Number(tokens[1], "control id", -1, 65535));
        // The range -1 to 65535 lets 0 through, so it is refused separately.
        if (control.id == 0)
            Fail("control id 0 is not allowed; use -1 for a control without id");
        control.text = Text(tokens[2], "control text");
        control.x = static_cast<int>(Number(tokens[3], "x", 0, 32767));
        control.y = static_cast<int>(Number(tokens[4], "y", 0, 32767));
        control.width = static_cast<int>(Number(tokens[5], "width", 1, 32767));
        control.height = static_cast<int>(Number(tokens[6], "height", 1, 32767));
        for (size_t i = 7; i < tokens.size(); ++i)
            control.flags |= Flag(tokens[i]);
        // The test for IDC_STATIC comes first, so -1 never enters the set and any number of labels
        // may carry it.
        if (control.id != IDC_STATIC && !m_controlIds.insert(control.id).second)
            Fail("control id " + std::to_string(control.id) + " is used twice in DIALOG " +
                 std::to_string(m_dialogs.back().id));
        m_dialogs.back().controls.push_back(std::move(control));
    }

    // Gives the bit for one flag word. ReadControl combines the bits with OR, so repeating a flag
    // changes nothing. Flags are not checked against the kind of control.
    unsigned Flag(const Token& token) const
    {
        if (!token.quoted) {
            for (const FlagName& flag : kFlags) {
                if (token.text == flag.name)
                    return flag.flag;
            }
        }
        Fail("unknown flag " + token.text);
    }

    std::string_view m_text;
    // A reference, so the caller's string must outlive the reader; ParseTemplates uses the reader
    // within a single expression.
    const std::string& m_source;
    int m_line = 0;
    std::vector<DialogTemplate> m_dialogs;
    std::set<unsigned> m_dialogIds;
    std::set<int> m_controlIds;
    bool m_open = false;
    int m_openLine = 0;
};

} // namespace

const char* ControlKindName(ControlKind kind)
{
    for (const KindName& entry : kKinds) {
        if (entry.kind == kind)
            return entry.name;
    }
    // Reached only for a value that has no entry in kKinds.
    return "?";
}

std::optional<ControlKind> ControlKindFromName(std::string_view name)
{
    for (const KindName& entry : kKinds) {
        if (name == entry.name)
            return entry.kind;
    }
    return std::nullopt;
}

std::vector<DialogTemplate> ResourceModule::ParseTemplates(std::string_view text, const std::string& source)
{
    return TemplateReader(text, source).Read();
}
