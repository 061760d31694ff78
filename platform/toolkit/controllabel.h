#pragma once
// Controls named as a person sees them: by the caption a dialog template
// gives a button, or, for a field or a list without text of its own, by the
// text of the static label or the option written just before it ("&File
// name:" names the edit field that follows, "Size of new files:" the field
// beside that radio button). Mnemonic marks never count; a name may also
// leave out a trailing ':' or "...", the arrows of "&Add >" and "< &Remove",
// and the words after its first ones ("Size" for "Size of new files").

#include <optional>
#include <string>
#include <vector>

#include "toolkit/cstring.h"
#include "toolkit/resourcemodule.h"

namespace ControlLabel {

// The text as shown: mnemonic marks removed ("&&" stays one '&').
std::string Shown(const CString& text);
// The label of the control with this id in the template, or none.
std::optional<std::string> Of(const DialogTemplate& dialog, int id);
// The ids of the controls named by label, among those of the kinds given
// (all kinds when empty): the closest match only (exactly as shown before
// without a trailing ':' and the like; a control's own caption before a
// label borrowed from the control before; whole words before first words).
// Empty when none fits.
std::vector<int> Find(const DialogTemplate& dialog, const CString& label, const std::vector<ControlKind>& kinds = {});

} // namespace ControlLabel
