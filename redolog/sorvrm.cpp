#include "redolog/sorvrm.h"

#include <new>

#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "redolog/sorvquote.h"
#include "redolog/sorvrmge.h"
#include "redolog/sorvrsend.h"
#include "toolkit/desktop.h"
#include "tov/tovutility.h"

static const char THIS_FILE[] = "sorvrm";

SorvRedoLogMember::SorvRedoLogMember()
    : KelSessObject(kelRedoLogMember), m_reuse(0), m_groupNumber(0), m_logGroupSelected(0)
{
}

SorvRedoLogMember::SorvRedoLogMember(const SorvRedoLogMember& source)
    : KelSessObject(source), m_reuse(source.m_reuse), m_groupNumber(source.m_groupNumber),
      m_logGroupSelected(source.m_logGroupSelected)
{
}

SorvRedoLogMember::~SorvRedoLogMember() = default;

KelResult SorvRedoLogMember::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    KelResult result = KelSessObject::Init(name, session, flags);
    if (result.Failed())
        return result;
    return LoadDefinition();
}

KelResult SorvRedoLogMember::Reinit(unsigned flags)
{
    // The name the instance has, without a refresh before the load.
    if (m_savedName != GetName())
        RestoreName(m_savedName);
    KelResult result = KelSessObject::Reinit(flags);
    if (result.Failed())
        return result;
    return LoadDefinition();
}

unsigned SorvRedoLogMember::GetNumPages() const { return 1; }

KelPropertyPage* SorvRedoLogMember::GetPageAt(unsigned index) const
{
    if (index != 0)
        return nullptr;
    // The host owns the page; the page edits this member.
    return new (std::nothrow) SorvRedoLogMemberGeneralPage(const_cast<SorvRedoLogMember*>(this));
}

// A new member has no row to read. For an existing one a failed or empty lookup returns before
// SaveName, so the saved name and the modified flag are not renewed.
KelResult SorvRedoLogMember::LoadDefinition()
{
    KelResult result = KelResult::SUCCESS();
    try {
        if (IsCreating()) {
            SorvSessionOf(*this).DoVoidSQLAction("CommitSQL", nullptr, nullptr);
        } else {
            LumParamSet in;
            in.AddItem(GetName());
            const auto rows = SorvQuery(*this, "GetLogFileGroupNumber", &in);
            // A file no group holds has no group number to read.
            if (rows->NumRows() == 0) {
                DruString format;
                format.LoadMessage(2001, "QRB", 0);
                DruString text;
                text.Format(format, GetName());
                result.SetFailure(text, KelResult::kelCauseLoad, 0);
                return result;
            }
            // m_groupText is left alone, as only the create statement uses it and SetGroup fills
            // it.
            m_groupNumber = static_cast<unsigned>(TovUtility::TStrToInt(rows->GetItem(0, 0)));
        }
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        result.SetFailure(e.m_strDescription, KelResult::kelCauseLoad, 0);
        return result;
    }
    SaveName();
    RefreshModified();
    return KelResult::SUCCESS();
}

void SorvRedoLogMember::SaveName() { m_savedName = GetName(); }

// Only the create statement takes this clause, so reuse alone does not make an existing member
// modified.
void SorvRedoLogMember::UpdateReuseClause()
{
    if (m_reuse != 0)
        m_reuseClause = "REUSE";
    else
        m_reuseClause.Empty();
}

// With a.log saved, typing b.log sets the flag, and typing a.log again clears both the flag and
// the statement.
void SorvRedoLogMember::RefreshModified()
{
    const int modified = (IsCreating() || m_savedName != GetName()) ? 1 : 0;
    if (modified)
        BuildSQLText();
    else
        SetSQLText(DruString());
    SetModified(modified);
}

// Returns nothing, so a failure to render is visible only as the text put in place of the
// statement; RefreshModified sets the flag all the same.
void SorvRedoLogMember::BuildSQLText()
{
    m_params.ClearItems();
    try {
        // Keys as texts made once: the preview is built at every keystroke.
        static const CString kCreateKey("AddRedoLogMember");
        static const CString kChangeKey("RenameRedoLogMember");
        const CString* key;
        if (IsCreating()) {
            key = &kCreateKey;
            SorvQuoteName(GetName(), m_quotedName);
            m_params.AddItem(m_quotedName);
            m_params.AddItem(m_reuseClause);
            m_params.AddItem(m_groupText);
        } else {
            key = &kChangeKey;
            // Old name first, then the new one, both without the quotes that the create case adds.
            m_params.AddItem(m_savedName);
            m_params.AddItem(GetName());
        }
        SorvSessionOf(*this).DoSQLActionText(*key, m_renderedSQL, &m_params, nullptr);
        AdoptSQLText(m_renderedSQL);
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        DruString message;
        message.LoadMessage(1200, "QRX", 0);
        SetSQLText(message);
    } catch (CException& e) {
        SORV_CHECK_CAUGHT(e, CException);
        SetSQLText("<error retrieving SQL text>");
    }
}

KelResult SorvRedoLogMember::SetReuse(int reuse)
{
    m_reuse = reuse;
    UpdateReuseClause();
    RefreshModified();
    return KelResult::SUCCESS();
}

int SorvRedoLogMember::GetReuse() { return m_reuse; }

// The number is kept for GetGroup and its text for the statement, so group 3 goes out as the text
// 3.
KelResult SorvRedoLogMember::SetGroup(unsigned group)
{
    m_groupNumber = group;
    m_groupText.Format("%d", static_cast<int>(group));
    RefreshModified();
    return KelResult::SUCCESS();
}

unsigned SorvRedoLogMember::GetGroup() { return m_groupNumber; }

// No refresh here: the statement does not depend on this value.
void SorvRedoLogMember::SetLogGroupSelected(int selected) { m_logGroupSelected = selected; }

int SorvRedoLogMember::GetLogGroupSelected() { return m_logGroupSelected; }

KelResult SorvRedoLogMember::SetName(const DruString& name)
{
    // Back to the name the instance has is no new name: the page hands it
    // back as it shows it, whatever an older console let into it.
    if (!IsCreating() && IsInitialized() && name == m_savedName) {
        RestoreName(name);
        RefreshModified();
        return KelResult::SUCCESS();
    }
    KelResult result = KelObject::SetName(name);
    if (!result.Failed())
        RefreshModified();
    return result;
}

// A member is sent as it stands: the instance judges the file name and group.
KelResult SorvRedoLogMember::ValidateForCommit() { return KelResult::SUCCESS(); }

KelResult SorvRedoLogMember::Commit()
{
    if (!IsModified())
        return KelSessObject::Commit();
    KelResult result = ValidateForCommit();
    if (!result.Succeeded())
        return result;
    // The parameters the preview was built from are the ones sent.
    result = SorvSendRedoLogStatement(*this, IsCreating() ? "AddRedoLogMember" : "RenameRedoLogMember", &m_params,
                                      KelResult::kelCauseCommit);
    if (result.Failed())
        return result;
    SaveName();
    RefreshModified();
    return KelSessObject::Commit();
}

KelResult SorvRedoLogMember::Drop() { return SorvDropRedoLogObject(*this, 2000, "DropRedoLogMember"); }
