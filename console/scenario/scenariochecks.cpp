/*
 * Compares one expected fact of a scenario with the state of the run and returns a sentence about
 * the difference, or nothing when they agree. Mismatch picks the comparison by the kind of check.
 * What was seen comes from the transcript, the page in front, the files, the instance or the
 * statements sent, and usually ends in Compare as two texts. Checks keep no state here, but
 * message checks move context.messagesSeen forward, so their order matters. A check that cannot be
 * made at all, such as one for a control with no page in front, throws std::invalid_argument
 * instead of returning a mismatch.
 */
#include "console/scenario/scenariochecks.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <utility>

#include "console/lazydigest.h"
#include "console/scenario/scenariocontrols.h"
#include "dru/drustring.h"
#include "lumsql/luminstance.h"
#include "toolkit/propertypage.h"
#include "toolkit/propertysheet.h"
#include "toolkit/transcript.h"
#include "toolkit/useraction.h"

namespace {

using Kind = ScenarioCheck::Kind;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Joins with single spaces, so {"1", "2"} gives "1 2". An empty list gives "nothing" on the
// expected and the seen side alike, so two empty lists compare equal.
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text.empty() ? "nothing" : text;
}

// The text in what is put directly before the expected value, so callers end it with a space:
// "page ", "101" and "102" give "expected page 101, seen 102".
std::optional<std::string> Compare(const std::string& what, const std::string& expected, const std::string& seen)
{
    if (expected == seen)
        return std::nullopt;
    return "expected " + what + expected + ", seen " + seen;
}

// A message text with its placeholders as a pattern: "%s" stands for any text.
bool MatchesMessage(const std::string& pattern, const std::string& shown)
{
    std::string expression;
    for (size_t at = 0; at < pattern.size(); ++at) {
        // A '%' counts as a placeholder when a letter follows it; before anything else it stays a
        // literal character.
        if (pattern[at] == '%' && at + 1 < pattern.size() &&
            std::isalpha(static_cast<unsigned char>(pattern[at + 1]))) {
            // In this regex grammar "." does not match line breaks, so the class of all characters
            // lets a placeholder stand for text of several lines.
            expression += "[\\s\\S]*";
            // Takes the whole run of letters, so "%lu" is one placeholder. It stops on the last
            // letter, and the step of the for loop then moves past it.
            while (at + 1 < pattern.size() && std::isalpha(static_cast<unsigned char>(pattern[at + 1])))
                ++at;
            continue;
        }
        // Characters with a meaning in a regex are escaped, so "Done (%s)." becomes "Done
        // \([\s\S]*\)\." and its brackets match as written.
        if (std::string("\\^$.|?*+()[]{}").find(pattern[at]) != std::string::npos)
            expression += '\\';
        expression += pattern[at];
    }
    // The whole shown text must match, not a part of it.
    return std::regex_match(shown, std::regex(expression));
}

// Looks for the message among those not yet passed by an earlier check. A text written in the
// check must be equal to the shown one; without a text, the message is loaded by facility and
// number and used as a pattern.
std::optional<std::string> CheckMessage(const ScenarioCheck& check, CheckContext& context)
{
    const auto messages = context.transcript.EntriesOf(TranscriptEntry::Kind::Message);
    std::string wanted = check.text;
    bool pattern = false;
    if (wanted.empty()) {
        DruString text;
        if (!text.LoadMessage(static_cast<unsigned>(check.number), check.facility.c_str(), 0))
            return "there is no message " + std::to_string(check.number) + " of " + check.facility;
        wanted = text.str();
        pattern = true;
    }
    std::vector<std::string> seen;
    // Messages before the match are passed over and count as seen too. With messagesSeen at 2 and
    // a match at index 3, the next message check begins at index 4.
    for (size_t at = context.messagesSeen; at < messages.size(); ++at) {
        const std::string& shown = messages[at].text.str();
        if (pattern ? MatchesMessage(wanted, shown) : shown == wanted) {
            context.messagesSeen = at + 1;
            return std::nullopt;
        }
        seen.push_back(Quoted(shown));
    }
    // Without a match all messages are used up, just as the search went through all of them.
    context.messagesSeen = messages.size();
    const std::string name = check.text.empty() ? check.facility + " " + std::to_string(check.number) : "";
    return "expected the message " + (name.empty() ? Quoted(wanted) : name + " " + Quoted(wanted)) + ", seen " +
           (seen.empty() ? std::string("no message") : Listed(seen));
}

std::optional<std::string> CheckNoMessage(CheckContext& context)
{
    const auto messages = context.transcript.EntriesOf(TranscriptEntry::Kind::Message);
    // Marks all messages as seen and keeps the old mark. With a mark of 2 and three messages, from
    // is 2 and the third message is the one reported; with two messages the check holds.
    const size_t from = std::exchange(context.messagesSeen, messages.size());
    if (from >= messages.size())
        return std::nullopt;
    return "expected no message, seen " + Quoted(messages[from].text.str());
}

