#pragma once
// Conversions between the window model's values and wx's.

#include <wx/image.h>
#include <wx/string.h>

#include "toolkit/cstring.h"
#include "toolkit/wnd.h"

// The model's texts are UTF-8.
wxString ToWx(const CString& text);
CString FromWx(const wxString& text);

// A file dialog filter "Name (*.x)|*.x|All (*.*)|*.*||" as a wx wildcard:
// the same pairs without the closing "||".
wxString WildcardFromFilter(const CString& filter);

// A page's pixel surface (0xRRGGBB) as an image of the same size.
wxImage ImageFromSurface(const CWnd::Surface& surface);

// A message box style as wx dialog flags, and a wx answer as the model's.
long MessageStyleToWx(unsigned style);
int AnswerFromWx(int wxAnswer);
