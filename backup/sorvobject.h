#pragma once
// The common base of every object that can be backed up. Backup runs the
// host's property sheet as a wizard over the object's pages.

#include "kel/kelobject.h"
#include "module/sorvexport.h"

class SORV_EXPORT SorvObject : public KelSessObject {
public:
    ~SorvObject() override;

    // ID_WIZFINISH when the wizard finished, 0 when it was cancelled or
    // nothing could be shown; the host reaches it through the virtual table.
    virtual int Backup();

protected:
    explicit SorvObject(KelObject::KelType type);
    SorvObject(const SorvObject& source);
};
