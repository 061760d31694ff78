#pragma once
// A scenario: a person's session with the console's windows, written down
// one action or check a line (the grammar is in docs/scenarios.md). Reading
// one checks all that can be told before anything runs: the words of each
// line, that actions come after a start, and that each control named is on
// one of the pages the started object shows.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/useraction.h"

// Where a run begins: a start, or a drop (the console tree's Drop on a
// group or member, whose question the next lines answer).
struct ScenarioStart {
    enum class Kind { Group, Member, NewGroup, NewMember, Backup, DropGroup, DropMember };
    Kind kind = Kind::Group;
    std::string name;                 // the group number or the member file
    std::vector<std::string> names;   // the tablespaces of a backup
    std::optional<std::string> group; // the group a new member joins
    // The dialogs of the pages this start shows.
    std::vector<unsigned> Dialogs() const;
    bool IsDrop() const { return kind == Kind::DropGroup || kind == Kind::DropMember; }
};

// A check on what the run showed, sent, wrote or left behind.
struct ScenarioCheck {
    enum class Kind {
        Preview,     // text: the statement the sheet previews now
        Message,     // a message shown since the last one checked: number or text
        NoMessage,   // no message shown since the last one checked
        Control,     // control (id or label) in state: enabled, disabled, checked, unchecked, visible, hidden
        ControlText, // control's text is text
        Entries,     // the entries of a list or combo, in order
        Page,        // the dialog id of the page in front
        Buttons,     // the wizard buttons, as "Back Next" or "none"
        SheetButton, // the sheet's button text is offered (state enabled) or not (disabled)
        Result,      // the result of the last start
        FileLine,    // line number of file is text (lines end in LF or CR LF)
        FileLines,   // file has number lines
        FileSha256,  // file's SHA-256 is text
        NoFile,      // file does not exist
        Groups,      // the instance's group numbers, in order
        Members,     // the member files of group number
        Tablespaces, // the instance's tablespaces, in order
        Statement,   // the run sent this statement
        Statements,  // the run sent number statements
    };
    Kind kind = Kind::Preview;
    std::string text;
    std::vector<std::string> texts;
    long long number = 0;
    std::string facility = "QRB"; // of a message by number
    WrittenAction control;        // the control of a Control/ControlText/Entries check (id or label)
    std::string state;
};

struct ScenarioStep {
    enum class Kind { Start, Action, Check, Command };
    Kind kind = Kind::Action;
    int line = 0;
    std::string source; // the line as written, variables put in
    ScenarioStart start;
    WrittenAction action;
    ScenarioCheck check;
    std::vector<std::string> command; // a console command's words
    int commandStatus = 0;            // the exit status the command line expects
};

struct Scenario {
    std::string file;
    int lines = 0;
    std::vector<ScenarioStep> steps;
};

// A scenario refused before anything runs, or a step that cannot be
// carried out as written (a control or an entry that is not there).
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(const std::string& file, int line, const std::string& reason)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason), m_line(line)
    {
    }
    int Line() const { return m_line; }

private:
    int m_line;
};

// Reads text as file; ${NAME} takes the value of variables[NAME] (an
// unknown one is refused). A command line is refused as
// ScenarioCommands::Refusal says, writesInside being the folder its writes
// must lie in (empty: anywhere). Throws ScenarioError at the first fault.
Scenario ParseScenario(const std::string& text, const std::string& file,
                       const std::map<std::string, std::string>& variables, const std::string& writesInside = {});
