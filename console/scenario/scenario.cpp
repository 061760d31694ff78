/*
 * Reads the text of a scenario into a list of steps, refusing it at the first line that does not
 * fit. ParseScenario takes each line, puts in the variables, has ReadStep turn it into a start,
 * check, command or action through a Reader over its tokens, and then checks the step against what
 * was started last. That last start is the only state carried from line to line; it gives a bare
 * "drop" its object and tells which pages a control may be on. Helpers report a fault by throwing
 * LineFault, which ParseScenario turns into a ScenarioError with the file and line.
 */
#include "console/scenario/scenario.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "backup/sorvtswids.h"
#include "console/scenario/scenariocommands.h"
#include "console/scenario/scenariocontrols.h"
#include "redolog/sorvrgids.h"
#include "redolog/sorvrmids.h"
#include "toolkit/actiontext.h"

namespace {

using ActionText::Token;
using Tokens = std::vector<Token>;

// A fault of the line being read; the reader adds the file and line.
struct LineFault {
    std::string reason;
};

// Does not return, and callers rely on that: they use an optional or a pointer right after the
// test that refuses it. The LineFault is caught only in ParseScenario's loop, so code that may
// refuse has to run inside its try.
[[noreturn]] void Refuse(const std::string& reason) { throw LineFault{reason}; }

// Works on the raw line before it is cut into tokens, so a value is read as if it had been written
// there. A '$' without '{' is copied as it is. With dir set to /tmp/x, "${dir}/a.sql" becomes
// "/tmp/x/a.sql".
std::string Substitute(const std::string& line, const std::map<std::string, std::string>& variables)
{
    std::string out;
    for (size_t at = 0; at < line.size();) {
        if (line.compare(at, 2, "${") != 0) {
            out += line[at++];
            continue;
        }
        const size_t end = line.find('}', at);
        if (end == std::string::npos)
            Refuse("a variable is not closed with '}'");
        // Skips the two characters of "${" and stops before '}': for "${dir}" at 0, end is 5 and
        // the name is the 3 characters from 2.
        const std::string name = line.substr(at + 2, end - at - 2);
        const auto found = variables.find(name);
        if (found == variables.end()) {
            std::string known;
            for (const auto& [variable, value] : variables)
                known += (known.empty() ? "" : ", ") + ("${" + variable + "}");
            Refuse("there is no variable ${" + name + "}; there are " + known);
        }
        out += found->second;
        // Goes on behind the '}' of the line, not inside the value, so a "${" within a value is
        // not replaced again and values cannot loop.
        at = end + 1;
    }
    return out;
}

// Reads tokens one by one, refusing what does not fit.
class Reader {
public:
    explicit Reader(const Tokens& tokens) : m_tokens(tokens) {}

    bool AtEnd() const { return m_at >= m_tokens.size(); }
    // The pointer leads into the token list, not to a copy, so it stays good after the reader
    // moves on; ReadCheck uses it that way in its last message.
    const Token* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_at]; }
    // Moves on only when the word fits. That lets callers try one keyword after another on the
    // same token.
    bool TakeWord(std::string_view word)
    {
        if (Peek() && Peek()->IsWord(word)) {
            ++m_at;
            return true;
        }
        return false;
    }
    // The form is the whole phrase the line should have had; it appears only in the message.
    void Expect(std::string_view word, const char* form)
    {
        if (!TakeWord(word))
            Refuse("expected \"" + std::string(word) + "\" in \"" + form + "\"");
    }
    const Token& Next(const char* what)
    {
        if (AtEnd())
            Refuse(std::string("expected ") + what + " at the end of the line");
        return m_tokens[m_at++];
    }
    // Checks that the token is a number but not its range; a caller with a limit tests it itself,
    // as ReadFileCheck does for line numbers.
    long long Number(const char* what)
    {
        const Token& token = Next(what);
        const auto number = ActionText::NumberOf(token);
        if (!number)
            Refuse(std::string("expected ") + what + " in place of \"" + token.text + "\"");
        return *number;
    }
    std::string Quoted(const char* what)
    {
        const Token& token = Next(what);
        if (token.kind != Token::Kind::Quoted)
            Refuse(std::string("expected ") + what + " in quotes in place of \"" + token.text + "\"");
        return token.text;
    }
    // A word, number or quoted text.
    std::string Text(const char* what) { return Next(what).text; }
    // Takes everything left, possibly nothing, and drops the difference between words, numbers and
    // quoted text. End() always passes afterwards, so callers that need at least one entry must
    // check for it.
    std::vector<std::string> Rest()
    {
        std::vector<std::string> rest;
        while (!AtEnd())
            rest.push_back(m_tokens[m_at++].text);
        return rest;
    }
    // Called once a form has been read in full; without it, surplus words would be ignored and a
    // mistyped line would pass.
    void End()
    {
        if (!AtEnd())
            Refuse("unexpected \"" + m_tokens[m_at].text + "\" at the end of the line");
    }
    // A control by id or by quoted label.
    WrittenAction Control()
    {
        // Fills either the label or the id, never both. A bare word is refused, which keeps
        // control labels apart from keywords.
        const Token& token = Next("a control id or a quoted label");
        WrittenAction control;
        if (token.kind == Token::Kind::Quoted)
            control.controlLabel = CString(token.text);
        else if (const auto id = ActionText::NumberOf(token))
            control.action.id = *id;
        else
            Refuse("expected a control id or a quoted label in place of \"" + token.text + "\"");
        return control;
    }

