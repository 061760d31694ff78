/*
 * Reads a log file whole into memory once, when the window is made, and shows it in a read-only
 * text box. Lines written to the file later do not appear. A failed open puts its explanation in
 * the same box, so the window opens either way.
 */
#include "console/gui/log_viewer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The log's text, or why it cannot be read.
std::string ReadLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "The log " + path + " cannot be read: " + std::strerror(errno) +
               ". The run may have been unable to write it; its result above says what the run did.";
    }
    // An empty log gives an empty string and so an empty box, not the message above.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

LogViewer::LogViewer(wxWindow* parent, const std::string& path)
    : wxFrame(parent, wxID_ANY,
              "Log " + wxString::FromUTF8(std::filesystem::path(path).filename().string()) + " - SORV console",
              wxDefaultPosition, wxSize(820, 460), wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_path(path)
{
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The start of a long path is what gives way: its end names the run.
    auto* where = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(path), wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_START);
    where->SetToolTip(wxString::FromUTF8(path));
    column->Add(where, 0, wxEXPAND | wxALL, 8);
    m_lines = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(ReadLog(path)), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    m_lines->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    column->Add(m_lines, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* close = new wxButton(panel, wxID_CLOSE);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    column->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
    panel->SetSizer(column);
    // The hook sees a key before the focused control does, so Escape closes the window although
    // the text box has the focus. Skip passes the other keys on; without it, scrolling and copying
    // by keyboard would stop working.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    CentreOnParent();
    m_lines->SetFocus();
}
