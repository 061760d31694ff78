#pragma once
// The property page of a redo log group: the group number, reuse or a size
// with its unit, and the member files. Every edit goes straight into the
// group, which keeps its preview and modified flag itself.

#include "dru/drustring.h"
#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"
#include "pim/pimradiobuttons.h"

class SorvRedoLogGroup;

class SORV_EXPORT SorvRedoLogGroupGeneralPage : public KelPropertyPage {
public:
    explicit SorvRedoLogGroupGeneralPage(SorvRedoLogGroup* const group);
    ~SorvRedoLogGroupGeneralPage() override;

    BOOL OnInitDialog() override;
    int InitializeDialog() override;
    void SetObject(KelObject* const object) override;
    SORV_INTERNAL void OnUpdate(long hint, CObject* object) override;

protected:
    SORV_INTERNAL void DoDataExchange(CDataExchange* exchange) override;

private:
    SORV_INTERNAL void OnAddMember();
    SORV_INTERNAL void OnRemoveMember();
    SORV_INTERNAL void OnBrowseMember();
    SORV_INTERNAL void OnReuseChosen();
    SORV_INTERNAL void OnChangeName();
    SORV_INTERNAL void OnSelectMember();
    SORV_INTERNAL void OnChangeMemberFile();
    SORV_INTERNAL void OnSizeChosen();
    SORV_INTERNAL void OnChangeSize();
    // The unit the radio group shows: its first button K, any other M.
    SORV_INTERNAL int CurrentUnit() const;
    SORV_INTERNAL void Enable(int id, BOOL enable);

    SorvRedoLogGroup* m_group;
    int m_existingCount;
    DruString m_savedSize;
    PimRadioButtons m_units;

    SORV_DECLARE_MESSAGE_MAP()
};
