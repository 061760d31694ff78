#include "kel/kelobject.h"

#include <algorithm>
#include <array>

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

// Shared by the follower's KelFollowing, the object's m_followers and any snapshot being told. The
// count is a plain int, so links must not be used from several threads at once.
struct KelFollowing::Link {
    KelObject* object; // null once either side ended the connection
    KelObject::ChangeListener changed;
    KelObject::GoneListener gone;
    int holds = 0;
};

KelFollowing::Hold::Hold(Link* link) noexcept : m_link(link)
{
    if (m_link)
        Take();
}

void KelFollowing::Hold::Take() noexcept { ++m_link->holds; }

void KelFollowing::Hold::Release() noexcept
{
    // The link owns the listeners, so a snapshot's hold also keeps a listener alive while it runs,
    // even if it disconnects itself.
    if (--m_link->holds == 0)
        delete m_link;
}

KelFollowing& KelFollowing::operator=(KelFollowing&& other) noexcept
{
    // Without this test a self-assignment would end the connection it is meant to keep.
    if (this != &other) {
        Disconnect();
        m_link = std::move(other.m_link);
    }
    return *this;
}

KelFollowing::~KelFollowing() { Disconnect(); }

void KelFollowing::Disconnect()
{
    if (!m_link)
        return;
    if (KelObject* object = m_link->object) {
        // Cleared before the link leaves the list, because a snapshot being told may still hold it
        // and skips links without an object.
        m_link->object = nullptr;
        auto& links = object->m_followers;
        links.erase(std::remove(links.begin(), links.end(), m_link), links.end());
    }
    m_link.reset();
}

bool KelFollowing::IsConnected() const { return m_link && m_link->object; }

KelObject::KelObject(KelType type) : m_type(type) {}

// Followers belong to one object and are not copied; the modified flag is not taken over either.
KelObject::KelObject(const KelObject& other)
    : CCmdTarget(other), m_type(other.m_type), m_name(other.m_name), m_initialized(other.m_initialized),
      m_creating(other.m_creating)
{
}

KelObject::~KelObject()
{
    m_hostFollowing.Disconnect();
    // Every follower is cut off first, so that none told of the end can
    // reach the object through another follower's connection.
    const auto links = std::move(m_followers);
    m_followers.clear();
    for (const auto& link : links)
        link->object = nullptr;
    // By now each link has lost its object, so a follower that disconnects while being told does
    // not touch m_followers.
    for (const auto& link : links) {
        if (link->gone)
            link->gone();
    }
}

KelFollowing KelObject::Follow(ChangeListener changed, GoneListener gone)
{
    KelFollowing::Hold link(new KelFollowing::Link{this, std::move(changed), std::move(gone)});
    m_followers.push_back(link);
    return KelFollowing(std::move(link));
}

void KelObject::SetChangeListener(ChangeListener listener)
{
    // The new connection replaces the previous one, so there is at most one such listener; an
    // empty listener just ends it.
    m_hostFollowing = listener ? Follow(std::move(listener)) : KelFollowing();
}

KelResult KelObject::FullInit(const DruString& name, unsigned flags) { return Init(name, flags); }

KelResult KelObject::Init(const DruString& name, unsigned flags)
{
    // The rule is for names being made. An existing object's name is the
    // instance's, however an older console wrote it, and the object's load
    // says whether the instance has it: refusing it here would leave the
    // object beyond reach, neither renamed nor dropped.
    if ((flags & kelInitCreate) && !IsUsableName(name))
        return Failure(1201, KelResult::kelCauseInvalidName);
    m_name = name;
    m_creating = (flags & kelInitCreate) ? 1 : 0;
    m_initialized = 1;
    SetModified(0);
    return KelResult::SUCCESS();
}

KelResult KelObject::Reinit(unsigned) { return CheckInit(1); }

// With required 0 this succeeds whatever the state.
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

// Changes the name without setting the modified flag or telling followers.
KelResult KelObject::SetName(const DruString& name)
{
    if (!IsUsableName(name))
        return Failure(1201, KelResult::kelCauseInvalidName);
    m_name = name;
    return KelResult::SUCCESS();
}

void KelObject::RestoreName(const DruString& name) { m_name = name; }

const DruString& KelObject::GetDefinition() const
{
    // Static, because the caller gets a reference that must outlive the call.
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
    // Reduced to 0 or 1, so that passing 2 after 1 does not count as a change and followers hear
    // only of real ones.
    const int flag = modified ? 1 : 0;
    if (flag == m_modified)
        return;
    m_modified = flag;
    NotifyChange();
}

namespace {

// Tells each link of the snapshot that is still connected to object.
template <class Links> void TellFollowers(const Links& links, size_t count, const KelObject& object)
{
    for (size_t i = 0; i < count; ++i) {
        // Asked anew before each call, since an earlier listener may have ended this connection or
        // the object. The object's address is only compared here, so the test works even after the
        // object is gone.
        if (links[i]->object == &object && links[i]->changed)
            links[i]->changed(object);
    }
}

} // namespace

void KelObject::NotifyChange() const
{
    // A follower may end its own or another's connection while it is told,
    // or end the object itself: the followers are told from a snapshot that
    // holds their links. An object has a follower or two, and is told of
    // every keystroke on its pages, so the snapshot stays off the heap.
    constexpr size_t kFew = 4;
    if (m_followers.size() <= kFew) {
        std::array<KelFollowing::Hold, kFew> links;
        std::copy(m_followers.begin(), m_followers.end(), links.begin());
        // The count is needed because unused places of the array hold no link: with two followers
        // only the first two places may be read.
        TellFollowers(links, m_followers.size(), *this);
        return;
    }
    // From the fifth follower on, the copied list holds the links instead.
    const auto links = m_followers;
    TellFollowers(links, links.size(), *this);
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
    // Tested first, so a null session changes neither the session nor the name.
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
    // The base part clears the flags first, then the pending SQL text goes; followers may be told
    // once for each.
    KelResult result = KelObject::Commit();
    SetSQLText(DruString());
    return result;
}

void KelSessObject::SetSQLText(const DruString& text)
{
    if (text == m_sqlText)
        return;
    m_sqlText = text;
    // Counts real changes only: setting an equal text returns above without counting or telling
    // anyone.
    ++m_sqlTextChanges;
    NotifyChange();
}

void KelSessObject::AdoptSQLText(DruString& text)
{
    if (text == m_sqlText)
        return;
    // Swapping avoids copying a long text, and leaves the caller holding the previous one. When
    // both are equal, the caller's string stays untouched.
    m_sqlText.Swap(text);
    ++m_sqlTextChanges;
    NotifyChange();
}
