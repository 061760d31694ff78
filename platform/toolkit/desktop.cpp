/*
 * Passes what a sheet reports on to the transcript, asks the overwrite question for save dialogs,
 * and keeps the one process-wide pointer to the desktop in charge. Install swaps that pointer
 * without taking ownership, so a desktop must stay alive for as long as it is installed.
 */
#include "toolkit/desktop.h"

#include <filesystem>

#include "toolkit/filedialog.h"
#include "toolkit/propertypage.h"

namespace {
ToolkitDesktop* g_current = nullptr;
}

ToolkitDesktop::~ToolkitDesktop() = default;

void ToolkitDesktop::PageShown(CPropertySheet&, CPropertyPage& page) { m_recorder.PageShown(page.GetDialogId()); }

void ToolkitDesktop::WizardButtonsChanged(CPropertySheet&, unsigned long buttons) { m_recorder.WizardButtons(buttons); }

void ToolkitDesktop::PreviewChanged(CPropertySheet&, const CString& statement) { m_recorder.Preview(statement); }

bool ToolkitDesktop::MayReplace(CFileDialog& dialog)
{
    std::error_code error;
    // With the error_code overload a failed lookup yields false instead of throwing, so such a
    // path counts as absent and nothing is asked.
    if (dialog.IsOpenDialog() || !(dialog.m_ofn.Flags & OFN_OVERWRITEPROMPT) ||
        !std::filesystem::exists(dialog.GetPathName().str(), error))
        return true;
    return MessageBox(dialog.GetPathName() + " already exists. Do you want to replace it?",
                      MB_YESNO | MB_ICONQUESTION) == IDYES;
}

ToolkitDesktop& ToolkitDesktop::Current()
{
    if (!g_current)
        throw DesktopError("No desktop is installed to show a dialog; the host must install one.");
    return *g_current;
}

ToolkitDesktop* ToolkitDesktop::Install(ToolkitDesktop* desktop)
{
    ToolkitDesktop* previous = g_current;
    g_current = desktop;
    return previous;
}

bool MessageBoxOffers(unsigned style, int answer)
{
    // The mask keeps only the button set, so MB_YESNO | MB_ICONQUESTION still matches MB_YESNO.
    switch (style & 0x000F) {
    case MB_YESNO:
        return answer == IDYES || answer == IDNO;
    case MB_OK:
        return answer == IDOK;
    default:
        return false;
    }
}
