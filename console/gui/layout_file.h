#pragma once
// The graphical console's layout from one start to the next: the journal
// pane's height, in $XDG_CONFIG_HOME/sorv/sorvgui-layout (else
// ~/.config/sorv/...). A missing or unreadable file gives the defaults; a
// file that cannot be written loses the layout and nothing else.

#include <optional>
#include <string>

namespace layout_file {

std::string Path();
std::optional<int> LoadJournalHeight();
// False, with the reason in problem, when the file could not be written.
bool SaveJournalHeight(int height, std::string& problem);

} // namespace layout_file
