#pragma once
// A datafile as a backup source: the backup interface without pages.

#include "backup/sorvobject.h"

class SORV_EXPORT SorvDatafile : public SorvObject {
public:
    SorvDatafile();
    SorvDatafile(const SorvDatafile& source);
    ~SorvDatafile() override;

    KelResult Reinit(unsigned flags) override;
    unsigned GetNumPages() const override;
    KelPropertyPage* GetPageAt(unsigned index) const override;
    KelResult Init(const DruString& name, CoMazSes* session, unsigned flags) override;
    int Backup() override;
};
