/*
 * Ties a toolkit page to the object it edits and fills it once its dialog starts. SetObject stores
 * the object without taking ownership; WM_INITDIALOG then reaches WindowProc, which calls
 * InitializeDialog and keeps the answer that Initialized returns. The other virtual methods are
 * neutral defaults or plain calls to the toolkit, so a derived page overrides just what it needs.
 */
#include "kel/kelpropertypage.h"

#include "kel/kelpropertysheet.h"
#include "toolkit/trace.h"

IMPLEMENT_DYNAMIC(KelPropertyPage, CPropertyPage)

KelPropertyPage::KelPropertyPage(UINT dialogId) : CPropertyPage(dialogId) {}
KelPropertyPage::~KelPropertyPage() = default;

LRESULT KelPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CPropertyPage::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // A zero answer is only traced: the page stays open and the message result from the
        // toolkit is returned unchanged.
        m_initialized = InitializeDialog();
        if (!m_initialized)
            AfxTrace("Page %u could not be filled from its object.\n", GetDialogId());
    }
    return result;
}

BOOL KelPropertyPage::OnInitDialog() { return CPropertyPage::OnInitDialog(); }
void KelPropertyPage::OnOK() { CPropertyPage::OnOK(); }
void KelPropertyPage::OnCancel() { CPropertyPage::OnCancel(); }
BOOL KelPropertyPage::OnSetActive() { return CPropertyPage::OnSetActive(); }
BOOL KelPropertyPage::OnKillActive() { return CPropertyPage::OnKillActive(); }

int KelPropertyPage::InitializeDialog() { return 1; }
long KelPropertyPage::OnHelp() const { return 0; }
KelResult KelPropertyPage::UpdateObject() { return KelResult::SUCCESS(); }
int KelPropertyPage::Initialized() { return m_initialized; }
void KelPropertyPage::SetObject(KelObject* const object) { m_object = object; }
void KelPropertyPage::Resize(unsigned, int, int) {}
void KelPropertyPage::OnUpdate(long, CObject*) {}

KelPropertySheet* KelPropertyPage::GetPS() const
{
    // The class check must come before the static cast, as the parent may be absent or another
    // kind of window.
    CWnd* parent = GetParent();
    return parent && parent->IsKindOf(RUNTIME_CLASS(KelPropertySheet)) ? static_cast<KelPropertySheet*>(parent)
                                                                       : nullptr;
}
