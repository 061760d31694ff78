/*
 * Edits a redo log group, new or existing, and keeps the SQL statement for it current. Each setter
 * updates its field and, where needed, the member or size clause, then calls RefreshModified,
 * which decides whether there is anything to send and has BuildSQLText fill m_params and the
 * preview. Commit sends those same parameters. The state shared by nearly all of it is the pair of
 * member lists: m_originalMembers holds what the database has, and m_members begins with the same
 * names in the same order, followed by the added ones.
 */
#include "redolog/sorvrg.h"

#include <new>

#include "dru/drumsgdlg.h"
#include "dru/druname.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "redolog/sorvquote.h"
#include "redolog/sorvrgge.h"
#include "redolog/sorvrsend.h"
#include "toolkit/desktop.h"
#include "tov/tovutility.h"

static const char THIS_FILE[] = "sorvrg";

SorvRedoLogGroup::SorvRedoLogGroup()
    : KelSessObject(kelRedoLogGroup), m_reuse(0), m_sizeNumber(0), m_sizeUnits(SorvUnitK)
{
}

SorvRedoLogGroup::SorvRedoLogGroup(const SorvRedoLogGroup& source)
    : KelSessObject(source), m_reuse(source.m_reuse), m_sizeNumber(source.m_sizeNumber), m_sizeUnits(source.m_sizeUnits)
{
    // Nothing of the copy is in the database yet: every member counts as added.
    for (POSITION pos = source.m_members.GetHeadPosition(); pos;)
        m_members.AddTail(source.m_members.GetNext(pos));
}

SorvRedoLogGroup::~SorvRedoLogGroup() = default;

// The base goes first, because LoadDefinition queries with the object's name and session.
KelResult SorvRedoLogGroup::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    KelResult result = KelSessObject::Init(name, session, flags);
    if (result.Failed())
        return result;
    return LoadDefinition();
}

// Members added but not committed are lost here, as LoadDefinition empties the list and reads it
// again.
KelResult SorvRedoLogGroup::Reinit(unsigned flags)
{
    KelResult result = KelSessObject::Reinit(flags);
    if (result.Failed())
        return result;
    return LoadDefinition();
}

unsigned SorvRedoLogGroup::GetNumPages() const { return 1; }

KelPropertyPage* SorvRedoLogGroup::GetPageAt(unsigned index) const
{
    if (index != 0)
        return nullptr;
    // The host owns the page; the page edits this group.
    return new (std::nothrow) SorvRedoLogGroupGeneralPage(const_cast<SorvRedoLogGroup*>(this));
}

KelResult SorvRedoLogGroup::LoadDefinition()
{
    KelResult result = KelResult::SUCCESS();
    m_members.RemoveAll();
    try {
        if (IsCreating()) {
            const auto rows = SorvQuery(*this, "NextLogGroupNumber", nullptr);
            // Calls the base's SetName, not this class's own, which would rebuild the statement
            // before the load is finished.
            KelObject::SetName(rows->GetItem(0, 0));
        } else {
            LumParamSet in;
            in.AddItem(GetName());
            {
                // The inner block lets go of the first rows before the second query runs.
                const auto rows = SorvQuery(*this, "NavRedoLogfiles", &in);
                for (int row = 0; row < rows->NumRows(); ++row)
                    m_members.AddTail(rows->GetItem(row, 0));
            }
            const auto rows = SorvQuery(*this, "RedoLogfileSize", &in);
            m_sizeNumber = static_cast<unsigned>(TovUtility::TStrToInt(rows->GetItem(0, 0)));
            m_sizeUnits = SorvUnitK;
        }
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        result.SetFailure(e.m_strDescription, KelResult::kelCauseLoad, 0);
        return result;
    }
    // The originals are saved before the refresh, which compares the two counts; the other way
    // round, a freshly loaded group could count as modified.
    SaveOriginalMembers();
    RefreshModified();
    return result;
}

void SorvRedoLogGroup::SaveOriginalMembers()
{
    m_originalMembers.RemoveAll();
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
        m_originalMembers.AddTail(m_members.GetNext(pos));
}

