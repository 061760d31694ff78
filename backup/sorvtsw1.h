#pragma once
// Backup wizard, page 1: whether the database stays up during the backup
// and, when it does, whether the tablespaces stay online.

#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvTablespace;

class SORV_EXPORT SorvTablespaceWizPage1 : public KelPropertyPage {
public:
    explicit SorvTablespaceWizPage1(SorvTablespace* const tablespace);
    ~SorvTablespaceWizPage1() override;

    SORV_INTERNAL LRESULT OnWizardNext() override;
    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    SORV_INTERNAL void OnDatabaseUp();
    SORV_INTERNAL void OnDatabaseDown();
    SORV_INTERNAL void OnTablespacesOffline();
    SORV_INTERNAL void OnTablespacesOnline();
    SORV_INTERNAL void OnPaint();
    SORV_INTERNAL void EnableTablespaceChoice(BOOL enable);

    SorvTablespace* m_tablespace;

    SORV_DECLARE_MESSAGE_MAP()
};
