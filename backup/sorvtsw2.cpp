/*
 * Moves tablespace names between an available and a chosen list, and repeats each move on the
 * tablespace object so that its entries match what the page shows. The available names come from a
 * query, less those already chosen. Selecting in one list clears the other, so at most one of Add
 * and Remove is enabled by a selection. A double click does the same as the button for that list.
 */
#include "backup/sorvtsw2.h"

#include "backup/sorvpicture.h"
#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "backup/sorvwizbuttons.h"
#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "toolkit/controls.h"

static const char THIS_FILE[] = "sorvtsw2";

using namespace sorvtsw;

SorvTablespaceWizPage2::SorvTablespaceWizPage2(SorvTablespace* const tablespace)
    : KelPropertyPage(sorvtsw::kPageTablespaces), m_tablespace(tablespace)
{
    RequireControls({{kAvailable, ControlKind::ListBox},
                     {kAdd, ControlKind::PushButton},
                     {kRemove, ControlKind::PushButton},
                     {kChosen, ControlKind::ListBox}});
}

SorvTablespaceWizPage2::~SorvTablespaceWizPage2() = default;

BEGIN_MESSAGE_MAP(SorvTablespaceWizPage2, KelPropertyPage)
ON_BN_CLICKED(kAdd, OnAdd)
ON_BN_CLICKED(kRemove, OnRemove)
ON_LBN_SELCANCEL(kChosen, OnChosenSelCancel)
ON_LBN_SELCHANGE(kChosen, OnChosenSelChange)
ON_LBN_SELCANCEL(kAvailable, OnAvailableSelCancel)
ON_LBN_SELCHANGE(kAvailable, OnAvailableSelChange)
ON_LBN_DBLCLK(kChosen, OnRemove)
ON_LBN_DBLCLK(kAvailable, OnAdd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void SorvTablespaceWizPage2::DoDataExchange(CDataExchange*) {}

void SorvTablespaceWizPage2::SetObject(KelObject* const object)
{
    KelPropertyPage::SetObject(object);
    m_tablespace = static_cast<SorvTablespace*>(object);
}

// Null when the page has no such list box, which is why the callers test the result before using
// it.
CListBox* SorvTablespaceWizPage2::Available() const { return GetDlgItemAs<CListBox>(kAvailable); }
CListBox* SorvTablespaceWizPage2::Chosen() const { return GetDlgItemAs<CListBox>(kChosen); }

void SorvTablespaceWizPage2::EnableButton(int id, BOOL enable)
{
    if (CWnd* button = GetDlgItem(id))
        button->EnableWindow(enable);
}

// The comparison is exact, unlike the chosen list's own search: with USERS chosen, a tablespace
// named users still counts as not chosen.
bool SorvTablespaceWizPage2::IsChosen(const CString& name) const { return m_tablespace->HasTsEntry(name); }

int SorvTablespaceWizPage2::InitializeDialog()
{
    SorvSetWizardButtons(GetParent(), PSWIZB_BACK | PSWIZB_NEXT);
    CListBox* available = Available();
    CListBox* chosen = Chosen();
    if (!available || !chosen)
        return 1;
    available->ResetContent();
    // A later run shows what the object already holds, so that the page
    // shows what Finish will use.
    for (POSITION pos = m_tablespace->m_tsEntryList.GetHeadPosition(); pos;)
        chosen->AddString(static_cast<const SorvTsEntry*>(m_tablespace->m_tsEntryList.GetNext(pos))->m_name);
    // If the query fails, its description is shown and the page stays usable: the chosen names
    // were filled in before, and rows added so far remain.
    try {
        const auto rows = SorvQuery(*m_tablespace, "NavTablespaces", nullptr);
        for (int row = 0; row < rows->NumRows(); ++row) {
            const DruString name = rows->GetItem(row, 0);
            if (!IsChosen(name))
                available->AddString(name);
        }
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        DruMsgDlg(e.m_strDescription).DoModal(0);
    }
    return 1;
}

LRESULT SorvTablespaceWizPage2::OnWizardBack()
{
    // The first page has no Back, so only Next is left on when returning to it.
    SorvSetWizardButtons(GetPS(), PSWIZB_NEXT);
    return KelPropertyPage::OnWizardBack();
}

void SorvTablespaceWizPage2::OnAdd()
{
    CListBox* available = Available();
    CListBox* chosen = Chosen();
    if (!available || !chosen)
        return;
    const int index = available->GetCurSel();
    // Nothing is selected, so there is nothing to move.
    if (index == LB_ERR)
        return;
    CString name;
    available->GetText(index, name);
    // The chosen list holds a name once, ignoring letter case. The entry it
    // pushes out leaves the object too, so that Finish uses what the page
    // shows; one spelt otherwise is another tablespace and goes back to the
    // available list rather than out of sight.
    CString twin;
    // With Users chosen, adding USERS finds the Users row. That row and its entry go, USERS takes
    // their place, and Users returns to the available list at the end. If both are spelt alike,
    // nothing is put back.
    if (const int at = chosen->FindStringExact(-1, name); at != LB_ERR) {
        chosen->GetText(at, twin);
        chosen->DeleteString(static_cast<UINT>(at));
        m_tablespace->RemoveTsEntry(twin);
    }
    chosen->AddString(name);
    available->SetCurSel(-1);
    // The new entry goes to the end of the object's list, so a name that replaces its twin does
    // not inherit the twin's place in the order.
    m_tablespace->AddTsEntry(name);
    EnableButton(kAdd, FALSE);
    EnableButton(kRemove, TRUE);
    // The row is looked up by name because a sorted list box may have put it anywhere.
    chosen->SetCurSel(chosen->FindStringExact(-1, name));
    // The index was taken at the start and holds only while the available list is unchanged. The
    // twin is therefore added after this deletion, as it could shift the rows.
    available->DeleteString(static_cast<UINT>(index));
    if (!twin.IsEmpty() && twin != name)
        available->AddString(twin);
}

void SorvTablespaceWizPage2::OnRemove()
{
    CListBox* available = Available();
    CListBox* chosen = Chosen();
    if (!available || !chosen)
        return;
    const int index = chosen->GetCurSel();
    if (index == LB_ERR)
        return;
    CString name;
    // The text is read before the row is deleted, because the object's entry is found by name and
    // not by row.
    chosen->GetText(index, name);
    chosen->DeleteString(static_cast<UINT>(index));
    m_tablespace->RemoveTsEntry(name);
    // The selected row is gone, so Remove has nothing to act on until another is selected.
    EnableButton(kRemove, FALSE);
    available->AddString(name);
}

void SorvTablespaceWizPage2::OnChosenSelCancel() { EnableButton(kRemove, FALSE); }

void SorvTablespaceWizPage2::OnChosenSelChange()
{
    // The other list loses its selection and its button goes off, so that a name left selected
    // there cannot be moved by mistake.
    EnableButton(kRemove, TRUE);
    if (CListBox* available = Available())
        available->SetCurSel(-1);
    EnableButton(kAdd, FALSE);
}

void SorvTablespaceWizPage2::OnAvailableSelCancel() { EnableButton(kAdd, FALSE); }

void SorvTablespaceWizPage2::OnAvailableSelChange()
{
    EnableButton(kAdd, TRUE);
    if (CListBox* chosen = Chosen())
        chosen->SetCurSel(-1);
    EnableButton(kRemove, FALSE);
}

void SorvTablespaceWizPage2::OnPaint() { SorvPaintPagePicture(*this, kPicturePage2); }
