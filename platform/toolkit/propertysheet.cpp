/*
 * Runs a set of pages as a tabbed sheet or a wizard. Open checks the pages and shows the first,
 * ShowPage creates a page's window when it is first needed, and Press turns a button into calls on
 * the pages. EndDialog only stores the result and clears the open flag; the desktop's modal loop
 * sees that and returns.
 */
#include "toolkit/propertysheet.h"

#include "toolkit/desktop.h"
#include "toolkit/trace.h"

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet(const CString& caption, CWnd* parent, UINT selectPage) : m_selectPage(selectPage)
{
    CreateAs(Kind::Window, 0, parent, caption, {});
}

CPropertySheet::~CPropertySheet()
{
    // Page windows are destroyed while the adopted pages still exist, as members go after this
    // body. Pages given to AddPage are not owned and must outlive the sheet.
    for (CPropertyPage* page : m_pages)
        page->DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (page)
        m_pages.push_back(page);
}

void CPropertySheet::AdoptPage(std::unique_ptr<CPropertyPage> page)
{
    if (!page)
        return;
    // The plain pointer is taken before the move empties page. Both kinds of page share m_pages,
    // which sets their order.
    m_pages.push_back(page.get());
    m_ownedPages.push_back(std::move(page));
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CPropertySheet::DoModal() { return ToolkitDesktop::Current().RunModalSheet(*this); }

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_SETWIZBUTTONS) {
        m_wizardButtons = static_cast<DWORD>(lParam);
        ToolkitDesktop::Current().WizardButtonsChanged(*this, m_wizardButtons);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

bool CPropertySheet::Open()
{
    if (m_pages.empty()) {
        AfxTrace("The property sheet \"%s\" has no pages to show.\n", m_text.GetString());
        return false;
    }
    // Every page is checked before any is shown: a wizard must not stop on a
    // later page that cannot be shown, with the person's actions going to
    // the page before it.
    for (CPropertyPage* page : m_pages) {
        if (!page->HasUsableTemplate())
            return false;
    }
    m_open = true;
    m_result = 0;
    m_active = -1;
    // A start page past the end falls back to the first: 5 with three pages gives 0.
    const int first = static_cast<int>(m_selectPage) < GetPageCount() ? static_cast<int>(m_selectPage) : 0;
    if (!ShowPage(first)) {
        m_open = false;
        return false;
    }
    return true;
}

bool CPropertySheet::ShowPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return false;
    // The page being left can refuse, and then nothing has changed. Showing the current page again
    // does not ask it.
    if (CPropertyPage* current = GetActivePage(); current && current != page && !current->OnKillActive())
        return false;
    if (!page->IsCreated()) {
        if (!page->Create(this))
            return false;
        page->SendMessage(WM_INITDIALOG);
    }
    // Set before the page and the desktop are told, so code they run already finds the new page
    // active.
    m_active = index;
    page->OnSetActive();
    ToolkitDesktop::Current().PageShown(*this, *page);
    return true;
}

bool CPropertySheet::SetActivePage(int index)
{
    // A wizard changes pages only through its buttons.
    if (!m_open || m_wizard)
        return false;
    // Clicking a tab takes the focus, so a field of the page left reports losing it first.
    SetFocus();
    return ShowPage(index);
}

int CPropertySheet::IndexOfDialog(LRESULT dialogId) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (static_cast<LRESULT>(GetPage(i)->GetDialogId()) == dialogId)
            return i;
    }
    return -1;
}

bool CPropertySheet::IsButtonEnabled(Button button) const
{
    if (!m_open)
        return false;
    switch (button) {
    case Button::Back:
        return m_wizard && (m_wizardButtons & PSWIZB_BACK);
    case Button::Next:
        return m_wizard && (m_wizardButtons & PSWIZB_NEXT);
    case Button::Finish:
        return m_wizard && (m_wizardButtons & PSWIZB_FINISH);
    case Button::Cancel:
        return true;
    case Button::OK:
    case Button::Apply:
        return !m_wizard;
    }
    return false;
}

bool CPropertySheet::Press(Button button)
{
    if (!IsButtonEnabled(button))
        return false;
    // The button takes the focus when pressed: a page's field reports losing it
    // (and hands its text to the object) before the page hears of the button.
    SetFocus();
    CPropertyPage* page = GetActivePage();
    switch (button) {
    case Button::Back:
    case Button::Next: {
        const bool back = button == Button::Back;
        const LRESULT move = back ? page->OnWizardBack() : page->OnWizardNext();
        if (move == -1)
            return true;
        // From page 2, Back gives 1 and Next gives 3. A target off either end, or a dialog id that
        // no page has, makes ShowPage fail and the page stays; the press still counts as taken.
        const int target = move == 0 ? m_active + (back ? -1 : 1) : IndexOfDialog(move);
        ShowPage(target);
        return true;
    }
    case Button::Finish:
        if (page->OnWizardFinish())
            EndDialog(ID_WIZFINISH);
        return true;
    case Button::Cancel:
        // Only the active page is asked, but every page whose window was created hears of the
        // cancel.
        if (page->OnQueryCancel()) {
            for (CPropertyPage* each : m_pages) {
                if (each->IsCreated())
                    each->OnCancel();
            }
            EndDialog(IDCANCEL);
        }
        return true;
    case Button::OK:
    case Button::Apply:
        // The active page must agree before any page applies. A refusal keeps the sheet open, and
        // OnOK is called only after all created pages have applied.
        if (!page->OnKillActive() || !ApplyChanges())
            return true;
        if (button == Button::OK) {
            for (CPropertyPage* each : m_pages) {
                if (each->IsCreated())
                    each->OnOK();
            }
            EndDialog(IDOK);
        }
        return true;
    }
    return false;
}

bool CPropertySheet::ApplyChanges()
{
    for (CPropertyPage* page : m_pages) {
        // Pages never shown have nothing to apply. The first refusal stops the loop, and pages
        // before it remain applied.
        if (page->IsCreated() && !page->OnApply())
            return false;
    }
    return true;
}

void CPropertySheet::EndDialog(int result)
{
    // The windows are left in place, so the pages can still be read after closing.
    m_result = result;
    m_open = false;
}