private:
    // A reference, so the tokens must outlive the reader; ReadStep holds them in a local for as
    // long as it reads.
    const Tokens& m_tokens;
    size_t m_at = 0;
};

ScenarioStart ReadStart(Reader& in)
{
    ScenarioStart start;
    if (in.TakeWord("group")) {
        start.kind = ScenarioStart::Kind::Group;
        // Kept as text like a member's file, so ResolveDrop can copy the name without regard to
        // the kind.
        start.name = std::to_string(in.Number("a group number"));
    } else if (in.TakeWord("member")) {
        start.kind = ScenarioStart::Kind::Member;
        start.name = in.Text("the member's file");
    } else if (in.TakeWord("new")) {
        if (in.TakeWord("group")) {
            start.kind = ScenarioStart::Kind::NewGroup;
        } else if (in.TakeWord("member")) {
            start.kind = ScenarioStart::Kind::NewMember;
            // The group is optional: "start new member" alone leaves start.group as it was.
            if (in.TakeWord("in")) {
                in.Expect("group", "start new member in group N");
                start.group = std::to_string(in.Number("a group number"));
            }
        } else {
            Refuse("expected \"group\" or \"member\" after \"start new\"");
        }
    } else if (in.TakeWord("backup")) {
        start.kind = ScenarioStart::Kind::Backup;
        // The names run to the end of the line, so nothing can follow them. The first is also kept
        // as the name.
        start.names = in.Rest();
        if (start.names.empty())
            Refuse("name at least one tablespace: start backup NAME [NAME ...]");
        start.name = start.names.front();
    } else {
        Refuse("expected group N, member FILE, new group, new member [in group N] or backup NAME... after \"start\"");
    }
    in.End();
    return start;
}

// "drop group N", "drop member FILE", or "drop" alone: the name is then
// the selected object's, found by the reader.
ScenarioStart ReadDrop(Reader& in)
{
    // The kind is preset to DropGroup, but for "drop" alone it means nothing yet: the empty name
    // marks the object as open, and ResolveDrop sets both.
    ScenarioStart start;
    start.kind = ScenarioStart::Kind::DropGroup;
    if (in.TakeWord("group")) {
        start.name = std::to_string(in.Number("a group number"));
    } else if (in.TakeWord("member")) {
        start.kind = ScenarioStart::Kind::DropMember;
        start.name = in.Text("the member's file");
    } else if (!in.AtEnd()) {
        Refuse("expected group N or member FILE after \"drop\", or nothing to drop the object started last");
    }
    in.End();
    return start;
}

// A command line may end in "expect status N": the exit status the command
// should end with, when it is not 0 (a drop answered no ends with 1).
void ReadExpectedStatus(ScenarioStep& step)
{
    std::vector<std::string>& words = step.command;
    const size_t count = words.size();
    // Only the last three words are searched, so an earlier "expect" stays an argument of the
    // command. Of the five words "show 3 expect status 1" the search starts at index 2, finds
    // "expect" there, sets the status to 1 and leaves "show 3".
    const auto at = std::find(words.begin() + static_cast<long>(count < 3 ? 0 : count - 3), words.end(), "expect");
    if (at == words.end())
        return;
    // An "expect" among the last words must begin the complete ending: "show expect" is refused,
    // not passed on. The distance is tested first, so at[1] and at[2] exist when they are read.
    if (words.end() - at != 3 || at[1] != "status")
        Refuse("expected \"expect status N\" at the end of the command line");
    const std::string& number = at[2];
    // At most three digits, so std::stoi can neither throw nor overflow; 256 to 999 are then
    // refused by the comparison.
    const bool digits = !number.empty() && number.size() <= 3 && std::all_of(number.begin(), number.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch)) != 0;
    });
    if (!digits || std::stoi(number) > 255)
        Refuse("expected an exit status from 0 to 255 in place of \"" + number + "\"");
    // number refers to an element of words, so it must be read before the erase removes it.
    step.commandStatus = std::stoi(number);
    words.erase(at, words.end());
}

