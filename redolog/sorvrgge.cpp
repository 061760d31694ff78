#include "redolog/sorvrgge.h"

#include "dru/drustring.h"
#include "module/sorvrefusal.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrgids.h"
#include "toolkit/controls.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"

BEGIN_MESSAGE_MAP(SorvRedoLogGroupGeneralPage, KelPropertyPage)
ON_BN_CLICKED(sorvrg::kAdd, OnAddMember)
ON_BN_CLICKED(sorvrg::kRemove, OnRemoveMember)
ON_BN_CLICKED(sorvrg::kBrowse, OnBrowseMember)
ON_BN_CLICKED(sorvrg::kReuse, OnReuseChosen)
ON_EN_CHANGE(sorvrg::kNumber, OnChangeName)
ON_LBN_SELCHANGE(sorvrg::kMembers, OnSelectMember)
ON_EN_CHANGE(sorvrg::kMemberFile, OnChangeMemberFile)
ON_BN_CLICKED(sorvrg::kNewFiles, OnSizeChosen)
ON_EN_CHANGE(sorvrg::kSize, OnChangeSize)
ON_CONTROL(PIM_RBN_CHANGED, sorvrg::kUnits, OnChangeSize)
END_MESSAGE_MAP()

SorvRedoLogGroupGeneralPage::SorvRedoLogGroupGeneralPage(SorvRedoLogGroup* const group)
    : KelPropertyPage(sorvrg::kPage), m_group(group), m_existingCount(0)
{
    RequireControls({{sorvrg::kNumber, ControlKind::Edit},
                     {sorvrg::kReuse, ControlKind::Radio},
                     {sorvrg::kNewFiles, ControlKind::Radio},
                     {sorvrg::kUnits, ControlKind::RadioGroup},
                     {sorvrg::kMembers, ControlKind::ListBox},
                     {sorvrg::kMemberFile, ControlKind::Edit},
                     {sorvrg::kAdd, ControlKind::PushButton},
                     {sorvrg::kRemove, ControlKind::PushButton},
                     {sorvrg::kBrowse, ControlKind::PushButton},
                     {sorvrg::kSize, ControlKind::Edit}});
}

SorvRedoLogGroupGeneralPage::~SorvRedoLogGroupGeneralPage() = default;

void SorvRedoLogGroupGeneralPage::DoDataExchange(CDataExchange*) {}

BOOL SorvRedoLogGroupGeneralPage::OnInitDialog()
{
    KelPropertyPage::OnInitDialog();
    m_units.SubclassDlgItem(sorvrg::kUnits, this);
    m_units.InitParseText();
    return 1;
}

// The cast is unchecked: object must be a SorvRedoLogGroup.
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

// Callers cast the result to SorvUnit, so 0 and 1 must stay the values of K and M there.
int SorvRedoLogGroupGeneralPage::CurrentUnit() const { return m_units.GetCurrentButton() != 0 ? 1 : 0; }

int SorvRedoLogGroupGeneralPage::InitializeDialog()
{
    // Setting the name raises its change notification, which hands it back to the group.
    SetDlgItemText(sorvrg::kNumber, m_group->GetName());
    CheckDlgButton(sorvrg::kReuse, static_cast<UINT>(m_group->GetReuse()));
    CheckDlgButton(sorvrg::kNewFiles, m_group->GetReuse() == 0 ? 1 : 0);
    Enable(sorvrg::kRemove, FALSE);
    Enable(sorvrg::kAdd, FALSE);
    if (m_group->IsCreating())
        return 1;

    Enable(sorvrg::kNumber, FALSE);
    DruString size;
    size.Format("%u", m_group->GetSizeNumber());
    SetDlgItemText(sorvrg::kSize, size);
    Enable(sorvrg::kSize, FALSE);
    m_units.EnableWindow(FALSE);

    m_existingCount = 0;
    CListBox* members = GetDlgItemAs<CListBox>(sorvrg::kMembers);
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
    GetDlgItemText(sorvrg::kMemberFile, name);
    // A refused name stays in the field to be corrected.
    if (SorvShowRefusal(m_group->AddMember(name)))
        return;
    GetDlgItemAs<CListBox>(sorvrg::kMembers)->AddString(name);
    SetDlgItemText(sorvrg::kMemberFile, "");
}

void SorvRedoLogGroupGeneralPage::OnRemoveMember()
{
    CListBox* members = GetDlgItemAs<CListBox>(sorvrg::kMembers);
    const int selected = members->GetCurSel();
    if (selected == LB_ERR)
        return;
    CString name;
    members->GetText(selected, name);
    if (SorvShowRefusal(m_group->RemoveMember(name)))
        return;
    members->DeleteString(static_cast<UINT>(selected));
    Enable(sorvrg::kRemove, FALSE);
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
    const int selected = GetDlgItemAs<CListBox>(sorvrg::kMembers)->GetCurSel();
    Enable(sorvrg::kRemove, selected != LB_ERR && selected >= m_existingCount ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnBrowseMember()
{
    DruString filter;
    filter.LoadMessage(6002, "QRB", 0);
    CFileDialog dialog(TRUE, "dbf", "*.dbf", 0, filter.GetString(), this);
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(sorvrg::kMemberFile, dialog.GetFileName());
}

void SorvRedoLogGroupGeneralPage::OnReuseChosen()
{
    CString size;
    GetDlgItemText(sorvrg::kSize, size);
    m_group->SetReuse(1);
    if (!m_group->IsCreating())
        return;
    if (!size.IsEmpty()) {
        m_savedSize = size;
        SetDlgItemText(sorvrg::kSize, "");
    }
    Enable(sorvrg::kSize, FALSE);
    m_units.EnableWindow(FALSE);
}

void SorvRedoLogGroupGeneralPage::OnSizeChosen()
{
    CString size;
    GetDlgItemText(sorvrg::kSize, size);
    const int unit = CurrentUnit();
    m_group->SetReuse(0);
    m_group->SetSize(static_cast<unsigned>(TovUtility::TStrToInt(size)), static_cast<SorvUnit>(unit));
    if (!m_group->IsCreating())
        return;
    if (size.IsEmpty())
        SetDlgItemText(sorvrg::kSize, m_savedSize);
    m_savedSize.Empty();
    Enable(sorvrg::kSize, TRUE);
    m_units.EnableWindow(TRUE);
}

void SorvRedoLogGroupGeneralPage::OnChangeName()
{
    CString name;
    GetDlgItemText(sorvrg::kNumber, name);
    SorvShowRefusal(m_group->SetName(name));
}

// By its length: copying the name at every keystroke would make typing a long one cost its square.
void SorvRedoLogGroupGeneralPage::OnChangeMemberFile()
{
    const CWnd* field = GetDlgItem(sorvrg::kMemberFile);
    Enable(sorvrg::kAdd, field && field->GetWindowTextLength() > 0 ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnSelectMember()
{
    const int selected = GetDlgItemAs<CListBox>(sorvrg::kMembers)->GetCurSel();
    Enable(sorvrg::kRemove, selected >= m_existingCount ? TRUE : FALSE);
}

void SorvRedoLogGroupGeneralPage::OnChangeSize()
{
    CString size;
    GetDlgItemText(sorvrg::kSize, size);
    m_group->SetSize(static_cast<unsigned>(TovUtility::TStrToInt(size)), static_cast<SorvUnit>(CurrentUnit()));
}
