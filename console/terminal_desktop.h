#pragma once
// The desktop of the command-line console: messages are printed, and a
// question takes the answer given on the command line or, when the console
// reads from a terminal, the one the person types.

#include <iosfwd>
#include <optional>

#include "toolkit/desktop.h"

class TerminalDesktop : public ToolkitDesktop {
public:
    TerminalDesktop(std::istream& in, std::ostream& out, bool interactive);

    // The answer to give to the next questions (6 Yes, 7 No); none: ask.
    void SetPresetAnswer(std::optional<int> answer) { m_preset = answer; }

    int MessageBox(const CString& text, unsigned style) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    // The command-line form shows no windows: commands that need pages run
    // them through a headless desktop of their own.
    int RunModalSheet(CPropertySheet& sheet) override;
    int RunFileDialog(CFileDialog& dialog) override;

private:
    std::istream& m_in;
    std::ostream& m_out;
    bool m_interactive;
    std::optional<int> m_preset;
};