// The object "drop" alone drops: the group or member started (or dropped)
// last, as the console's tree keeps it selected.
void ResolveDrop(ScenarioStart& drop, const std::optional<ScenarioStart>& started)
{
    // A drop that names its object stays as written.
    if (!drop.name.empty())
        return;
    using Kind = ScenarioStart::Kind;
    // Only a group, a member or an earlier drop can be taken up. After a new group, a new member
    // or a backup there is no selected object, and the line is refused.
    if (!started || !(started->kind == Kind::Group || started->kind == Kind::Member || started->IsDrop()))
        Refuse("nothing is selected to drop: start group N or start member FILE first, or write drop group N or "
               "drop member FILE");
    // After "start group 3", a bare "drop" becomes DropGroup with the name "3"; after "start
    // member FILE" it becomes DropMember with that file. A second bare "drop" takes the same
    // object again.
    drop.kind = started->kind == Kind::Group || started->kind == Kind::DropGroup ? Kind::DropGroup : Kind::DropMember;
    drop.name = started->name;
}

// ReadCheck accepts these words after a control and stores the one it finds unchanged in
// check.state, so the code that evaluates a check must know the same spellings.
const std::vector<std::string> kStates = {"enabled", "disabled", "checked", "unchecked", "visible", "hidden"};

void ReadFileCheck(Reader& in, ScenarioCheck& check)
{
    // The word "file" is already taken here, and ReadCheck calls End() afterwards, so this
    // function need not look for surplus words.
    check.text = in.Quoted("the file's path");
    if (in.TakeWord("line")) {
        check.kind = ScenarioCheck::Kind::FileLine;
        check.number = in.Number("a line number");
        if (check.number < 1)
            Refuse("lines count from 1");
        check.texts = {in.Quoted("the line's text")};
    } else if (in.TakeWord("lines")) {
        check.kind = ScenarioCheck::Kind::FileLines;
        check.number = in.Number("a number of lines");
    } else if (in.TakeWord("sha256")) {
        check.kind = ScenarioCheck::Kind::FileSha256;
        check.texts = {in.Text("a SHA-256 in hexadecimal")};
        const std::string& hex = check.texts.front();
        // Tests length and digits only, so a shortened or mistyped sum is refused while reading.
        // The letters keep the case they were written in.
        if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(), [](char ch) { return std::isxdigit(ch) != 0; }))
            Refuse("a SHA-256 is 64 hexadecimal digits");
    } else {
        Refuse("expected line N \"TEXT\", lines N or sha256 HEX after the file");
    }
}

