/*
 * Lets a database use the shared backup wizard: Init and Reinit defer to KelSessObject, and Backup
 * runs the wizard of SorvObject on this object.
 */
#include "backup/sorvdatabase.h"

SorvDatabase::SorvDatabase() : SorvObject(kelDatabase) {}
SorvDatabase::SorvDatabase(const SorvDatabase& source) : SorvObject(source) {}
SorvDatabase::~SorvDatabase() = default;

KelResult SorvDatabase::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    const KelResult result = KelSessObject::Init(name, session, flags);
    // A failure goes back as it came; any other result is replaced by plain SUCCESS.
    return result.Failed() ? result : KelResult::SUCCESS();
}

KelResult SorvDatabase::Reinit(unsigned flags)
{
    const KelResult result = KelSessObject::Reinit(flags);
    return result.Failed() ? result : KelResult::SUCCESS();
}

unsigned SorvDatabase::GetNumPages() const { return 4; }
KelPropertyPage* SorvDatabase::GetPageAt(unsigned) const { return nullptr; }
int SorvDatabase::Backup() { return SorvObject::Backup() ? 1 : 0; }
int SorvDatabase::BuildMultiDBBackupJob() { return 1; }
