/*
 * Connects the controls of a property page to one redo log member. InitializeDialog fills the
 * controls from the member. A new member gets the list of groups read through its session, while
 * an existing one shows its single group in a disabled list with the reuse buttons hidden. From
 * then on each handler passes a change to the member at once, so the page has nothing left to
 * apply at the end.
 */
#include "redolog/sorvrmge.h"

#include <climits>

#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvrefusal.h"
#include "module/sorvsession.h"
#include "redolog/sorvrm.h"
#include "toolkit/controls.h"
#include "tov/tovutility.h"

static const char THIS_FILE[] = "sorvrmge";

namespace {
enum : int {
    IDC_REUSE = 12529,
    IDC_NO_REUSE = 12530,
    IDC_GROUPS = 12538,
    IDC_MEMBER_NAME = 12539,
};
} // namespace

BEGIN_MESSAGE_MAP(SorvRedoLogMemberGeneralPage, KelPropertyPage)
ON_BN_CLICKED(IDC_REUSE, OnReuseChosen)
ON_BN_CLICKED(IDC_NO_REUSE, OnNoReuseChosen)
ON_EN_CHANGE(IDC_MEMBER_NAME, OnChangeName)
ON_CBN_SELCHANGE(IDC_GROUPS, OnSelectGroup)
END_MESSAGE_MAP()

SorvRedoLogMemberGeneralPage::SorvRedoLogMemberGeneralPage(SorvRedoLogMember* const member)
    : KelPropertyPage(12554), m_member(member)
{
    RequireControls({{IDC_REUSE, ControlKind::Radio},
                     {IDC_NO_REUSE, ControlKind::Radio},
                     {IDC_GROUPS, ControlKind::ComboBox},
                     {IDC_MEMBER_NAME, ControlKind::Edit}});
}

SorvRedoLogMemberGeneralPage::~SorvRedoLogMemberGeneralPage() = default;

void SorvRedoLogMemberGeneralPage::DoDataExchange(CDataExchange*) {}

void SorvRedoLogMemberGeneralPage::SetObject(KelObject* const object)
{
    KelPropertyPage::SetObject(object);
    // The cast is unchecked, so the host must hand in a SorvRedoLogMember; the handlers use the
    // pointer without testing it.
    m_member = static_cast<SorvRedoLogMember*>(object);
}

int SorvRedoLogMemberGeneralPage::FillGroupList()
{
    CComboBox* groups = GetDlgItemAs<CComboBox>(IDC_GROUPS);
    try {
        groups->ResetContent();
        const auto rows = SorvQuery(*m_member, "NavRedoGroups", nullptr);
        for (int row = 0; row < rows->NumRows(); ++row)
            groups->AddString(rows->GetItem(row, 0));
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        // The failure may come after some rows were added, so the list is emptied again rather
        // than left showing part of the groups.
        groups->ResetContent();
        DruMsgDlg(e.m_strDescription, MB_OK).DoModal();
        return 0;
    }
    return 1;
}

int SorvRedoLogMemberGeneralPage::InitializeDialog()
{
    CComboBox* groups = GetDlgItemAs<CComboBox>(IDC_GROUPS);
    if (m_member->IsCreating()) {
        if (!FillGroupList())
            return 0;
        // Without the host's choice the member takes the first group, if there is one.
        if (!m_member->GetLogGroupSelected() && groups->GetCount() > 0) {
            // The group number is parsed from the entry's text, because a list position alone does
            // not say which group it stands for.
            CString first;
            groups->GetLBText(0, first);
            m_member->SetGroup(static_cast<unsigned>(TovUtility::TStrToInt(first)));
        }
        CheckDlgButton(IDC_REUSE, static_cast<UINT>(m_member->GetReuse()));
        CheckDlgButton(IDC_NO_REUSE, m_member->GetReuse() == 0 ? 1 : 0);
    } else {
        // Setting the name raises its change notification, which hands it back unchanged.
        SetDlgItemText(IDC_MEMBER_NAME, m_member->GetName());
        groups->ResetContent();
        DruString group;
        group.Format("%d", static_cast<int>(m_member->GetGroup()));
        groups->AddString(group);
        groups->EnableWindow(FALSE);
        GetDlgItem(IDC_REUSE)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_NO_REUSE)->ShowWindow(SW_HIDE);
    }
    // The groups are listed in ascending order from 1, so group k stands at k - 1.
    const long long position = m_member->GetLogGroupSelected() ? static_cast<long long>(m_member->GetGroup()) - 1 : 0;
    // The subtraction is done in a signed 64-bit type so that group 0 gives -1, no selection,
    // instead of wrapping round. Group 3 selects entry 2, and a position that an int cannot hold
    // also becomes -1. Without the host's choice the position is 0, which is also the lone entry
    // of an existing member.
    groups->SetCurSel(position < INT_MAX ? static_cast<int>(position) : -1);
    return 1;
}

void SorvRedoLogMemberGeneralPage::OnReuseChosen() { m_member->SetReuse(1); }

void SorvRedoLogMemberGeneralPage::OnNoReuseChosen() { m_member->SetReuse(0); }

void SorvRedoLogMemberGeneralPage::OnChangeName()
{
    // Read into a string the page keeps, of the object's string type: a
    // long file name is then neither allocated nor copied again per keystroke.
    GetDlgItemText(IDC_MEMBER_NAME, m_typedName);
    SorvShowRefusal(m_member->SetName(m_typedName));
}

void SorvRedoLogMemberGeneralPage::OnSelectGroup()
{
    CComboBox* groups = GetDlgItemAs<CComboBox>(IDC_GROUPS);
    CString text;
    groups->GetLBText(groups->GetCurSel(), text);
    m_member->SetGroup(static_cast<unsigned>(TovUtility::TStrToInt(text)));
}
