#pragma once
// Backup wizard, page 4: where the copies go (a tape device, a directory
// or a copy command). Only the chosen kind's fields are enabled; a field's
// text reaches the tablespace object when the field loses the focus.

#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvTablespace;

class SORV_EXPORT SorvTablespaceWizPage4 : public KelPropertyPage {
public:
    explicit SorvTablespaceWizPage4(SorvTablespace* const tablespace);
    ~SorvTablespaceWizPage4() override;

    SORV_INTERNAL LRESULT OnWizardNext() override;
    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    struct Choice;

    SORV_INTERNAL void OnChooseDirectory();
    SORV_INTERNAL void OnChooseTape();
    SORV_INTERNAL void OnChooseCommand();
    SORV_INTERNAL void OnKillFocusDirectory();
    SORV_INTERNAL void OnKillFocusTape();
    SORV_INTERNAL void OnKillFocusCommand();
    SORV_INTERNAL void OnPaint();

    SORV_INTERNAL void Choose(const Choice& choice, bool moveFocus);
    SORV_INTERNAL static const Choice& ChoiceOf(int destType);

    SorvTablespace* m_tablespace;

    SORV_DECLARE_MESSAGE_MAP()
};
