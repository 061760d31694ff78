#pragma once
// A person's actions on the window model, as every desktop performs them.
// A disabled or hidden control (or one on a disabled or hidden window)
// takes no input: the action raises DesktopError saying so.

#include "toolkit/cstring.h"
#include "toolkit/useraction.h"

class CWnd;

namespace UserInput {

// Raises DesktopError, as the action itself would, when control cannot take
// an action of this type: it is of another kind, or it takes no input. The
// actions below check with it; a desktop that performs an action through
// widgets of its own calls it first, so that every desktop refuses alike.
void RequireTakes(CWnd& control, UserAction::Type type);

// Focus moves to the edit field, then each character arrives with its own
// text-changed notification, as typing does.
void Type(CWnd& edit, const CString& text);
// The whole text replaced at once (a paste over a selection): one notification.
void ReplaceText(CWnd& edit, const CString& text);
// Focus moves to the control (an edit field losing it reports so first);
// a radio button is checked and the others of its group cleared, a check
// box toggles; then the click notification.
void Click(CWnd& control);
// List box or combo box entry; the list notifies when it is made to.
void Select(CWnd& list, int index);
void DoubleClick(CWnd& list, int index);
// The person cancels the list's selection.
void CancelSelection(CWnd& list);
void Focus(CWnd& control);
// Button index of a radio group control.
void Choose(CWnd& control, int index);

} // namespace UserInput
