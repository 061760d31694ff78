/*
 * Shows the backup mode as two pairs of radio buttons and writes each click straight into the
 * tablespace object. Nothing is gathered when the page is left, so the object is current at any
 * moment. The second pair matters only while the database is up, and its enabled state follows the
 * first pair.
 */
#include "backup/sorvtsw1.h"

#include "backup/sorvpicture.h"
#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "backup/sorvwizbuttons.h"

using namespace sorvtsw;

SorvTablespaceWizPage1::SorvTablespaceWizPage1(SorvTablespace* const tablespace)
    : KelPropertyPage(sorvtsw::kPageMode), m_tablespace(tablespace)
{
    RequireControls({{kDatabaseDown, ControlKind::Radio},
                     {kDatabaseUp, ControlKind::Radio},
                     {kTablespacesOffline, ControlKind::Radio},
                     {kTablespacesOnline, ControlKind::Radio}});
}

SorvTablespaceWizPage1::~SorvTablespaceWizPage1() = default;

BEGIN_MESSAGE_MAP(SorvTablespaceWizPage1, KelPropertyPage)
ON_BN_CLICKED(kDatabaseUp, OnDatabaseUp)
ON_BN_CLICKED(kDatabaseDown, OnDatabaseDown)
ON_BN_CLICKED(kTablespacesOffline, OnTablespacesOffline)
ON_BN_CLICKED(kTablespacesOnline, OnTablespacesOnline)
ON_WM_PAINT()
END_MESSAGE_MAP()

void SorvTablespaceWizPage1::DoDataExchange(CDataExchange*) {}

void SorvTablespaceWizPage1::SetObject(KelObject* const object)
{
    // The base and this class each hold the object, so both are updated. The cast is unchecked:
    // the object must be a SorvTablespace.
    KelPropertyPage::SetObject(object);
    m_tablespace = static_cast<SorvTablespace*>(object);
}

int SorvTablespaceWizPage1::InitializeDialog()
{
    // The first page has no Back.
    SorvSetWizardButtons(GetPS(), PSWIZB_NEXT);
    // The mode the object holds: a later run shows the one chosen before.
    CheckDlgButton(m_tablespace->m_dbUp ? kDatabaseUp : kDatabaseDown, BST_CHECKED);
    // The second pair gets its check even with the database down, so that it shows the kept choice
    // once it is enabled again.
    CheckDlgButton(m_tablespace->m_tsOnline ? kTablespacesOnline : kTablespacesOffline, BST_CHECKED);
    if (!m_tablespace->m_dbUp)
        EnableTablespaceChoice(FALSE);
    return 1;
}

void SorvTablespaceWizPage1::EnableTablespaceChoice(BOOL enable)
{
    if (CWnd* offline = GetDlgItem(kTablespacesOffline))
        offline->EnableWindow(enable);
    if (CWnd* online = GetDlgItem(kTablespacesOnline))
        online->EnableWindow(enable);
}

LRESULT SorvTablespaceWizPage1::OnWizardNext()
{
    // The page that follows can go back, so Back is switched on before the base class handles the
    // move.
    SorvSetWizardButtons(GetPS(), PSWIZB_BACK | PSWIZB_NEXT);
    return KelPropertyPage::OnWizardNext();
}

void SorvTablespaceWizPage1::OnDatabaseUp()
{
    // m_tsOnline is left alone. If offline was chosen before the database was set down and up
    // again, it is still 0 and still shown, and ModeForbids again bars SYSTEM.
    m_tablespace->m_dbUp = 1;
    EnableTablespaceChoice(TRUE);
}

// With the database down the tablespaces are offline whatever the pair
// shows: the pair is disabled but keeps its check.
void SorvTablespaceWizPage1::OnDatabaseDown()
{
    m_tablespace->m_dbUp = 0;
    EnableTablespaceChoice(FALSE);
}

void SorvTablespaceWizPage1::OnTablespacesOffline() { m_tablespace->m_tsOnline = 0; }

void SorvTablespaceWizPage1::OnTablespacesOnline() { m_tablespace->m_tsOnline = 1; }

void SorvTablespaceWizPage1::OnPaint() { SorvPaintPagePicture(*this, kPicturePage1); }
