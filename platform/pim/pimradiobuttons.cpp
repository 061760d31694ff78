/*
 * Splits the control's text at each '|' into button captions and keeps the index of the chosen
 * one. Both ways of choosing ignore an index outside the list and tell the observers only of a
 * real change; OnChooseButton, the person's route, also notifies the parent.
 */
#include "pim/pimradiobuttons.h"

IMPLEMENT_DYNAMIC(PimRadioButtons, CWnd)

PimRadioButtons::PimRadioButtons() = default;
PimRadioButtons::~PimRadioButtons() = default;

BOOL PimRadioButtons::InitParseText()
{
    m_buttons.clear();
    const CString& text = m_text;
    int start = 0;
    for (;;) {
        const int bar = text.Find('|', start);
        const CString button = bar < 0 ? text.Mid(start) : text.Mid(start, bar - start);
        // Empty pieces are dropped, so "K||M" gives K at 0 and M at 1.
        if (!button.IsEmpty())
            m_buttons.push_back(button);
        if (bar < 0)
            break;
        start = bar + 1;
    }
    m_current = 0;
    Changed(WindowObserver::Change::Items);
    return m_buttons.empty() ? FALSE : TRUE;
}

void PimRadioButtons::SetCurrentButton(int index)
{
    if (index >= 0 && index < GetButtonCount() && index != m_current) {
        m_current = index;
        Changed(WindowObserver::Change::Checked);
    }
}

bool PimRadioButtons::OnChooseButton(int index)
{
    if (index < 0 || index >= GetButtonCount())
        return false;
    if (index != m_current) {
        m_current = index;
        Changed(WindowObserver::Change::Checked);
        NotifyParent(PIM_RBN_CHANGED);
    }
    return true;
}
