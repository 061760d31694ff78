#pragma once
// Backup wizard, page 5: the path of the backup script file, and the
// finish sequence that checks every choice of the wizard, reads the
// datafiles of the chosen tablespaces and has the script written.

#include "dru/drustring.h"
#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvTablespace;

class SORV_EXPORT SorvTablespaceWizPage5 : public KelPropertyPage {
public:
    explicit SorvTablespaceWizPage5(SorvTablespace* const tablespace);
    ~SorvTablespaceWizPage5() override;

    SORV_INTERNAL LRESULT OnWizardBack() override;
    // Non-zero closes the wizard: every check passed and the script was written.
    SORV_INTERNAL BOOL OnWizardFinish() override;
    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;

    // The steps of the finish sequence; non-zero when it may go on.
    SORV_INTERNAL int QueryDatafiles();
    SORV_INTERNAL int CheckSystemTablespace();
    SORV_INTERNAL int CheckScriptFile();
    // Non-zero when the script file was written and is in place.
    SORV_INTERNAL int WriteBackupScript();

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    SORV_INTERNAL void OnChangeScriptFile();
    SORV_INTERNAL void OnBrowseScriptFile();
    SORV_INTERNAL void OnPaint();

    SORV_INTERNAL void DeriveStates();
    SORV_INTERNAL int SetDestination();
    SORV_INTERNAL int CheckDestinationFiles();
    SORV_INTERNAL int CheckScriptValues();

    SorvTablespace* m_tablespace;
    int m_browsed;
    // The path the file dialog returned (and asked about replacing).
    DruString m_browsedPath;

    SORV_DECLARE_MESSAGE_MAP()
};
