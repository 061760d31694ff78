#include "wxdesk/wx_wrap.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

namespace {

constexpr int kCharactersPerLine = 60;
// What a message box puts beside its text: the icon, the borders, the
// window manager's frame.
constexpr int kBoxMargins = 120;

// How much of word (at least one character) goes on a line of its own.
size_t FirstPiece(const wxString& word, int width, const std::function<int(const wxString&)>& measure)
{
    size_t fits = 1;
    while (fits < word.length() && measure(word.Left(fits + 1)) <= width)
        ++fits;
    // A path breaks before one of its folders, where a reader expects it.
    const size_t slash = word.Left(fits).rfind('/');
    return slash != wxString::npos && slash > 0 && fits < word.length() ? slash : fits;
}

} // namespace

wxString WrapToWidth(const wxString& text, int width, const std::function<int(const wxString&)>& measure)
{
    wxString wrapped;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            wrapped += '\n';
        wxString line;
        bool started = false; // whether line holds a word yet (an empty word is one)
        auto emit = [&] {
            wrapped += line + '\n';
            line.clear();
            started = false;
        };
        const wxArrayString words = wxSplit(paragraphs[p], ' ', '\0');
        for (wxString word : words) {
            if (started) {
                const wxString candidate = line + ' ' + word;
                if (measure(candidate) <= width) {
                    line = candidate;
                    continue;
                }
                emit();
            }
            while (word.length() > 1 && measure(word) > width) {
                const size_t piece = FirstPiece(word, width, measure);
                line = word.Left(piece);
                emit();
                word = word.Mid(piece);
            }
            line = word;
            started = true;
        }
        wrapped += line;
    }
    return wrapped;
}

int MessageLineWidth(const wxWindow* window)
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int readable = dc.GetCharWidth() * kCharactersPerLine;
    int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (display == wxNOT_FOUND)
        display = 0;
    const int screen = wxDisplay(static_cast<unsigned>(display)).GetClientArea().width - kBoxMargins;
    return std::max(1, std::min(readable, screen));
}

void WrapMessage(wxMessageDialogBase& dialog)
{
    // The box makes its window as it is shown, in the desktop's own font.
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int width = MessageLineWidth(dialog.GetParent());
    dialog.SetMessage(
        WrapToWidth(dialog.GetMessage(), width, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; }));
}
