#include "redolog/sorvrgge.h"

#include "redolog/sorvrg.h"

SorvRedoLogGroupGeneralPage::SorvRedoLogGroupGeneralPage(SorvRedoLogGroup* const group)
    : KelPropertyPage(12553), m_group(group), m_existingCount(0)
{
}

SorvRedoLogGroupGeneralPage::~SorvRedoLogGroupGeneralPage() = default;

void SorvRedoLogGroupGeneralPage::SetObject(KelObject* const object)
{
    KelPropertyPage::SetObject(object);
    m_group = static_cast<SorvRedoLogGroup*>(object);
}
