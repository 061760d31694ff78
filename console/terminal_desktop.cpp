/*
 * Prints the toolkit's message boxes to a stream, settles a yes/no question by the preset answer
 * first and typed input second, and raises DesktopError for whatever a text console cannot do.
 */
#include "console/terminal_desktop.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

TerminalDesktop::TerminalDesktop(std::istream& in, std::ostream& out, bool interactive)
    : m_in(in), m_out(out), m_interactive(interactive)
{
}

int TerminalDesktop::MessageBox(const CString& text, unsigned style)
{
    // The low four bits of style hold the button set, so an icon or default-button flag beside
    // MB_YESNO does not hide the question.
    if ((style & 0x000F) != MB_YESNO) {
        m_out << text.str() << '\n';
        return IDOK;
    }
    m_out << text.str() << '\n';
    if (m_preset) {
        m_out << (*m_preset == IDYES ? "(answered yes)" : "(answered no)") << '\n';
        return *m_preset;
    }
    if (!m_interactive) {
        throw DesktopError("This question needs an answer: repeat the command with --yes or --no.");
    }
    const bool noIsDefault = (style & MB_DEFBUTTON2) != 0;
    // An empty line counts as no only when No is the default and otherwise asks again; the end of
    // the input always means no.
    for (;;) {
        m_out << (noIsDefault ? "[y/N] " : "[y/n] ") << std::flush;
        std::string line;
        if (!std::getline(m_in, line))
            return IDNO;
        const char first = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        if (first == 'y')
            return IDYES;
        if (first == 'n' || (first == '\0' && noIsDefault))
            return IDNO;
    }
}

int TerminalDesktop::RunModalSheet(CPropertySheet&)
{
    throw DesktopError(
        "The command-line console shows no property sheets; use a command that fills the pages from its options.");
}

int TerminalDesktop::RunFileDialog(CFileDialog&)
{
    throw DesktopError("The command-line console shows no file dialogs; give the file name as an option.");
}
