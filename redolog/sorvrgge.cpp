#include "redolog/sorvrgge.h"

#include "dru/drustring.h"
#include "module/sorvrefusal.h"
#include "redolog/sorvrg.h"
#include "toolkit/controls.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"

namespace {
enum : int {
    IDC_GROUP_NAME = 12528,
    IDC_REUSE = 12529,
    IDC_SIZE_CHOSEN = 12530,
    IDC_UNITS = 12531,
    IDC_MEMBERS = 12532,
    IDC_MEMBER_FILE = 12533,
    IDC_ADD_MEMBER = 12534,
    IDC_REMOVE_MEMBER = 12535,
    IDC_BROWSE_MEMBER = 12536,
    IDC_SIZE = 12537,
};
} // namespace

BEGIN_MESSAGE_MAP(SorvRedoLogGroupGeneralPage, KelPropertyPage)
ON_BN_CLICKED(IDC_ADD_MEMBER, OnAddMember)
ON_BN_CLICKED(IDC_REMOVE_MEMBER, OnRemoveMember)
ON_BN_CLICKED(IDC_BROWSE_MEMBER, OnBrowseMember)
ON_BN_CLICKED(IDC_REUSE, OnReuseChosen)
ON_EN_CHANGE(IDC_GROUP_NAME, OnChangeName)
ON_LBN_SELCHANGE(IDC_MEMBERS, OnSelectMember)
ON_EN_CHANGE(IDC_MEMBER_FILE, OnChangeMemberFile)
ON_BN_CLICKED(IDC_SIZE_CHOSEN, OnSizeChosen)
ON_EN_CHANGE(IDC_SIZE, OnChangeSize)
ON_CONTROL(PIM_RBN_CHANGED, IDC_UNITS, OnChangeSize)
END_MESSAGE_MAP()

SorvRedoLogGroupGeneralPage::SorvRedoLogGroupGeneralPage(SorvRedoLogGroup* const group)
    : KelPropertyPage(12553), m_group(group), m_existingCount(0)
{
    RequireControls({{IDC_GROUP_NAME, ControlKind::Edit},
                     {IDC_REUSE, ControlKind::Radio},
                     {IDC_SIZE_CHOSEN, ControlKind::Radio},
                     {IDC_UNITS, ControlKind::RadioGroup},
                     {IDC_MEMBERS, ControlKind::ListBox},
                     {IDC_MEMBER_FILE, ControlKind::Edit},
                     {IDC_ADD_MEMBER, ControlKind::PushButton},
                     {IDC_REMOVE_MEMBER, ControlKind::PushButton},
                     {IDC_BROWSE_MEMBER, ControlKind::PushButton},
                     {IDC_SIZE, ControlKind::Edit}});
}

SorvRedoLogGroupGeneralPage::~SorvRedoLogGroupGeneralPage() = default;

void SorvRedoLogGroupGeneralPage::DoDataExchange(CDataExchange*) {}

BOOL SorvRedoLogGroupGeneralPage::OnInitDialog()
{
    KelPropertyPage::OnInitDialog();
    m_units.SubclassDlgItem(IDC_UNITS, this);
    m_units.InitParseText();
    return 1;
}

void SorvRedoLogGroupGeneralPage::SetObject(KelObject* const object)
{
    KelPropertyPage::SetObject(object);
    m_group = static_cast<SorvRedoLogGroup*>(object);
}

