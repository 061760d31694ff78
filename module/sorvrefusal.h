#pragma once
// An edit a page hands to its object may be refused (a name with a control
// character, a member the database holds): the person is told why, with a
// single OK button, and the page leaves its controls as they are.

#include "dru/drumsgdlg.h"
#include "kel/kelresult.h"

// True when result is a refusal, after showing its text.
inline bool SorvShowRefusal(const KelResult& result)
{
    if (!result.Failed())
        return false;
    DruMsgDlg(result.GetText(), MB_OK).DoModal();
    return true;
}
