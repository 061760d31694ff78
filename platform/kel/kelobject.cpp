#include "kel/kelobject.h"

#include "dru/druname.h"

IMPLEMENT_DYNAMIC(KelObject, CCmdTarget)
IMPLEMENT_DYNAMIC(KelSessObject, KelObject)

namespace {

// An object's name is shown on one line in the console's tree and lists.
bool IsUsableName(const DruString& name) { return DruIsUsableName(name.str()); }

KelResult Failure(unsigned number, KelResult::KelErrorCause cause)
{
    KelResult result;
    result.SetFailure("QRX", number, cause, 0);
    return result;
}

} // namespace

KelObject::KelObject(KelType type) : m_type(type) {}

KelObject::KelObject(const KelObject& other)
    : CCmdTarget(other), m_type(other.m_type), m_name(other.m_name), m_initialized(other.m_initialized),
      m_creating(other.m_creating)
{
}

KelObject::~KelObject() = default;

KelResult KelObject::FullInit(const DruString& name, unsigned flags) { return Init(name, flags); }

KelResult KelObject::Init(const DruString& name, unsigned flags)
{
    if (!IsUsableName(name))
        return Failure(1201, KelResult::kelCauseInvalidName);
    m_name = name;
    m_creating = (flags & kelInitCreate) ? 1 : 0;
    m_initialized = 1;
    SetModified(0);
    return KelResult::SUCCESS();
}

KelResult KelObject::Reinit(unsigned) { return CheckInit(1); }

KelResult KelObject::CheckInit(int required)
{
    if (required && !m_initialized)
        return Failure(1202, KelResult::kelCauseGeneral);
    return KelResult::SUCCESS();
}

KelResult KelObject::Commit()
{
    m_creating = 0;
    SetModified(0);
    return KelResult::SUCCESS();
}

KelResult KelObject::Drop() { return KelResult::SUCCESS(); }
int KelObject::LaunchDialog(CWnd*) { return 0; }
int KelObject::LaunchDialog() { return LaunchDialog(nullptr); }
unsigned KelObject::GetNumPages() const { return 0; }
KelPropertyPage* KelObject::GetPageAt(unsigned) const { return nullptr; }

KelResult KelObject::SetName(const DruString& name)
{
    if (!IsUsableName(name))
        return Failure(1201, KelResult::kelCauseInvalidName);
    m_name = name;
    return KelResult::SUCCESS();
}

const DruString& KelObject::GetDefinition() const
{
    static const DruString none;
    return none;
}

KelResult KelObject::OnDrop(COleDataObject*, unsigned long) { return KelResult::SUCCESS(); }
int KelObject::HandleCommandUI(CCmdUI*) { return 0; }
KelResult KelObject::HandleCommand(unsigned, long) { return KelResult::SUCCESS(); }

DruString KelObject::GetObjTypeText()
{
    switch (m_type) {
    case kelRedoLogGroup:
        return "Redo log group";
    case kelRedoLogMember:
        return "Redo log member";
    case kelTablespace:
        return "Tablespace";
    case kelDatafile:
        return "Datafile";
    case kelDatabase:
        return "Database";
    }
    return "Object";
}

void KelObject::SetModified(int modified)
{
    const int flag = modified ? 1 : 0;
    if (flag == m_modified)
        return;
    m_modified = flag;
    NotifyChange();
}

void KelObject::NotifyChange() const
{
    if (m_listener)
        m_listener(*this);
}

KelSessObject::KelSessObject(KelType type) : KelObject(type) {}

KelSessObject::KelSessObject(const KelSessObject& other) : KelObject(other), m_session(other.m_session) {}

KelSessObject::~KelSessObject() = default;

KelResult KelSessObject::FullInit(const DruString& name, CoMazSes* session, unsigned flags)
{
    return Init(name, session, flags);
}

KelResult KelSessObject::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    if (!session)
        return Failure(1203, KelResult::kelCauseGeneral);
    m_session = session;
    return KelObject::Init(name, flags);
}

KelResult KelSessObject::ResetSession(CoMazSes* session)
{
    if (!session)
        return Failure(1203, KelResult::kelCauseGeneral);
    m_session = session;
    return KelResult::SUCCESS();
}

KelResult KelSessObject::Commit()
{
    KelResult result = KelObject::Commit();
    SetSQLText(DruString());
    return result;
}

void KelSessObject::SetSQLText(const DruString& text)
{
    if (text == m_sqlText)
        return;
    m_sqlText = text;
    NotifyChange();
}
