/*
 * Turns user actions into scenario lines and back, both from the one table kForms. Writing looks
 * up the form by action type and appends its parts, filling each slot from the action or from a
 * label. Reading splits the line into tokens, picks the form whose leading words they begin with,
 * then matches the rest word by word and stores each slot's value. The split forms are made once,
 * on first use, and found by a form's position in kForms, so the helpers need references into that
 * table and not copies of its rows.
 */
#include "toolkit/useraction.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "toolkit/actiontext.h"

namespace {

using ActionText::Token;

// Every action's written form: words to match and slots to fill. Describe
// fills a form, Parse matches one, so the two cannot drift apart.
struct Form {
    UserAction::Type type;
    std::string_view pattern;
};

// Each action type needs a row here, and the array size must grow with it. Words are separated by
// exactly one space, because a second one would make an empty word and the matching code reads the
// first character of each. No form's leading words begin another's, so the order of the rows does
// not decide which form a line matches.
constexpr std::array<Form, 14> kForms = {{
    {UserAction::Type::Type, "type $text into $control"},
    {UserAction::Type::Replace, "replace the text of $control with $text"},
    {UserAction::Type::Click, "click $control"},
    {UserAction::Type::Select, "select entry $entry of $control"},
    {UserAction::Type::DoubleClick, "double-click entry $entry of $control"},
    {UserAction::Type::CancelSelection, "cancel the selection of $control"},
    {UserAction::Type::Focus, "move the focus to $control"},
    {UserAction::Type::Choose, "choose button $index of $control"},
    {UserAction::Type::Press, "press $button"},
    {UserAction::Type::Tab, "show page $index"},
    {UserAction::Type::Paint, "repaint"},
    {UserAction::Type::Answer, "answer $answer"},
    {UserAction::Type::PickFile, "pick the file $text"},
    {UserAction::Type::CancelFile, "cancel the file dialog"},
}};

const Form& FormOf(UserAction::Type type)
{
    // The search result is used without a check for the end, so it relies on the table having a
    // row for the type.
    return *std::find_if(kForms.begin(), kForms.end(), [type](const Form& form) { return form.type == type; });
}

std::vector<std::string_view> WordsOf(std::string_view pattern)
{
    // The views point into the pattern, which must outlive them; the patterns in kForms are string
    // literals. "press $button" gives "press" and "$button".
    std::vector<std::string_view> words;
    while (!pattern.empty()) {
        const size_t space = pattern.find(' ');
        words.push_back(pattern.substr(0, space));
        pattern = space == std::string_view::npos ? std::string_view() : pattern.substr(space + 1);
    }
    return words;
}

// The words of a form, split once.
const std::vector<std::string_view>& WordsOf(const Form& form)
{
    static const auto split = [] {
        std::array<std::vector<std::string_view>, kForms.size()> words;
        for (size_t i = 0; i < kForms.size(); ++i)
            words[i] = WordsOf(kForms[i].pattern);
        return words;
    }();
    // The distance from the start of the table is the form's index, which holds only for a
    // reference to an element of kForms.
    return split[static_cast<size_t>(&form - kForms.data())];
}

// A form as runs of its words, each followed by the slot after it (none at
// the end): "replace the text of " $control, " with " $text. Made once, so
// that describing a keystroke appends a few runs.
struct FormPart {
    std::string_view words;
    std::string_view slot;
};

const std::vector<FormPart>& PartsOf(const Form& form)
{
    static const auto split = [] {
        std::array<std::vector<FormPart>, kForms.size()> parts;
        for (size_t i = 0; i < kForms.size(); ++i) {
            std::string_view pattern = kForms[i].pattern;
            while (!pattern.empty()) {
                const size_t slot = pattern.find('$');
                if (slot == std::string_view::npos) {
                    parts[i].push_back({pattern, {}});
                    break;
                }
                // A slot at the end has no space after it, so find gives npos and min cuts it to
                // the pattern's length. In "type $text into $control" the first slot runs from 5
                // to 10, giving "type " with "$text"; the next round starts at " into " and keeps
                // its leading space.
                const size_t end = std::min(pattern.find(' ', slot), pattern.size());
                parts[i].push_back({pattern.substr(0, slot), pattern.substr(slot, end - slot)});
                pattern.remove_prefix(end);
            }
        }
        return parts;
    }();
    return split[static_cast<size_t>(&form - kForms.data())];
}

// The answers a message box takes, by the name of their button.
constexpr std::pair<int, std::string_view> kAnswers[] = {
    {IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"}};

std::string AnswerText(int answer)
{
    for (const auto& [id, name] : kAnswers) {
        if (id == answer)
            return std::string(name);
    }
    // An answer without a name is written as its number, which AnswerOf reads back.
    return std::to_string(answer);
}

std::optional<int> AnswerOf(const Token& token)
{
    // A number is taken as the id itself, whether or not kAnswers lists it; only then are the
    // names tried.
    if (auto number = ActionText::NumberOf(token))
        return number;
    for (const auto& [id, name] : kAnswers) {
        if (token.IsWord(name))
            return id;
    }
    return std::nullopt;
}

void AppendNumber(std::string& line, int number)
{
    // A 32-bit int needs at most 11 characters with its sign, so the conversion always fits.
    // to_chars writes no terminator, hence the append by range.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    line.append(digits, written.ptr);
}

// The label and entry text a written action names its control and entry by, if any.
struct Names {
    // Null means no name was given, and the number in the action is written instead.
    const CString* control = nullptr;
    const CString* entry = nullptr;
};

// Writes the value for one slot. A new slot needs a first letter of its own after the dollar sign,
// or it falls into another's case; unknown letters are written as an answer.
void AppendSlot(std::string& line, std::string_view slot, const UserAction& action, Names names)
{
    // The slots differ in their first letter.
    switch (slot[1]) {
    case 't': // $text
        ActionText::AppendQuoted(line, action.text.str());
        return;
    case 'c': // $control
        if (names.control)
            ActionText::AppendQuoted(line, names.control->str());
        else
            AppendNumber(line, action.id);
        return;
    case 'e': // $entry
        if (names.entry)
            ActionText::AppendQuoted(line, names.entry->str());
        else
            AppendNumber(line, action.index);
        return;
    case 'i': // $index
        AppendNumber(line, action.index);
        return;
    case 'b': // $button
        line += SheetButtonName(action.button);
        return;
    default: // $answer
        line += AnswerText(action.index);
    }
}

void AppendLine(std::string& line, const UserAction& action, Names names)
{
    const Form& form = FormOf(action.type);
    // An estimate to save regrowing the string: a label longer than the spare 16 characters only
    // costs another allocation.
    line.reserve(line.size() + form.pattern.size() + action.text.str().size() + 16);
    for (const FormPart& part : PartsOf(form)) {
        line += part.words;
        if (!part.slot.empty())
            AppendSlot(line, part.slot, action, names);
    }
}

// Fills the slot from token; false when the token does not fit it.
bool FillSlot(std::string_view slot, const Token& token, WrittenAction& written)
{
    UserAction& action = written.action;
    if (slot == "$text") {
        // Text must be quoted even when it is a number, so "type 12 into 12533" is refused.
        if (token.kind != Token::Kind::Quoted)
            return false;
        action.text = token.text;
        return true;
    }
    // A quoted name goes into the label or entry text and leaves the number in the action at its
    // default, to be resolved later; a bare number goes straight into the action. So click
    // "Browse" sets controlLabel, and click 12533 sets id.
    if (slot == "$control" || slot == "$entry") {
        if (token.kind == Token::Kind::Quoted) {
            (slot == "$control" ? written.controlLabel : written.entryText) = CString(token.text);
            return true;
        }
        const auto number = ActionText::NumberOf(token);
        if (!number)
            return false;
        (slot == "$control" ? action.id : action.index) = *number;
        return true;
    }
    if (slot == "$index") {
        const auto number = ActionText::NumberOf(token);
        if (number)
            action.index = *number;
        return number.has_value();
    }
    if (slot == "$button") {
        // Only a bare word names a button; a quoted "Next" is refused.
        const auto button = token.kind == Token::Kind::Word ? SheetButtonNamed(token.text) : std::nullopt;
        if (button)
            action.button = *button;
        return button.has_value();
    }
    // What is left is $answer. A slot added to the patterns needs its own branch above this one,
    // and its own wording in SlotName.
    const auto answer = AnswerOf(token);
    if (answer)
        action.index = *answer;
    return answer.has_value();
}

std::string SlotName(std::string_view slot)
{
    if (slot == "$text")
        return "a quoted text";
    if (slot == "$control")
        return "a control id or a quoted label";
    if (slot == "$entry")
        return "an entry number or a quoted entry text";
    if (slot == "$index")
        return "a number";
    if (slot == "$button")
        return "a button name (OK, Apply, Cancel, Back, Next, Finish)";
    return "yes, no, ok, cancel or an answer id";
}

// How far tokens follow the form's leading words before the first slot.
size_t LeadingWordsMatched(const Form& form, const std::vector<Token>& tokens)
{
    // Counting stops at the first slot, the first differing word or the end of the tokens, so a
    // short line gives a smaller count and no read past its end.
    const auto& words = WordsOf(form);
    size_t matched = 0;
    while (matched < words.size() && matched < tokens.size() && words[matched][0] != '$' &&
           tokens[matched].IsWord(words[matched]))
        ++matched;
    return matched;
}

// For "replace the text of $control with $text" this is 4; for a form without slots it is the
// number of all its words.
size_t LeadingWordCount(const Form& form)
{
    const auto& words = WordsOf(form);
    return static_cast<size_t>(
        std::find_if(words.begin(), words.end(), [](std::string_view w) { return w[0] == '$'; }) - words.begin());
}

// The form whose leading words the tokens begin with, if any.
const Form* FormStartingTokens(const std::vector<Token>& tokens)
{
    for (const Form& form : kForms) {
        const size_t leading = LeadingWordCount(form);
        // All the leading words must match. "cancel the file dialog" agrees with only 2 of the 4
        // in "cancel the selection of", so the search goes on to the form that matches all 4.
        if (leading > 0 && LeadingWordsMatched(form, tokens) == leading)
            return &form;
    }
    return nullptr;
}

bool Fail(std::string* why, std::string reason)
{
    // The reason is optional, and the result is always false so that a caller can return it
    // directly.
    if (why)
        *why = std::move(reason);
    return false;
}

// Compares position by position, one token for each word of the form. On failure written may
// already hold the type and some slots, so a caller must discard it, as Parse does.
bool MatchForm(const Form& form, const std::vector<Token>& tokens, WrittenAction& written, std::string* why)
{
    const auto& words = WordsOf(form);
    written.action.type = form.type;
    for (size_t at = 0; at < words.size(); ++at) {
        // With only "type" and a quoted text given, this stops at the third word, "into".
        if (at >= tokens.size())
            return Fail(why, "the action \"" + std::string(form.pattern) + "\" is cut short");
        const std::string_view word = words[at];
        if (word[0] != '$') {
            if (!tokens[at].IsWord(word))
                return Fail(why, "expected \"" + std::string(word) + "\" in \"" + std::string(form.pattern) + "\"");
        } else if (!FillSlot(word, tokens[at], written)) {
            return Fail(why, "expected " + SlotName(word) + " in place of \"" + tokens[at].text + "\"");
        }
    }
    // The words all matched, so the token at words.size() is the first one too many, such as "now"
    // in "repaint now".
    if (tokens.size() > words.size())
        return Fail(why, "unexpected \"" + tokens[words.size()].text + "\" after the action");
    return true;
}

} // namespace

const char* SheetButtonName(CPropertySheet::Button button)
{
    switch (button) {
    case CPropertySheet::Button::Back:
        return "Back";
    case CPropertySheet::Button::Next:
        return "Next";
    case CPropertySheet::Button::Finish:
        return "Finish";
    case CPropertySheet::Button::Cancel:
        return "Cancel";
    case CPropertySheet::Button::OK:
        return "OK";
    case CPropertySheet::Button::Apply:
        return "Apply";
    }
    return "?";
}

std::optional<CPropertySheet::Button> SheetButtonNamed(std::string_view name)
{
    using Button = CPropertySheet::Button;
    // Compares with the names SheetButtonName writes, so each spelling is kept in one place. A
    // button added there must join this list to be read back. The comparison is exact: "next"
    // finds nothing.
    for (const Button button :
         {Button::Back, Button::Next, Button::Finish, Button::Cancel, Button::OK, Button::Apply}) {
        if (name == SheetButtonName(button))
            return button;
    }
    return std::nullopt;
}

// Without a label or entry text, the control and the entry are written by their numbers.
std::string UserAction::Describe() const { return WrittenAction{*this, std::nullopt, std::nullopt}.Describe(); }

void UserAction::AppendDescription(std::string& line) const { AppendLine(line, *this, {}); }

std::string WrittenAction::Describe() const
{
    std::string line;
    AppendDescription(line);
    return line;
}

void WrittenAction::AppendDescription(std::string& line) const
{
    // The pointers refer to this object's own optionals and are used only during the call; null
    // selects the number.
    AppendLine(line, action, {controlLabel ? &*controlLabel : nullptr, entryText ? &*entryText : nullptr});
}

// Read from the pattern itself, so it follows any change to the table. "show page $index" has no
// control slot and gives false.
bool UserAction::NamesControl() const { return FormOf(type).pattern.find("$control") != std::string_view::npos; }

std::optional<UserAction> UserAction::Parse(std::string_view line)
{
    const auto written = WrittenAction::Parse(line);
    // A line that names its control or entry by quoted text parses as a WrittenAction, but has no
    // id or index to act on yet, so it gives none here.
    if (!written || !written->IsResolved())
        return std::nullopt;
    return written->action;
}

std::optional<WrittenAction> WrittenAction::Parse(std::string_view line, std::string* why)
{
    const auto tokens = ActionText::Tokenize(line, why);
    if (!tokens)
        return std::nullopt;
    // Choosing the form by its leading words first lets a later mistake be reported against that
    // form, and not as an unknown line.
    const Form* form = FormStartingTokens(*tokens);
    if (!form) {
        Fail(why, "not an action: \"" + std::string(line) + "\"");
        return std::nullopt;
    }
    WrittenAction written;
    if (!MatchForm(*form, *tokens, written, why))
        return std::nullopt;
    return written;
}

bool WrittenAction::LooksLikeAction(std::string_view line)
{
    const auto tokens = ActionText::Tokenize(line);
    // Only the beginning is checked, so "press" with a wrong button name still gives true although
    // Parse refuses it. A line that cannot be split into tokens gives false.
    return tokens && FormStartingTokens(*tokens) != nullptr;
}
