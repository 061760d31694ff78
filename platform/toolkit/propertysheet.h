#pragma once
// A property sheet: pages in tabs with OK, Cancel and Apply, or, in wizard
// mode, one page at a time with Back, Next, Finish and Cancel. A desktop
// runs it modally and presses its buttons as the person does.

#include <memory>
#include <vector>

#include "toolkit/propertypage.h"

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    enum class Button { Back, Next, Finish, Cancel, OK, Apply };

    explicit CPropertySheet(const CString& caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // The sheet does not own the page unless it is handed over with AdoptPage.
    void AddPage(CPropertyPage* page);
    void AdoptPage(std::unique_ptr<CPropertyPage> page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }

    void SetWizardMode() { m_wizard = true; }
    bool IsWizardMode() const { return m_wizard; }

    // Runs the sheet on the current desktop until it closes. A wizard gives
    // ID_WIZFINISH or IDCANCEL; a sheet IDOK or IDCANCEL.
    virtual int DoModal();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What the desktop drives: open the sheet on its first page, press a
    // button (false when the button is not offered), show a page by tab.
    // Pressing and showing a tab take the focus, as a person's click does.
    bool Open();
    bool IsOpen() const { return m_open; }
    int GetResult() const { return m_result; }
    virtual bool IsButtonEnabled(Button button) const;
    virtual bool Press(Button button);
    bool SetActivePage(int index);
    // The buttons of the last PSM_SETWIZBUTTONS (Back 1, Next 2, Finish 4).
    DWORD GetWizardButtons() const { return m_wizardButtons; }

protected:
    // Closes the sheet with result.
    void EndDialog(int result);
    // The page at index is created and initialised on first show.
    bool ShowPage(int index);
    // OK and Apply of a sheet: the host's own step.
    virtual bool ApplyChanges();

private:
    int IndexOfDialog(LRESULT dialogId) const;

    std::vector<CPropertyPage*> m_pages;
    std::vector<std::unique_ptr<CPropertyPage>> m_ownedPages;
    UINT m_selectPage;
    int m_active = -1;
    bool m_wizard = false;
    bool m_open = false;
    int m_result = 0;
    DWORD m_wizardButtons = 0;
};
