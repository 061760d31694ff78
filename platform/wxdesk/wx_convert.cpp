/*
 * Translates texts, file filters, pixel surfaces and message box codes between the toolkit and wx;
 * the functions share no state.
 */
#include "wxdesk/wx_convert.h"

#include <wx/defs.h>

#include "toolkit/wintypes.h"

wxString ToWx(const CString& text) { return wxString::FromUTF8(text.str().data(), text.str().size()); }

CString FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return CString(std::string(utf8.data(), utf8.length()));
}

wxString WildcardFromFilter(const CString& filter)
{
    // Both closing bars go: "Text (*.txt)|*.txt||" becomes "Text (*.txt)|*.txt".
    std::string text = filter.str();
    while (!text.empty() && text.back() == '|')
        text.pop_back();
    return ToWx(CString(text));
}

wxImage ImageFromSurface(const CWnd::Surface& surface)
{
    wxImage image(surface.width, surface.height, false);
    // Three bytes are written per entry, so pixels must hold exactly width * height of them;
    // 0x112233 becomes 0x11, 0x22, 0x33.
    unsigned char* rgb = image.GetData();
    for (std::uint32_t pixel : surface.pixels) {
        *rgb++ = static_cast<unsigned char>(pixel >> 16);
        *rgb++ = static_cast<unsigned char>(pixel >> 8);
        *rgb++ = static_cast<unsigned char>(pixel);
    }
    return image;
}

long MessageStyleToWx(unsigned style)
{
    long flags = (style & MB_YESNO) == MB_YESNO ? wxYES_NO : wxOK;
    if ((style & MB_YESNO) == MB_YESNO && (style & MB_DEFBUTTON2))
        flags |= wxNO_DEFAULT;
    flags |= (style & MB_ICONQUESTION) ? wxICON_QUESTION : wxICON_INFORMATION;
    return flags;
}

int AnswerFromWx(int wxAnswer)
{
    // Other results give IDCANCEL even if the box offered no Cancel; WxDesktop::MessageBox then
    // replaces it.
    switch (wxAnswer) {
    case wxID_YES:
        return IDYES;
    case wxID_NO:
        return IDNO;
    case wxID_OK:
        return IDOK;
    default:
        return IDCANCEL;
    }
}
