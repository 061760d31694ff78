#pragma once
// The console's object framework: every administered object derives from
// KelObject, and every object bound to a database session from
// KelSessObject. The virtual operations keep the framework's order.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kel/kelresult.h"
#include "toolkit/cobject.h"

class CWnd;
class CCmdUI;
class COleDataObject;
class CoMazSes;
class KelPropertyPage;

class KelObject;

// One follower's connection to an object (a navigator, a sheet): it ends
// when the follower drops it or when the object goes away, whichever comes
// first, so neither side ever reaches for the other after it is gone.
class KelFollowing {
public:
    KelFollowing() = default;
    KelFollowing(KelFollowing&& other) noexcept = default;
    KelFollowing& operator=(KelFollowing&& other) noexcept;
    ~KelFollowing();

    void Disconnect();
    bool IsConnected() const;

private:
    friend class KelObject;
    struct Link;

    // A hold on a link, shared by the object and its follower; the link goes
    // with the last hold. The count is a plain one: an object and its
    // followers live on the desktop's thread, and an object tells its
    // followers of every keystroke on its pages.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(Link* link) noexcept;
        Hold(const Hold& other) noexcept : m_link(other.m_link)
        {
            if (m_link)
                Take();
        }
        Hold(Hold&& other) noexcept : m_link(std::exchange(other.m_link, nullptr)) {}
        Hold& operator=(Hold other) noexcept
        {
            std::swap(m_link, other.m_link);
            return *this;
        }
        ~Hold()
        {
            if (m_link)
                Release();
        }

        Link* operator->() const { return m_link; }
        explicit operator bool() const { return m_link != nullptr; }
        void reset() { *this = Hold(); }
        friend bool operator==(const Hold& a, const Hold& b) { return a.m_link == b.m_link; }

    private:
        void Take() noexcept;
        void Release() noexcept;

        Link* m_link = nullptr;
    };

    explicit KelFollowing(Hold link) : m_link(std::move(link)) {}

    Hold m_link;
};

class KelObject : public CCmdTarget {
    DECLARE_DYNAMIC(KelObject)
public:
    // The kinds of objects the console knows; the values travel to the host.
    enum KelType : unsigned {
        kelRedoLogGroup = 7,
        kelRedoLogMember = 8,
        kelTablespace = 16,
        kelDatafile = 17,
        kelDatabase = 16387,
    };

    // Flags of Init: kelInitCreate says that the object stands for one that
    // is not yet in the database (IsCreating is non-zero until a commit).
    enum InitFlags : unsigned {
        kelInitCreate = 0x0001,
    };

    explicit KelObject(KelType type);
    KelObject(const KelObject& other);
    ~KelObject() override;

    virtual KelResult FullInit(const DruString& name, unsigned flags);

protected:
    virtual KelResult Init(const DruString& name, unsigned flags);

public:
    virtual KelResult Reinit(unsigned flags);
    virtual KelResult CheckInit(int required);
    virtual KelResult Commit();
    virtual KelResult Drop();
    virtual int LaunchDialog(CWnd* parent);
    virtual int LaunchDialog();
    virtual unsigned GetNumPages() const;
    virtual KelPropertyPage* GetPageAt(unsigned index) const;
    virtual KelResult SetName(const DruString& name);
    virtual const DruString& GetDefinition() const;
    virtual KelResult OnDrop(COleDataObject* data, unsigned long effect);
    virtual int HandleCommandUI(CCmdUI* state);
    virtual KelResult HandleCommand(unsigned command, long argument);

protected:
    virtual DruString GetObjTypeText();

public:
    KelType GetType() const { return m_type; }
    const DruString& GetName() const { return m_name; }
    int IsInitialized() const { return m_initialized; }
    int IsCreating() const { return m_creating; }
    int IsModified() const { return m_modified; }
    void SetModified(int modified);

    // Followers are told whenever the modified flag or the pending statement
    // of the object changes, and once when the object goes away (gone runs
    // while it is being destroyed: forget it, do not call it). Any number
    // may follow one object; each is told in the order it began.
    using ChangeListener = std::function<void(const KelObject&)>;
    using GoneListener = std::function<void()>;
    [[nodiscard]] KelFollowing Follow(ChangeListener changed, GoneListener gone = {});
    int GetFollowerCount() const { return static_cast<int>(m_followers.size()); }
    // The host's own follower, held by the object; an empty listener ends it.
    void SetChangeListener(ChangeListener listener);

protected:
    void NotifyChange() const;
    void EndCreating() { m_creating = 0; }
    // Gives the object back the name it has in the instance, which the rule
    // for new names does not judge.
    void RestoreName(const DruString& name);

private:
    friend class KelFollowing;

    KelType m_type;
    DruString m_name;
    int m_initialized = 0;
    int m_creating = 0;
    int m_modified = 0;
    std::vector<KelFollowing::Hold> m_followers;
    KelFollowing m_hostFollowing;
};

class KelSessObject : public KelObject {
    DECLARE_DYNAMIC(KelSessObject)
public:
    explicit KelSessObject(KelType type);
    KelSessObject(const KelSessObject& other);
    ~KelSessObject() override;

    using KelObject::FullInit;
    virtual KelResult FullInit(const DruString& name, CoMazSes* session, unsigned flags);
    virtual KelResult Init(const DruString& name, CoMazSes* session, unsigned flags);
    virtual KelResult ResetSession(CoMazSes* session);

    // Ends the creating state, clears the modified flag and the pending
    // statement: nothing is pending once the base commit has run.
    KelResult Commit() override;

    CoMazSes* GetSession() const { return m_session; }

    // The statement the host shows as the object's pending SQL.
    void SetSQLText(const DruString& text);
    // The same for a statement built at every keystroke: text becomes the
    // statement without a copy and takes the previous one in exchange, so
    // that its storage is used again for the next.
    void AdoptSQLText(DruString& text);
    const DruString& GetSQLText() const { return m_sqlText; }
    // Counts the changes of the statement, so that a follower can tell
    // whether it changed without keeping a copy of it to compare.
    unsigned long long GetSQLTextChanges() const { return m_sqlTextChanges; }

protected:
    using KelObject::Init;

private:
    CoMazSes* m_session = nullptr;
    DruString m_sqlText;
    unsigned long long m_sqlTextChanges = 0;
};