KelResult SorvRedoLogGroup::AddMember(const DruString& name)
{
    // The same rule as for every other name, so that a member added here
    // can later be renamed and dropped.
    if (!DruIsUsableName(name.str())) {
        KelResult refused;
        refused.SetFailure("QRX", 1201, KelResult::kelCauseInvalidName, 0);
        return refused;
    }
    // Added at the tail, so the database's members stay in front. A name already in the list is
    // accepted again.
    m_members.AddTail(name);
    BuildMemberClause();
    return KelResult::SUCCESS();
}

// With "a" in the database and the list a, b, a, the first call removes the last "a" and a second
// one is refused with 1004. A name that is not in the list succeeds and changes nothing.
KelResult SorvRedoLogGroup::RemoveMember(const DruString& name)
{
    // The members the database holds come first and stay: only an added one
    // can be taken back. A name added twice loses its first copy.
    const int saved = m_originalMembers.GetCount();
    POSITION found = nullptr;
    bool inDatabase = false;
    int index = 0;
    for (POSITION pos = m_members.GetHeadPosition(); pos; ++index) {
        // GetNext moves pos on, so the place of the name just read is kept for RemoveAt.
        const POSITION at = pos;
        if (m_members.GetNext(pos) != name)
            continue;
        if (index < saved) {
            inDatabase = true;
        } else {
            found = at;
            break;
        }
    }
    if (!found && inDatabase) {
        KelResult refused;
        refused.SetFailure("QRB", 1004, KelResult::kelCauseGeneral, 0);
        return refused;
    }
    if (found)
        m_members.RemoveAt(found);
    BuildMemberClause();
    return KelResult::SUCCESS();
}

POSITION SorvRedoLogGroup::GetFirstMemberPos() { return m_members.GetHeadPosition(); }

// position must not be null on entry; it becomes null after the last member, which ends the
// caller's loop.
DruString SorvRedoLogGroup::GetNextMember(POSITION& position) { return m_members.GetNext(position); }

int SorvRedoLogGroup::IsMemberListEmpty() { return m_members.IsEmpty() ? 1 : 0; }

KelResult SorvRedoLogGroup::SetName(const DruString& name)
{
    // The name is one of the statement's parameters, so a successful change rebuilds the text.
    KelResult result = KelObject::SetName(name);
    if (!result.Failed())
        RefreshModified();
    return result;
}

KelResult SorvRedoLogGroup::SetReuse(int reuse)
{
    m_reuse = reuse;
    BuildSizeClause();
    return KelResult::SUCCESS();
}

int SorvRedoLogGroup::GetReuse() { return m_reuse; }

// On an existing group the values are stored but reach no statement, since BuildSizeClause leaves
// the size out there.
KelResult SorvRedoLogGroup::SetSize(unsigned number, SorvUnit units)
{
    m_sizeNumber = number;
    m_sizeUnits = units;
    BuildSizeClause();
    return KelResult::SUCCESS();
}

unsigned SorvRedoLogGroup::GetSizeNumber() { return m_sizeNumber; }

SorvUnit SorvRedoLogGroup::GetSizeUnits() { return m_sizeUnits; }

void SorvRedoLogGroup::BuildSizeClause()
{
    // REUSE takes the place of a size, even when one is set. Otherwise a new group with 50 and
    // SorvUnitK gives "SIZE 50K"; any other unit is written as M.
    if (m_reuse != 0)
        m_sizeClause = "REUSE";
    else if (!IsCreating())
        m_sizeClause.Empty();
    else
        m_sizeClause.Format("SIZE %d%s", static_cast<int>(m_sizeNumber), m_sizeUnits == SorvUnitK ? "K" : "M");
    RefreshModified();
}

// With one saved member and the list a, b, c, an existing group gives 'b', 'c'. A new group with
// nothing saved gives ('a', 'b', 'c').
void SorvRedoLogGroup::BuildMemberClause()
{
    m_memberClause = IsCreating() ? "(" : "";
    // Only the members added since the last load or commit are sent.
    const int saved = m_originalMembers.GetCount();
    int index = 0;
    for (POSITION pos = m_members.GetHeadPosition(); pos; ++index) {
        const CString& name = m_members.GetNext(pos);
        if (index < saved)
            continue;
        m_memberClause += SorvQuotedName(name);
        // pos already stands at the next member. Added members are all at the tail, so whatever
        // follows is written too and no comma is left hanging.
        if (pos)
            m_memberClause += ", ";
    }
    if (IsCreating())
        m_memberClause += ")";
    RefreshModified();
}

