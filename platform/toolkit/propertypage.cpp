/*
 * Supplies the defaults for a page that overrides nothing: it agrees to every change, and wizard
 * moves go to the neighbouring page.
 */
#include "toolkit/propertypage.h"

#include "toolkit/propertysheet.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::~CPropertyPage() = default;
BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return TRUE; }
BOOL CPropertyPage::OnApply() { return TRUE; }
void CPropertyPage::OnReset() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

CPropertySheet* CPropertyPage::GetSheet() const
{
    CWnd* parent = GetParent();
    // The kind is checked first, since a page's parent may be some other window.
    return parent && parent->IsKindOf(RUNTIME_CLASS(CPropertySheet)) ? static_cast<CPropertySheet*>(parent) : nullptr;
}
