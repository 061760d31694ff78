#pragma once
// The console's radio group control: one control holding a row of radio
// buttons, made from its text ("K|M" gives the buttons K and M). A person's
// change of button reaches the parent as a notification with code -10.

#include <vector>

#include "toolkit/wnd.h"

// The notification code of a change of button.
inline constexpr int PIM_RBN_CHANGED = -10;

class PimRadioButtons : public CWnd {
    DECLARE_DYNAMIC(PimRadioButtons)
public:
    PimRadioButtons();
    ~PimRadioButtons() override;

    // Makes the buttons from the control's text; the first is chosen.
    // FALSE when the text names no button.
    BOOL InitParseText();
    // The chosen button, 0 for the first.
    int GetCurrentButton() const { return m_current; }
    // Chooses a button from code; no notification.
    void SetCurrentButton(int index);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    const CString& GetButtonText(int index) const { return m_buttons.at(static_cast<size_t>(index)); }

    bool OnChooseButton(int index) override;

private:
    std::vector<CString> m_buttons;
    int m_current = 0;
};