void SorvRedoLogGroupGeneralPage::Enable(int id, BOOL enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

int SorvRedoLogGroupGeneralPage::CurrentUnit() const { return m_units.GetCurrentButton() != 0 ? 1 : 0; }

int SorvRedoLogGroupGeneralPage::InitializeDialog()
{
    // Setting the name raises its change notification, which hands it back to the group.
    SetDlgItemText(IDC_GROUP_NAME, m_group->GetName());
    CheckDlgButton(IDC_REUSE, static_cast<UINT>(m_group->GetReuse()));
    CheckDlgButton(IDC_SIZE_CHOSEN, m_group->GetReuse() == 0 ? 1 : 0);
    Enable(IDC_REMOVE_MEMBER, FALSE);
    Enable(IDC_ADD_MEMBER, FALSE);
    if (m_group->IsCreating())
        return 1;

    Enable(IDC_GROUP_NAME, FALSE);
    DruString size;
    size.Format("%u", m_group->GetSizeNumber());
    SetDlgItemText(IDC_SIZE, size);
    Enable(IDC_SIZE, FALSE);
    m_units.EnableWindow(FALSE);

    m_existingCount = 0;
    CListBox* members = GetDlgItemAs<CListBox>(IDC_MEMBERS);
    members->ResetContent();
    for (POSITION pos = m_group->GetFirstMemberPos(); pos;) {
        ++m_existingCount;
        members->AddString(m_group->GetNextMember(pos));
    }
    return 1;
}

void SorvRedoLogGroupGeneralPage::OnAddMember()
{
    CString name;
    GetDlgItemText(IDC_MEMBER_FILE, name);
    // A refused name stays in the field to be corrected.
    if (SorvShowRefusal(m_group->AddMember(name)))
        return;
    GetDlgItemAs<CListBox>(IDC_MEMBERS)->AddString(name);
    SetDlgItemText(IDC_MEMBER_FILE, "");
}

void SorvRedoLogGroupGeneralPage::OnRemoveMember()
{
    CListBox* members = GetDlgItemAs<CListBox>(IDC_MEMBERS);
    const int selected = members->GetCurSel();
    if (selected == LB_ERR)
        return;
    CString name;
    members->GetText(selected, name);
    if (SorvShowRefusal(m_group->RemoveMember(name)))
        return;
    members->DeleteString(static_cast<UINT>(selected));
    Enable(IDC_REMOVE_MEMBER, FALSE);
}

void SorvRedoLogGroupGeneralPage::OnUpdate(long hint, CObject* object)
{
    KelPropertyPage::OnUpdate(hint, object);
    if (hint != kelHintCommitted)
        return;
    // What was just committed is in the database now: it counts as existing.
    m_existingCount = 0;
    for (POSITION pos = m_group->GetFirstMemberPos(); pos; m_group->GetNextMember(pos))
        ++m_existingCount;
    const int selected = GetDlgItemAs<CListBox>(IDC_MEMBERS)->GetCurSel();
    Enable(IDC_REMOVE_MEMBER, selected != LB_ERR && selected >= m_existingCount ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnBrowseMember()
{
    DruString filter;
    filter.LoadMessage(6002, "QRB", 0);
    CFileDialog dialog(TRUE, "dbf", "*.dbf", 0, filter.GetString(), this);
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_MEMBER_FILE, dialog.GetFileName());
}

void SorvRedoLogGroupGeneralPage::OnReuseChosen()
{
    CString size;
    GetDlgItemText(IDC_SIZE, size);
    m_group->SetReuse(1);
    if (!m_group->IsCreating())
        return;
    if (!size.IsEmpty()) {
        m_savedSize = size;
        SetDlgItemText(IDC_SIZE, "");
    }
    Enable(IDC_SIZE, FALSE);
    m_units.EnableWindow(FALSE);
}

void SorvRedoLogGroupGeneralPage::OnSizeChosen()
{
    CString size;
    GetDlgItemText(IDC_SIZE, size);
    const int unit = CurrentUnit();
    m_group->SetReuse(0);
    m_group->SetSize(static_cast<unsigned>(TovUtility::TStrToInt(size)), static_cast<SorvUnit>(unit));
    if (!m_group->IsCreating())
        return;
    if (size.IsEmpty())
        SetDlgItemText(IDC_SIZE, m_savedSize);
    m_savedSize.Empty();
    Enable(IDC_SIZE, TRUE);
    m_units.EnableWindow(TRUE);
}

void SorvRedoLogGroupGeneralPage::OnChangeName()
{
    CString name;
    GetDlgItemText(IDC_GROUP_NAME, name);
    SorvShowRefusal(m_group->SetName(name));
}

// By its length: copying the name at every keystroke would make typing a long one cost its square.
void SorvRedoLogGroupGeneralPage::OnChangeMemberFile()
{
    const CWnd* field = GetDlgItem(IDC_MEMBER_FILE);
    Enable(IDC_ADD_MEMBER, field && field->GetWindowTextLength() > 0 ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnSelectMember()
{
    const int selected = GetDlgItemAs<CListBox>(IDC_MEMBERS)->GetCurSel();
    Enable(IDC_REMOVE_MEMBER, selected >= m_existingCount ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnChangeSize()
{
    CString size;
    GetDlgItemText(IDC_SIZE, size);
    m_group->SetSize(static_cast<unsigned>(TovUtility::TStrToInt(size)), static_cast<SorvUnit>(CurrentUnit()));
}
