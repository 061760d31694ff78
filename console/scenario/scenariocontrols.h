#pragma once
// Finding what a scenario line names: a control by id or label on a page,
// a list entry by its text.

#include <string>
#include <vector>

#include "toolkit/resourcemodule.h"
#include "toolkit/useraction.h"

class CWnd;

namespace ScenarioControls {

// The kinds of control an action can be performed on.
std::vector<ControlKind> KindsFor(UserAction::Type type);
// Empty when some dialog of dialogs holds the control written (of one of
// kinds, when given) alone; else why not. Dialogs whose template cannot be
// found are passed over: the run will say so.
std::string NotOnAnyPage(const WrittenAction& written, const std::vector<ControlKind>& kinds,
                         const std::vector<unsigned> dialogs);
// The action with its control and entry looked up on page, the window in
// front. Throws std::invalid_argument saying what is not there.
UserAction Resolve(const WrittenAction& written, const std::vector<ControlKind>& kinds, CWnd& page);
// The control the written reference names on page.
CWnd& ControlOn(const WrittenAction& written, const std::vector<ControlKind>& kinds, CWnd& page);
// The action in a person's words, as a recording writes it: its control by
// the label that names it alone on page, its entry by a text the list
// holds once; by id and place where they do not.
WrittenAction InWords(const UserAction& action, CWnd& page);
// The entries of a list or combo box, in order.
std::vector<std::string> EntriesOf(CWnd& list);

} // namespace ScenarioControls