ScenarioCheck ReadCheck(Reader& in)
{
    using Kind = ScenarioCheck::Kind;
    ScenarioCheck check;
    const Token* first = in.Peek();
    if (!first)
        Refuse("expected what to check after \"expect\"");
    // A quoted label or a number in first place means a check on a control; the other checks begin
    // with a plain word. That is why a label has to be quoted, even one that reads like "page".
    if (first->kind != Token::Kind::Word) {
        check.control = in.Control();
        const std::string word = in.Text("a state, text \"TEXT\" or entries");
        if (word == "text") {
            check.kind = Kind::ControlText;
            check.text = in.Quoted("the control's text");
        } else if (word == "entries") {
            check.kind = Kind::Entries;
            // The list may be empty, which is accepted as a check with no entries named.
            check.texts = in.Rest();
        } else if (std::find(kStates.begin(), kStates.end(), word) != kStates.end()) {
            check.kind = Kind::Control;
            check.state = word;
        } else {
            Refuse("expected enabled, disabled, checked, unchecked, visible, hidden, text or entries in place of \"" +
                   word + "\"");
        }
    } else if (in.TakeWord("preview")) {
        check.kind = Kind::Preview;
        check.text = in.Quoted("the statement");
    } else if (in.TakeWord("message")) {
        check.kind = Kind::Message;
        // QRX is recorded. QRB is taken without being stored, so writing it means the same as
        // leaving the facility out.
        if (in.TakeWord("QRX"))
            check.facility = "QRX";
        else
            in.TakeWord("QRB");
        const Token& what = in.Next("a message number or a quoted text");
        if (what.kind == Token::Kind::Quoted)
            check.text = what.text;
        else if (const auto number = ActionText::NumberOf(what))
            check.number = *number;
        else
            Refuse("expected a message number or a quoted text in place of \"" + what.text + "\"");
    } else if (in.TakeWord("no")) {
        if (in.TakeWord("message")) {
            check.kind = Kind::NoMessage;
        } else {
            in.Expect("file", "expect no file \"PATH\"");
            check.kind = Kind::NoFile;
            check.text = in.Quoted("the file's path");
        }
    } else if (in.TakeWord("page")) {
        check.kind = Kind::Page;
        check.number = in.Number("a dialog id");
    } else if (in.TakeWord("buttons")) {
        check.kind = Kind::Buttons;
        // The names are joined by single blanks in the order written, "Back Next" for example; a
        // line that names no button is stored as "none".
        const std::vector<std::string> names = in.Rest();
        for (const std::string& name : names) {
            if (name != "Back" && name != "Next" && name != "Finish" && name != "none")
                Refuse("expected Back, Next, Finish or none in place of \"" + name + "\"");
        }
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : " ") + name;
        check.text = text.empty() ? "none" : text;
    } else if (in.TakeWord("button")) {
        check.kind = Kind::SheetButton;
        check.text = in.Text("a button name");
        // Asks the same lookup for the name as is declared for sheet buttons elsewhere, so a
        // misspelt button is refused here.
        if (!SheetButtonNamed(check.text))
            Refuse("expected OK, Apply, Cancel, Back, Next or Finish in place of \"" + check.text + "\"");
        check.state = in.Text("enabled or disabled");
        if (check.state != "enabled" && check.state != "disabled")
            Refuse("expected enabled or disabled in place of \"" + check.state + "\"");
    } else if (in.TakeWord("result")) {
        check.kind = Kind::Result;
        check.text = in.Text("ok, cancel, finish or a number");
        // Text() has dropped the token's kind, so a Number token is built again to let ActionText
        // decide whether the text is a number.
        if (check.text != "ok" && check.text != "cancel" && check.text != "finish" &&
            !ActionText::NumberOf(Token{Token::Kind::Number, check.text}))
            Refuse("expected ok, cancel, finish or a number in place of \"" + check.text + "\"");
    } else if (in.TakeWord("file")) {
        ReadFileCheck(in, check);
    } else if (in.TakeWord("groups")) {
        check.kind = Kind::Groups;
        check.texts = in.Rest();
    } else if (in.TakeWord("members")) {
        in.Expect("of", "expect members of group N \"FILE\" ...");
        in.Expect("group", "expect members of group N \"FILE\" ...");
        check.kind = Kind::Members;
        check.number = in.Number("a group number");
        check.texts = in.Rest();
    } else if (in.TakeWord("tablespaces")) {
        check.kind = Kind::Tablespaces;
        check.texts = in.Rest();
    } else if (in.TakeWord("statement")) {
        check.kind = Kind::Statement;
        check.text = in.Quoted("the statement");
    } else if (in.TakeWord("statements")) {
        check.kind = Kind::Statements;
        check.number = in.Number("a number of statements");
    } else {
        Refuse("there is no check \"expect " + first->text + "\"");
    }
    // Reached by every branch that did not refuse, so each form is held to its exact length in one
    // place.
    in.End();
    return check;
}

ScenarioStep ReadStep(const std::string& line)
{
    std::string why;
    const auto tokens = ActionText::Tokenize(line, &why);
    if (!tokens)
        Refuse(why);
    ScenarioStep step;
    Reader in(*tokens);
    // These four keywords are tried before the actions, so an action beginning with one of them
    // would never reach WrittenAction::Parse.
    if (in.TakeWord("start")) {
        step.kind = ScenarioStep::Kind::Start;
        step.start = ReadStart(in);
    } else if (in.TakeWord("expect")) {
        step.kind = ScenarioStep::Kind::Check;
        step.check = ReadCheck(in);
    } else if (in.TakeWord("drop")) {
        step.kind = ScenarioStep::Kind::Start;
        step.start = ReadDrop(in);
    } else if (in.TakeWord("command")) {
        step.kind = ScenarioStep::Kind::Command;
        step.command = in.Rest();
        // Has to come before the test for an empty command: "command expect status 1" has no words
        // left once the ending is cut off, and is then refused.
        ReadExpectedStatus(step);
        if (step.command.empty())
            Refuse("name the console command: command NAME [OPTIONS]");
    } else {
        // An action is parsed from the line itself, not from the tokens. Parse's reason is shown
        // only when the line looks like an action; otherwise the first word is reported, which
        // exists because ParseScenario skips lines without tokens.
        const auto action = WrittenAction::Parse(line, &why);
        if (!action)
            Refuse(WrittenAction::LooksLikeAction(line) ? why
                                                        : "unknown action or check: \"" + (*tokens)[0].text + "\"");
        step.kind = ScenarioStep::Kind::Action;
        step.action = *action;
    }
    return step;
}

