#pragma once
// A modal message box with the console's text; the current desktop shows it.

#include "dru/drustring.h"

class DruMsgDlg {
public:
    DruMsgDlg(const CString& text, unsigned style = 0) : m_text(text), m_style(style) {}

    // Shows the box and returns the answer (1 OK, 6 Yes, 7 No). The style
    // given here replaces the one of the constructor when not 0.
    int DoModal(unsigned style = 0);

    const DruString& GetText() const { return m_text; }
    unsigned GetStyle() const { return m_style; }

private:
    DruString m_text;
    unsigned m_style;
};
