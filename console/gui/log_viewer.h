#pragma once
// A backup run's log in a window of its own, beside the navigator: its
// lines as the runner wrote them, read-only, in a fixed-width font, with
// the file's path above them. A log that cannot be read says why there.

#include <string>

#include <wx/frame.h>

class wxTextCtrl;

class LogViewer : public wxFrame {
public:
    LogViewer(wxWindow* parent, const std::string& path);

    const std::string& Path() const { return m_path; }
    wxTextCtrl* Lines() const { return m_lines; }

private:
    std::string m_path;
    wxTextCtrl* m_lines = nullptr;
};