// Whether the step names a control that none of the started pages has.
void CheckControls(const ScenarioStep& step, const ScenarioStart& start)
{
    // Stays null for a step that names no control, and such a step passes. Only actions fill
    // kinds; for a check the list stays empty.
    const WrittenAction* named = nullptr;
    std::vector<ControlKind> kinds;
    if (step.kind == ScenarioStep::Kind::Action && step.action.action.NamesControl()) {
        named = &step.action;
        kinds = ScenarioControls::KindsFor(step.action.action.type);
    } else if (step.kind == ScenarioStep::Kind::Check && (step.check.kind == ScenarioCheck::Kind::Control ||
                                                          step.check.kind == ScenarioCheck::Kind::ControlText ||
                                                          step.check.kind == ScenarioCheck::Kind::Entries)) {
        named = &step.check.control;
    }
    if (!named)
        return;
    // A drop has no dialogs to search, so it gets a message of its own that tells what to do
    // first.
    if (start.IsDrop())
        Refuse("the drop before this line opens no page: start the object's pages first");
    // Searches all the pages of the started object, not the one in front, so a control on a later
    // backup page passes here.
    if (const std::string problem = ScenarioControls::NotOnAnyPage(*named, kinds, start.Dialogs()); !problem.empty())
        Refuse(problem);
}

} // namespace

std::vector<unsigned> ScenarioStart::Dialogs() const
{
    // A new object uses the same page as an existing one, and a backup has four. A drop gives an
    // empty list.
    switch (kind) {
    case Kind::Group:
    case Kind::NewGroup:
        return {sorvrg::kPage};
    case Kind::Member:
    case Kind::NewMember:
        return {sorvrm::kPage};
    case Kind::Backup:
        return {sorvtsw::kPageMode, sorvtsw::kPageTablespaces, sorvtsw::kPageDestination, sorvtsw::kPageScript};
    case Kind::DropGroup:
    case Kind::DropMember:
        return {};
    }
    return {};
}

Scenario ParseScenario(const std::string& text, const std::string& file,
                       const std::map<std::string, std::string>& variables, const std::string& writesInside)
{
    Scenario scenario;
    scenario.file = file;
    // An editor may begin the file with a byte order mark; it is no part of the first line.
    const std::string_view bom = "\xEF\xBB\xBF";
    // The mark is cut off before the first line is read; otherwise it would stick to the first
    // keyword, which would then not be recognized.
    std::istringstream lines(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
    std::string line;
    std::optional<ScenarioStart> started;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts every line, blank ones too, so the number in a message is the one an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            const std::string source = Substitute(line, variables);
            const auto tokens = ActionText::Tokenize(source);
            // A line without tokens makes no step. One that cannot be tokenized is not skipped:
            // ReadStep tokenizes it again and refuses it with the reason.
            if (tokens && tokens->empty())
                continue;
            ScenarioStep step = ReadStep(source);
            step.line = number;
            step.source = source;
            // Must come before started is replaced. Otherwise a bare "drop" would be resolved
            // against itself and find no name.
            if (step.kind == ScenarioStep::Kind::Start && step.start.IsDrop())
                ResolveDrop(step.start, started);
            if (step.kind == ScenarioStep::Kind::Start)
                started = step.start;
            else if (step.kind == ScenarioStep::Kind::Action && !started)
                Refuse("an action before any start: begin with start group N, start backup NAME, ...");
            // Before the first start there are no pages to search, so a check on a control passes
            // unexamined there; actions were already refused above.
            if (started)
                CheckControls(step, *started);
            if (step.kind == ScenarioStep::Kind::Command) {
                // Asked while reading, so a command that is refused stops the scenario before its
                // steps are handed over.
                const std::string refusal =
                    ScenarioCommands::Refusal(step.command, writesInside, ScenarioCommands::When::Reading);
                if (!refusal.empty())
                    Refuse(refusal);
            }
            scenario.steps.push_back(std::move(step));
        } catch (const LineFault& fault) {
            throw ScenarioError(file, number, fault.reason);
        }
    }
    scenario.lines = number;
    // The fault is reported at the last line read, or at 0 for an empty text.
    if (scenario.steps.empty())
        throw ScenarioError(file, number, "the scenario has no steps");
    return scenario;
}
