#include "redolog/sorvrmge.h"

#include <climits>

#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvrefusal.h"
#include "module/sorvsession.h"
#include "redolog/sorvrm.h"
#include "redolog/sorvrmids.h"
#include "toolkit/controls.h"
#include "tov/tovutility.h"

static const char THIS_FILE[] = "sorvrmge";

BEGIN_MESSAGE_MAP(SorvRedoLogMemberGeneralPage, KelPropertyPage)
ON_BN_CLICKED(sorvrm::kReuse, OnReuseChosen)
ON_BN_CLICKED(sorvrm::kNoReuse, OnNoReuseChosen)
ON_EN_CHANGE(sorvrm::kName, OnChangeName)
ON_CBN_SELCHANGE(sorvrm::kGroups, OnSelectGroup)
END_MESSAGE_MAP()

SorvRedoLogMemberGeneralPage::SorvRedoLogMemberGeneralPage(SorvRedoLogMember* const member)
    : KelPropertyPage(sorvrm::kPage), m_member(member)
{
    RequireControls({{sorvrm::kReuse, ControlKind::Radio},
                     {sorvrm::kNoReuse, ControlKind::Radio},
                     {sorvrm::kGroups, ControlKind::ComboBox},
                     {sorvrm::kName, ControlKind::Edit}});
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
    CComboBox* groups = GetDlgItemAs<CComboBox>(sorvrm::kGroups);
    try {
        groups->ResetContent();
        const auto rows = SorvQuery(*m_member, "NavRedoGroups", nullptr);
        for (int row = 0; row < rows->NumRows(); ++row)
            groups->AddString(rows->GetItem(row, 0));
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        groups->ResetContent();
        DruMsgDlg(e.m_strDescription, MB_OK).DoModal();
        return 0;
    }
    return 1;
}

int SorvRedoLogMemberGeneralPage::InitializeDialog()
{
    CComboBox* groups = GetDlgItemAs<CComboBox>(sorvrm::kGroups);
    if (m_member->IsCreating()) {
        if (!FillGroupList())
            return 0;
        // Without the host's choice the member takes the first group, if there is one.
        if (!m_member->GetLogGroupSelected() && groups->GetCount() > 0) {
            CString first;
            groups->GetLBText(0, first);
            m_member->SetGroup(static_cast<unsigned>(TovUtility::TStrToInt(first)));
        }
        CheckDlgButton(sorvrm::kReuse, static_cast<UINT>(m_member->GetReuse()));
        CheckDlgButton(sorvrm::kNoReuse, m_member->GetReuse() == 0 ? 1 : 0);
    } else {
        // Setting the name raises its change notification, which hands it back unchanged.
        SetDlgItemText(sorvrm::kName, m_member->GetName());
        groups->ResetContent();
        DruString group;
        group.Format("%d", static_cast<int>(m_member->GetGroup()));
        groups->AddString(group);
        groups->EnableWindow(FALSE);
        GetDlgItem(sorvrm::kReuse)->ShowWindow(SW_HIDE);
        GetDlgItem(sorvrm::kNoReuse)->ShowWindow(SW_HIDE);
    }
    // The groups are listed in ascending order from 1, so group k stands at k - 1.
    const long long position = m_member->GetLogGroupSelected() ? static_cast<long long>(m_member->GetGroup()) - 1 : 0;
    groups->SetCurSel(position < INT_MAX ? static_cast<int>(position) : -1);
    return 1;
}

void SorvRedoLogMemberGeneralPage::OnReuseChosen() { m_member->SetReuse(1); }

void SorvRedoLogMemberGeneralPage::OnNoReuseChosen() { m_member->SetReuse(0); }

void SorvRedoLogMemberGeneralPage::OnChangeName()
{
    // Read into a string the page keeps, of the object's string type: a
    // long file name is then neither allocated nor copied again per keystroke.
    GetDlgItemText(sorvrm::kName, m_typedName);
    SorvShowRefusal(m_member->SetName(m_typedName));
}

void SorvRedoLogMemberGeneralPage::OnSelectGroup()
{
    CComboBox* groups = GetDlgItemAs<CComboBox>(sorvrm::kGroups);
    CString text;
    groups->GetLBText(groups->GetCurSel(), text);
    m_member->SetGroup(static_cast<unsigned>(TovUtility::TStrToInt(text)));
}