// For checks that make no sense without a page. The exception, unlike a returned mismatch, tells
// the runner that the step could not be carried out.
CWnd& Front(CheckContext& context)
{
    if (!context.front)
        throw std::invalid_argument("no page is in front to check");
    return *context.front;
}

std::optional<std::string> CheckControl(const ScenarioCheck& check, CheckContext& context)
{
    // The empty kinds put no limit on the kind of control that a label may name.
    CWnd& control = ScenarioControls::ControlOn(check.control, {}, Front(context));
    const std::string& state = check.state;
    bool holds = false;
    std::string seen;
    if (state == "enabled" || state == "disabled") {
        // Both sides are reduced to bool before they are compared, so that any nonzero answer of
        // the window counts as enabled.
        holds = (control.IsWindowEnabled() != 0) == (state == "enabled");
        seen = control.IsWindowEnabled() ? "enabled" : "disabled";
    } else if (state == "checked" || state == "unchecked") {
        // A box in the indeterminate state is not BST_CHECKED and so counts as unchecked.
        holds = (control.GetCheck() == BST_CHECKED) == (state == "checked");
        seen = control.GetCheck() == BST_CHECKED ? "checked" : "unchecked";
    } else {
        // Takes the remaining states: "visible" wants a visible window, and any other word is
        // treated as wanting a hidden one.
        holds = (control.IsWindowVisible() != 0) == (state == "visible");
        seen = control.IsWindowVisible() ? "visible" : "hidden";
    }
    if (holds)
        return std::nullopt;
    return "expected control " + std::to_string(control.GetDlgCtrlID()) + " " + state + ", seen " + seen;
}

std::optional<std::string> CheckPage(const ScenarioCheck& check, CheckContext& context)
{
    // Does not go through Front, so a missing page, or a window that is not a property page, is an
    // ordinary mismatch with "none" as the page seen.
    auto* page = context.front && context.front->IsKindOf(RUNTIME_CLASS(CPropertyPage))
                     ? static_cast<CPropertyPage*>(context.front)
                     : nullptr;
    return Compare("page ", std::to_string(check.number), page ? std::to_string(page->GetDialogId()) : "none");
}

std::optional<std::string> CheckSheetButton(const ScenarioCheck& check, CheckContext& context)
{
    // The buttons belong to the sheet, which is reached as the parent of the page in front.
    CWnd* parent = Front(context).GetParent();
    auto* sheet =
        parent && parent->IsKindOf(RUNTIME_CLASS(CPropertySheet)) ? static_cast<CPropertySheet*>(parent) : nullptr;
    if (!sheet)
        throw std::invalid_argument("no sheet is in front to check its buttons");
    const bool enabled = sheet->IsButtonEnabled(*SheetButtonNamed(check.text));
    return Compare("the button " + check.text + " ", check.state, enabled ? "enabled" : "disabled");
}

// Gives the latest entry of the kind in text. A returned value means there was none and text is
// untouched; the callers then write their own message instead of the one returned.
std::optional<std::string> LastOf(const CheckContext& context, TranscriptEntry::Kind kind, std::string& text)
{
    const auto entries = context.transcript.EntriesOf(kind);
    if (entries.empty())
        return std::string("nothing of the kind was shown");
    text = entries.back().text.str();
    return std::nullopt;
}

std::optional<std::string> CheckResult(const ScenarioCheck& check, const CheckContext& context)
{
    // The runner clears the result when a start begins and sets it when the start has returned, so
    // a result check made while a sheet is still open ends here.
    if (!context.result)
        return "expected the result " + check.text + ", but nothing has run to its end yet";
    static const std::vector<std::pair<std::string, int>> names = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"finish", 1}};
    const auto named = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == check.text; });
    // A word that is not in the table is read as a number, so "7" wants 7. Text that is no number
    // makes std::stoi throw std::invalid_argument.
    int wanted = named != names.end() ? named->second : std::stoi(check.text);
    // A wizard that does not finish gives 0, a sheet cancelled IDCANCEL: both are cancel.
    const bool holds = *context.result == wanted || (check.text == "cancel" && *context.result == 0);
    if (holds)
        return std::nullopt;
    return "expected the result " + check.text + ", seen " + std::to_string(*context.result);
}

