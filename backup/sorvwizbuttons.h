#pragma once
// The wizard pages set the sheet's Back (1), Next (2) and Finish (4)
// buttons themselves, with the sheet's set-wizard-buttons request.

#include "kel/kelpropertysheet.h"
#include "toolkit/wnd.h"

inline void SorvSetWizardButtons(CWnd* sheet, DWORD buttons)
{
    if (sheet)
        sheet->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons));
}
