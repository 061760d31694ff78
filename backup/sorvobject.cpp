#include "backup/sorvobject.h"

#include "kel/kelpropertysheet.h"

SorvObject::SorvObject(KelObject::KelType type) : KelSessObject(type) {}

SorvObject::SorvObject(const SorvObject& source) : KelSessObject(source) {}

SorvObject::~SorvObject() = default;

int SorvObject::Backup()
{
    // The desktop adds the step in front to this title.
    KelSessPropertySheet sheet("Backup Wizard", nullptr, 0);
    return sheet.DoWizard(this);
}
