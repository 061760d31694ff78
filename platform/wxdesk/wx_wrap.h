#pragma once
// Message texts broken into lines of a readable width: a message box is as
// wide as its longest line, and a run's result naming a long path would
// otherwise stretch it across the screen and past it.

#include <functional>

#include <wx/string.h>

class wxMessageDialogBase;
class wxWindow;

// text with every line no wider than width, as measure tells widths: broken
// at blanks, and a word wider than a line (a path) before one of its '/',
// or anywhere in it when it has none. Its own line breaks are kept, and
// no character but the blanks where a line was broken is lost.
wxString WrapToWidth(const wxString& text, int width, const std::function<int(const wxString&)>& measure);

// The width a message box's lines wrap at: about sixty characters of the
// desktop's font, and never more than the screen of window (the box's
// parent; null: the first screen) leaves.
int MessageLineWidth(const wxWindow* window);

// Wraps a message box's text (before it is shown) to MessageLineWidth.
void WrapMessage(wxMessageDialogBase& dialog);