void SorvRedoLogGroup::RefreshModified()
{
    // Comparing counts is enough, because RemoveMember refuses to take out a database member. A
    // new group counts as modified even without members; on an existing one, REUSE alone does not.
    const int modified = (IsCreating() || m_members.GetCount() > m_originalMembers.GetCount()) ? 1 : 0;
    if (modified)
        BuildSQLText();
    else
        SetSQLText(DruString());
    SetModified(modified);
}

// RefreshModified ignores the result, so there a failure shows through the message put in place of
// the statement.
KelResult SorvRedoLogGroup::BuildSQLText()
{
    KelResult result = KelResult::SUCCESS();
    // AddItem appends, so items of the previous build would otherwise shift the new ones.
    m_params.ClearItems();
    try {
        // Keys as texts made once: the preview is built at every keystroke.
        static const CString kCreateKey("AddRedoLogGroup");
        static const CString kChangeKey("AddRedoLogMember");
        const CString* key;
        if (IsCreating()) {
            key = &kCreateKey;
            // The parameters go by position, and the two statements differ: a new group gives
            // name, members, size; an added member gives members, size, name.
            m_params.AddItem(GetName());
            m_params.AddItem(m_memberClause);
            m_params.AddItem(m_sizeClause);
        } else {
            key = &kChangeKey;
            m_params.AddItem(m_memberClause);
            m_params.AddItem(m_sizeClause);
            m_params.AddItem(GetName());
        }
        SorvSessionOf(*this).DoSQLActionText(*key, m_renderedSQL, &m_params, nullptr);
        AdoptSQLText(m_renderedSQL);
    } catch (COleDispatchException& e) {
        // COleDispatchException derives from CException, so its handler has to stand before the
        // general one to be reached.
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        DruString message;
        message.LoadMessage(1200, "QRX", 0);
        SetSQLText(message);
        result.SetFailure(e.m_strDescription, KelResult::kelCauseStatement, 0);
    } catch (CException& e) {
        SORV_CHECK_CAUGHT(e, CException);
        SetSQLText("<error retrieving SQL text>");
        result.SetFailure("Unknown exception type caught.\n", KelResult::kelCauseStatement, 0);
    }
    return result;
}

KelResult SorvRedoLogGroup::ValidateForCommit()
{
    KelResult result = KelResult::SUCCESS();
    // The checks concern a new group only, and the first that fails is the one reported. A size of
    // zero passes when REUSE is set.
    if (!IsCreating())
        return result;
    if (GetName().IsEmpty())
        result.SetFailure("QRB", 1001, KelResult::kelCauseInvalidName, 0);
    else if (m_reuse == 0 && m_sizeNumber == 0)
        result.SetFailure("QRB", 1002, KelResult::kelCauseGeneral, 0);
    else if (m_memberClause.IsEmpty())
        result.SetFailure("QRB", 1003, KelResult::kelCauseGeneral, 0);
    return result;
}

KelResult SorvRedoLogGroup::Commit()
{
    if (!IsModified())
        return KelSessObject::Commit();
    KelResult result = ValidateForCommit();
    if (!result.Succeeded())
        return result;
    // The parameters the preview was built from are the ones sent.
    result = SorvSendRedoLogStatement(*this, IsCreating() ? "AddRedoLogGroup" : "AddRedoLogMember", &m_params,
                                      KelResult::kelCauseCommit);
    // The original list is untouched on failure, so the added members are still pending and the
    // commit can be tried again.
    if (result.Failed())
        return result;
    // What was sent now counts as held by the database. Saving before the refresh makes the counts
    // equal, so an existing group drops its statement and its modified state.
    SaveOriginalMembers();
    RefreshModified();
    return KelSessObject::Commit();
}

KelResult SorvRedoLogGroup::Drop() { return SorvDropRedoLogObject(*this, 1000, "DropRedoLogGroup"); }
