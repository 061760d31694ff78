#pragma once
// A person's action on the windows of a desktop, as a value. It prints
// itself as one line of a scenario ("type \"12\" into 12533", "press Next",
// "answer yes") and Parse reads that line back, so a transcript or a
// recording replays as written: print, parse and print give the same text.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/cstring.h"
#include "toolkit/propertysheet.h"

struct UserAction {
    enum class Type {
        Type,            // type text into control id, character by character
        Replace,         // replace the text of control id at once
        Click,           // click control id
        Select,          // select entry index of list or combo id
        DoubleClick,     // double-click entry index of list id
        CancelSelection, // cancel the selection of list id
        Focus,           // move the focus to control id
        Choose,          // choose button index of radio group control id
        Press,           // press a sheet button
        Tab,             // show page index of a (non-wizard) sheet
        Paint,           // repaint the page in front
        Answer,          // answer a message box
        PickFile,        // choose a file in a file dialog
        CancelFile,      // cancel a file dialog
    };
    Type type = Type::Click;
    int id = 0;
    int index = 0;
    CString text;
    CPropertySheet::Button button = CPropertySheet::Button::OK;

    static UserAction TypeText(int id, const CString& text) { return Make(Type::Type, id, 0, text); }
    static UserAction ReplaceText(int id, const CString& text) { return Make(Type::Replace, id, 0, text); }
    static UserAction ClickOn(int id) { return Make(Type::Click, id); }
    static UserAction SelectEntry(int id, int index) { return Make(Type::Select, id, index); }
    static UserAction DoubleClickEntry(int id, int index) { return Make(Type::DoubleClick, id, index); }
    static UserAction CancelSelectionOf(int id) { return Make(Type::CancelSelection, id); }
    static UserAction FocusOn(int id) { return Make(Type::Focus, id); }
    static UserAction ChooseButton(int id, int index) { return Make(Type::Choose, id, index); }
    static UserAction PressButton(CPropertySheet::Button button) { return {Type::Press, 0, 0, {}, button}; }
    static UserAction ShowTab(int index) { return Make(Type::Tab, 0, index); }
    static UserAction Repaint() { return Make(Type::Paint); }
    static UserAction AnswerWith(int answer) { return Make(Type::Answer, 0, answer); }
    static UserAction PickFileNamed(const CString& path) { return Make(Type::PickFile, 0, 0, path); }
    static UserAction CancelFileDialog() { return Make(Type::CancelFile); }

    std::string Describe() const;
    // Describe()'s text appended to line.
    void AppendDescription(std::string& line) const;
    // The action a Describe() line names; none for any other text.
    static std::optional<UserAction> Parse(std::string_view line);

    // Whether the action is performed on a control of the window in front
    // (and so names one by id).
    bool NamesControl() const;
    // Whether it names a list entry by index.
    bool NamesEntry() const { return type == Type::Select || type == Type::DoubleClick; }

    friend bool operator==(const UserAction&, const UserAction&) = default;

private:
    static UserAction Make(Type type, int id = 0, int index = 0, const CString& text = {},
                           CPropertySheet::Button button = CPropertySheet::Button::OK)
    {
        UserAction action;
        action.type = type;
        action.id = id;
        action.index = index;
        action.text = text;
        action.button = button;
        return action;
    }
};

// An action as a scenario writes it, before the page is known: the control
// may be named by the label or caption its dialog template gives it, and a
// list entry by its text. Resolving these against the page in front gives
// the UserAction.
struct WrittenAction {
    UserAction action;
    std::optional<CString> controlLabel;
    std::optional<CString> entryText;

    bool IsResolved() const { return !controlLabel && !entryText; }
    // The scenario line, with the label and entry text where they are given
    // (a recording in a person's words); Parse reads it back.
    std::string Describe() const;
    void AppendDescription(std::string& line) const;
    // One scenario line; none with the reason in why.
    static std::optional<WrittenAction> Parse(std::string_view line, std::string* why = nullptr);
    // Whether line starts with the words of an action (so an error in it is
    // the action's, not an unknown line).
    static bool LooksLikeAction(std::string_view line);
};

// The name of a sheet button as actions write it, and back.
const char* SheetButtonName(CPropertySheet::Button button);
std::optional<CPropertySheet::Button> SheetButtonNamed(std::string_view name);