// Reads the file once for both uses: bytes receives the content unchanged, for the digest, and the
// result holds its lines. Empty when the file cannot be opened.
std::optional<std::vector<std::string>> FileLines(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    std::vector<std::string> lines;
    std::istringstream split(bytes);
    // A final line break adds no empty line: "a\r\nb\r\n" gives the two lines "a" and "b", and an
    // empty file gives none.
    for (std::string line; std::getline(split, line);) {
        // The file is read in binary, so the '\r' of a Windows line ending is still there and has
        // to be dropped before lines are compared.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Sha256(const std::string& bytes) { return Sha256Hex(bytes); }

std::optional<std::string> CheckFile(const ScenarioCheck& check)
{
    std::string bytes;
    const auto lines = FileLines(check.text, bytes);
    // Must come before the test for an unreadable file, since here that is the outcome wanted.
    if (check.kind == Kind::NoFile)
        return lines ? std::optional<std::string>("expected no file " + Quoted(check.text) + ", but it exists")
                     : std::nullopt;
    if (!lines)
        return "expected the file " + Quoted(check.text) + ", but it cannot be read";
    switch (check.kind) {
    case Kind::FileLine: {
        const auto at = static_cast<size_t>(check.number);
        const std::string seen = at <= lines->size() ? Quoted((*lines)[at - 1]) : "no such line";
        return Compare("line " + std::to_string(check.number) + " of " + Quoted(check.text) + " ",
                       Quoted(check.texts.front()), seen);
    }
    case Kind::FileLines:
        return Compare(Quoted(check.text) + " to have lines: ", std::to_string(check.number),
                       std::to_string(lines->size()));
    default: {
        std::string wanted = check.texts.front();
        // Allows the expected digest to be written in capitals; the computed one is compared as
        // Sha256Hex gives it.
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](char ch) { return std::tolower(ch); });
        return Compare("the SHA-256 of " + Quoted(check.text) + " ", wanted, Sha256(bytes));
    }
    }
}

std::optional<std::string> CheckInstance(const ScenarioCheck& check, CheckContext& context)
{
    std::vector<std::string> seen;
    if (check.kind == Kind::Groups) {
        for (const auto& group : context.instance.LogGroups())
            seen.push_back(std::to_string(group.number));
        // The lists are compared as joined text, so the order counts as well: "1 2" does not match
        // "2 1".
        return Compare("the groups ", Listed(check.texts), Listed(seen));
    }
    if (check.kind == Kind::Tablespaces) {
        for (const auto& tablespace : context.instance.Tablespaces())
            seen.push_back(tablespace.name);
        return Compare("the tablespaces ", Listed(check.texts), Listed(seen));
    }
    // If no group has the number, seen stays empty and is reported as "nothing".
    for (const auto& group : context.instance.LogGroups()) {
        if (group.number == check.number)
            seen = group.members;
    }
    return Compare("the members of group " + std::to_string(check.number) + " ", Listed(check.texts), Listed(seen));
}

} // namespace

std::optional<std::string> Mismatch(const ScenarioCheck& check, CheckContext& context)
{
    std::string text;
    switch (check.kind) {
    case Kind::Preview:
        // A value from LastOf means that no such entry exists, so the branch is the failure and
        // the code after it has a text to compare.
        if (auto none = LastOf(context, TranscriptEntry::Kind::Preview, text))
            return "expected the preview " + Quoted(check.text) + ", but no preview was shown";
        return Compare("the preview ", Quoted(check.text), Quoted(text));
    case Kind::Message:
        return CheckMessage(check, context);
    case Kind::NoMessage:
        return CheckNoMessage(context);
    case Kind::Control:
        return CheckControl(check, context);
    case Kind::ControlText:
        return Compare(
            "the text ", Quoted(check.text),
            Quoted(ScenarioControls::ControlOn(check.control, {}, Front(context)).GetWindowTextString().str()));
    case Kind::Entries:
        return Compare(
            "the entries ", Listed(check.texts),
            Listed(ScenarioControls::EntriesOf(ScenarioControls::ControlOn(check.control, {}, Front(context)))));
    case Kind::Page:
        return CheckPage(check, context);
    case Kind::Buttons:
        if (auto none = LastOf(context, TranscriptEntry::Kind::WizardButtons, text))
            return "expected the wizard buttons " + check.text + ", but the wizard set none";
        return Compare("the wizard buttons ", check.text, text);
    case Kind::SheetButton:
        return CheckSheetButton(check, context);
    case Kind::Result:
        return CheckResult(check, context);
    case Kind::FileLine:
    case Kind::FileLines:
    case Kind::FileSha256:
    case Kind::NoFile:
        return CheckFile(check);
    case Kind::Groups:
    case Kind::Members:
    case Kind::Tablespaces:
        return CheckInstance(check, context);
    case Kind::Statement:
        // The statement may stand anywhere among those sent, but its text must be equal. The last
        // one sent is given in the mismatch as a hint of how far the run came.
        if (std::find(context.sent.begin(), context.sent.end(), check.text) != context.sent.end())
            return std::nullopt;
        return "expected the statement " + Quoted(check.text) + " to have been sent, seen " +
               (context.sent.empty() ? std::string("none sent") : Quoted(context.sent.back()) + " sent last");
    case Kind::Statements:
        return Compare("statements sent: ", std::to_string(check.number), std::to_string(context.sent.size()));
    }
    return std::nullopt;
}
