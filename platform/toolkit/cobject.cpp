/*
 * Answers run-time type questions by walking a chain of static class records, and dispatches
 * messages by walking a chain of static message maps. Both walks start from what a virtual returns
 * for the object's own class and stop at a null link. The other hooks are defaults that do
 * nothing, while the wait cursor calls go to the current desktop.
 */
#include "toolkit/cobject.h"

#include "toolkit/desktop.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* cls = this; cls != nullptr; cls = cls->m_pBaseClass) {
        if (cls == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::~CCmdTarget() = default;
int CCmdTarget::OnCmdMsg(unsigned, int, void*, void*) { return 0; }
void CCmdTarget::OnFinalRelease() {}
int CCmdTarget::IsInvokeAllowed(long) { return 1; }

void CCmdTarget::BeginWaitCursor() { ToolkitDesktop::Current().BeginWaitCursor(); }
void CCmdTarget::EndWaitCursor() { ToolkitDesktop::Current().EndWaitCursor(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with message 0 is what stops the inner loop of DispatchMessageMap; the null base
    // getter ends the outer one.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchMessageMap(UINT message, int code, int id)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry) {
            // The first match ends the search, so an entry nearer the object's own class wins.
            if (entry->nMessage == message && entry->nCode == code && entry->nID == id) {
                (this->*entry->pfn)();
                return true;
            }
        }
    }
    return false;
}
