#pragma once
// The database as a backup source. It shares the backup interface but
// supplies no pages: it counts four and gives none.

#include "backup/sorvobject.h"

class SORV_EXPORT SorvDatabase : public SorvObject {
public:
    SorvDatabase();
    SorvDatabase(const SorvDatabase& source);
    ~SorvDatabase() override;

    KelResult Reinit(unsigned flags) override;
    unsigned GetNumPages() const override;
    KelPropertyPage* GetPageAt(unsigned index) const override;
    KelResult Init(const DruString& name, CoMazSes* session, unsigned flags) override;
    int Backup() override;

    int BuildMultiDBBackupJob();
};
