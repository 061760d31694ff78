/*
 * Lets a datafile use the shared backup interface, with set-up left to KelSessObject and the
 * wizard run left to SorvObject.
 */
#include "backup/sorvdatafile.h"

SorvDatafile::SorvDatafile() : SorvObject(kelDatafile) {}
SorvDatafile::SorvDatafile(const SorvDatafile& source) : SorvObject(source) {}
SorvDatafile::~SorvDatafile() = default;

KelResult SorvDatafile::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    const KelResult result = KelSessObject::Init(name, session, flags);
    return result.Failed() ? result : KelResult::SUCCESS();
}

KelResult SorvDatafile::Reinit(unsigned flags)
{
    const KelResult result = KelSessObject::Reinit(flags);
    return result.Failed() ? result : KelResult::SUCCESS();
}

unsigned SorvDatafile::GetNumPages() const { return 0; }
KelPropertyPage* SorvDatafile::GetPageAt(unsigned) const { return nullptr; }
// The wizard's finish value becomes 1, so callers see only 1 or 0.
int SorvDatafile::Backup() { return SorvObject::Backup() ? 1 : 0; }
