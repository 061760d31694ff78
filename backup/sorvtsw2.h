#pragma once
// Backup wizard, page 2: the tablespaces to back up, moved between the
// database's tablespaces and the chosen ones. Every move adds or removes
// the tablespace object's entry at once.

#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvTablespace;
class CListBox;

class SORV_EXPORT SorvTablespaceWizPage2 : public KelPropertyPage {
public:
    explicit SorvTablespaceWizPage2(SorvTablespace* const tablespace);
    ~SorvTablespaceWizPage2() override;

    SORV_INTERNAL LRESULT OnWizardBack() override;
    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    SORV_INTERNAL void OnAdd();
    SORV_INTERNAL void OnRemove();
    SORV_INTERNAL void OnChosenSelCancel();
    SORV_INTERNAL void OnChosenSelChange();
    SORV_INTERNAL void OnAvailableSelCancel();
    SORV_INTERNAL void OnAvailableSelChange();
    SORV_INTERNAL void OnPaint();

    SORV_INTERNAL CListBox* Available() const;
    SORV_INTERNAL CListBox* Chosen() const;
    SORV_INTERNAL void EnableButton(int id, BOOL enable);
    // Whether the tablespace object holds an entry of the name.
    SORV_INTERNAL bool IsChosen(const CString& name) const;

    SorvTablespace* m_tablespace;

    SORV_DECLARE_MESSAGE_MAP()
};
