#pragma once
// The property page of a redo log member: its file name, its group (chosen
// from the database's groups for a new member) and the reuse choice.

#include "dru/drustring.h"
#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvRedoLogMember;

class SORV_EXPORT SorvRedoLogMemberGeneralPage : public KelPropertyPage {
public:
    explicit SorvRedoLogMemberGeneralPage(SorvRedoLogMember* const member);
    ~SorvRedoLogMemberGeneralPage() override;

    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    // Lists the database's groups; 0 (after showing why) when they cannot be read.
    SORV_INTERNAL int FillGroupList();
    SORV_INTERNAL void OnReuseChosen();
    SORV_INTERNAL void OnNoReuseChosen();
    SORV_INTERNAL void OnChangeName();
    SORV_INTERNAL void OnSelectGroup();

    SorvRedoLogMember* m_member;
    DruString m_typedName; // the name field's text as last read

    SORV_DECLARE_MESSAGE_MAP()
};
