/*
 * Performs a person's actions on the window model. Each action first checks the control with
 * RequireTakes, then moves the focus to it; the change of state and the parent's notification
 * follow, where the action has them. Because the check comes first, a control it refuses throws
 * DesktopError before anything has changed. Setting a check state or a selection from code raises
 * nothing in the model, so these functions send those notifications themselves.
 */
#include "toolkit/userinput.h"

#include <string>

#include "toolkit/controls.h"
#include "toolkit/desktop.h"

namespace {

std::string Describe(const CWnd& control) { return "control " + std::to_string(control.GetDlgCtrlID()); }

void RequireInput(const CWnd& control)
{
    // IsWindowEnabled and IsWindowVisible answer for one window only, so the walk goes from the
    // control up through its parents. The message names the control even when a parent is the
    // cause.
    for (const CWnd* window = &control; window; window = window->GetParent()) {
        if (!window->IsWindowEnabled())
            throw DesktopError(Describe(control) + " takes no input: it is disabled.");
        if (!window->IsWindowVisible())
            throw DesktopError(Describe(control) + " takes no input: it is hidden.");
    }
    if (!control.IsCreated())
        throw DesktopError(Describe(control) + " takes no input: its window does not exist.");
}

// Tests the kind before the state, so a disabled control of the wrong kind is reported for its
// kind. Callers may cast to T once this returns.
template <class T> void Require(CWnd& control, const char* kind)
{
    if (!control.IsKindOf(T::GetThisClass()))
        throw DesktopError(Describe(control) + " is not " + kind + ".");
    RequireInput(control);
}

bool IsRadio(const CWnd& window) { return window.GetKind() == CWnd::Kind::RadioButton; }

// Checks the radio button and clears the other buttons of its group.
void CheckInGroup(CWnd& radio)
{
    CWnd* parent = radio.GetParent();
    if (!parent) {
        radio.SetCheck(BST_CHECKED);
        return;
    }
    // Relies on the radio being among its parent's children: the search runs until it finds it.
    const auto& siblings = parent->GetChildren();
    size_t at = 0;
    while (siblings[at] != &radio)
        ++at;
    // Walks back to the button that starts the group. With A, B, C and D, where A and D start
    // groups, a click on C gives first = 0; the loop below then sets A, B and C and stops at D.
    size_t first = at;
    while (first > 0 && !siblings[first]->StartsGroup() && IsRadio(*siblings[first - 1]))
        --first;
    for (size_t i = first; i < siblings.size() && IsRadio(*siblings[i]); ++i) {
        if (i > first && siblings[i]->StartsGroup())
            break;
        siblings[i]->SetCheck(siblings[i] == &radio ? BST_CHECKED : BST_UNCHECKED);
    }
}

} // namespace

namespace UserInput {

void RequireTakes(CWnd& control, UserAction::Type type)
{
    using Type = UserAction::Type;
    switch (type) {
    case Type::Type:
    case Type::Replace:
        Require<CEdit>(control, "an edit field");
        return;
    case Type::Click:
        Require<CButton>(control, "a button");
        return;
    case Type::Select:
        if (control.IsKindOf(RUNTIME_CLASS(CListBox)))
            RequireInput(control);
        else
            Require<CComboBox>(control, "a list");
        return;
    case Type::DoubleClick:
    case Type::CancelSelection:
        Require<CListBox>(control, "a list box");
        return;
    case Type::Focus:
    case Type::Choose:
        RequireInput(control);
        return;
    default:
        return; // the sheet's and the dialogs' actions name no control
    }
}

void Focus(CWnd& control)
{
    RequireTakes(control, UserAction::Type::Focus);
    control.SetFocus();
}

void Type(CWnd& edit, const CString& text)
{
    RequireTakes(edit, UserAction::Type::Type);
    edit.SetFocus();
    auto& field = static_cast<CEdit&>(edit);
    // One character per call: typing "12" into an empty field shows the page "1" and then "12". An
    // empty text only moves the focus.
    for (const char& ch : text.str())
        field.ReplaceSel(std::string_view(&ch, 1));
}

void ReplaceText(CWnd& edit, const CString& text)
{
    RequireTakes(edit, UserAction::Type::Replace);
    edit.SetFocus();
    edit.SetWindowText(text);
}

void Click(CWnd& control)
{
    RequireTakes(control, UserAction::Type::Click);
    control.SetFocus();
    // The check state is settled before BN_CLICKED goes out, so the page's handler reads the new
    // state.
    if (control.GetKind() == CWnd::Kind::RadioButton)
        CheckInGroup(control);
    else if (control.GetKind() == CWnd::Kind::CheckBox)
        control.SetCheck(control.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    control.NotifyParent(BN_CLICKED);
}

void Select(CWnd& list, int index)
{
    RequireTakes(list, UserAction::Type::Select);
    list.SetFocus();
    if (auto* listBox = list.IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(&list) : nullptr) {
        if (index < 0 || index >= listBox->GetCount())
            throw DesktopError(Describe(list) + " has no entry " + std::to_string(index) + ".");
        listBox->SetCurSel(index);
        if (listBox->Notifies())
            list.NotifyParent(LBN_SELCHANGE);
        return;
    }
    auto& combo = static_cast<CComboBox&>(list);
    if (index < 0 || index >= combo.GetCount())
        throw DesktopError(Describe(list) + " has no entry " + std::to_string(index) + ".");
    combo.SetCurSel(index);
    list.NotifyParent(CBN_SELCHANGE);
}

void DoubleClick(CWnd& list, int index)
{
    RequireTakes(list, UserAction::Type::DoubleClick);
    // Select sends LBN_SELCHANGE before LBN_DBLCLK follows, and throws on a bad index before
    // either. The check above is still needed, since Select also accepts a combo box, which the
    // cast below must not get.
    Select(list, index);
    if (static_cast<CListBox&>(list).Notifies())
        list.NotifyParent(LBN_DBLCLK);
}

void CancelSelection(CWnd& list)
{
    RequireTakes(list, UserAction::Type::CancelSelection);
    auto& listBox = static_cast<CListBox&>(list);
    list.SetFocus();
    listBox.SetCurSel(-1);
    if (listBox.Notifies())
        list.NotifyParent(LBN_SELCANCEL);
}

void Choose(CWnd& control, int index)
{
    RequireTakes(control, UserAction::Type::Choose);
    control.SetFocus();
    if (!control.OnChooseButton(index))
        throw DesktopError(Describe(control) + " has no button " + std::to_string(index) + ".");
}

} // namespace UserInput
