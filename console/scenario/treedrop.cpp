/*
 * Drops an object through its own Drop and shows the person why when it fails.
 */
#include "console/scenario/treedrop.h"

#include "kel/kelobject.h"
#include "toolkit/desktop.h"

std::string ShownFailureText(const KelResult& result)
{
    std::string text = result.GetText().str();
    // Trims line breaks and spaces in any mix, so "Busy. \n" becomes "Busy."; a text of nothing
    // else ends up empty.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string("The action failed.") : text;
}

bool DropAsTheTreeDoes(KelObject& object)
{
    const KelResult result = object.Drop();
    if (result.Succeeded())
        return true;
    if (result.GetCause() != KelResult::kelCauseNotConfirmed)
        ToolkitDesktop::Current().MessageBox(CString(ShownFailureText(result)), MB_OK);
    return false;
}
