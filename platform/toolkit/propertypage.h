#pragma once
// The toolkit's property page: a dialog shown as one page of a property
// sheet or a wizard. Its virtuals keep the toolkit's order, the wizard's
// three last.

#include "toolkit/dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT dialogId) : CDialog(dialogId) {}
    ~CPropertyPage() override;

    UINT GetDialogId() const { return GetTemplateId(); }

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    // 0 moves to the next (or previous) page, -1 stays, another value is
    // the dialog id of the page to go to.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // Non-zero closes the wizard.
    virtual BOOL OnWizardFinish();

    // The sheet this page is shown in, or null.
    CPropertySheet* GetSheet() const;
};
