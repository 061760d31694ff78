#pragma once
// The property page of a redo log group.

#include "dru/drustring.h"
#include "kel/kelpropertypage.h"
#include "module/sorvexport.h"

class SorvRedoLogGroup;

class SORV_EXPORT SorvRedoLogGroupGeneralPage : public KelPropertyPage {
public:
    explicit SorvRedoLogGroupGeneralPage(SorvRedoLogGroup* const group);
    ~SorvRedoLogGroupGeneralPage() override;

    void SetObject(KelObject* const object) override;

private:
    SorvRedoLogGroup* m_group;
    int m_existingCount;
    DruString m_savedSize;
};
