/*
 * Keeps the kind of destination and its text in the tablespace object, with a fixed table of three
 * entries saying which controls each kind switches. A click on a radio button looks up its entry
 * and applies it, which stores the kind at once; texts are stored separately, one handler for each
 * edit field. On setup the flow runs the other way, from the object to the controls. The object
 * must therefore be set before the dialog is initialized, since its members are read without a
 * null check.
 */
#include "backup/sorvtsw4.h"

#include "backup/sorvpicture.h"
#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "backup/sorvwizbuttons.h"

using namespace sorvtsw;

// One destination kind: its button, what the button enables (companions
// first), where the focus goes and what it disables, each in its order.
struct SorvTablespaceWizPage4::Choice {
    int destType;
    int button;
    // Unused slots hold 0, which Choose skips, so entries with fewer controls still fit the fixed
    // array; the same goes for the disable list.
    int enable[3];
    // Has to be one of the controls in the enable list, because a disabled window cannot take the
    // focus.
    int focus;
    int disable[5];
};

SorvTablespaceWizPage4::SorvTablespaceWizPage4(SorvTablespace* const tablespace)
    : KelPropertyPage(sorvtsw::kPageDestination), m_tablespace(tablespace)
{
    RequireControls({{kTape, ControlKind::Radio},
                     {kDirectory, ControlKind::Radio},
                     {kCommand, ControlKind::Radio},
                     {kTapeEdit, ControlKind::Edit},
                     {kDirectoryEdit, ControlKind::Edit},
                     {kCommandEdit, ControlKind::Edit},
                     {kTapeLabel, ControlKind::Static},
                     {kDirectoryLabel, ControlKind::Static},
                     {kCommandLabel, ControlKind::Static},
                     {kCommandHint, ControlKind::Static}});
}

SorvTablespaceWizPage4::~SorvTablespaceWizPage4() = default;

BEGIN_MESSAGE_MAP(SorvTablespaceWizPage4, KelPropertyPage)
ON_BN_CLICKED(kDirectory, OnChooseDirectory)
ON_BN_CLICKED(kTape, OnChooseTape)
ON_BN_CLICKED(kCommand, OnChooseCommand)
ON_EN_KILLFOCUS(kDirectoryEdit, OnKillFocusDirectory)
ON_EN_KILLFOCUS(kTapeEdit, OnKillFocusTape)
ON_EN_KILLFOCUS(kCommandEdit, OnKillFocusCommand)
ON_WM_PAINT()
END_MESSAGE_MAP()

void SorvTablespaceWizPage4::DoDataExchange(CDataExchange*) {}

void SorvTablespaceWizPage4::SetObject(KelObject* const object)
{
    // The cast is unchecked, so callers must pass a SorvTablespace. The page keeps the bare
    // pointer and never deletes it.
    KelPropertyPage::SetObject(object);
    m_tablespace = static_cast<SorvTablespace*>(object);
}

int SorvTablespaceWizPage4::InitializeDialog()
{
    // A later run shows the kind and the texts the object holds, so that
    // the page shows what Finish will use; the focus stays where it is.
    const Choice& chosen = ChoiceOf(m_tablespace->m_destType);
    // Setting the check mark by code sends no click notification, so the enabling has to be done
    // by the explicit call to Choose.
    CheckDlgButton(chosen.button, BST_CHECKED);
    // This also writes the kind back: an object holding 7 gets the directory entry and leaves here
    // holding 1.
    Choose(chosen, false);
    SetDlgItemText(kTapeEdit, m_tablespace->m_tapeDevice);
    SetDlgItemText(kDirectoryEdit, m_tablespace->m_directory);
    SetDlgItemText(kCommandEdit, m_tablespace->m_command);
    return 1;
}

LRESULT SorvTablespaceWizPage4::OnWizardNext()
{
    // Back (1) and Finish (4) make 5, without Next (2), because the page that follows is the last
    // one.
    SorvSetWizardButtons(GetPS(), PSWIZB_BACK | PSWIZB_FINISH);
    return KelPropertyPage::OnWizardNext();
}

// The order matters: the new field is enabled before it is given the focus, and the old fields are
// disabled only after the focus has moved, so that the keyboard focus is not left on a disabled
// control.
void SorvTablespaceWizPage4::Choose(const Choice& choice, bool moveFocus)
{
    for (int id : choice.enable) {
        if (CWnd* control = id ? GetDlgItem(id) : nullptr)
            control->EnableWindow(TRUE);
    }
    if (CWnd* field = moveFocus ? GetDlgItem(choice.focus) : nullptr)
        field->SetFocus();
    for (int id : choice.disable) {
        if (CWnd* control = id ? GetDlgItem(id) : nullptr)
            control->EnableWindow(FALSE);
    }
    // Only the kind changes here. Texts typed for the other kinds stay in the object, so going
    // back to an earlier kind finds its text again.
    m_tablespace->m_destType = choice.destType;
}

// By destination kind: 0 tape, 1 directory, 2 command; a kind out of
// range is the directory, the first run's.
const SorvTablespaceWizPage4::Choice& SorvTablespaceWizPage4::ChoiceOf(int destType)
{
    // Static because callers get a reference into the table. Each entry's position must equal its
    // destType, since the lookup is by index.
    static const Choice choices[] = {
        {.destType = 0,
         .button = kTape,
         .enable = {kTapeLabel, kTapeEdit, 0},
         .focus = kTapeEdit,
         .disable = {kDirectoryLabel, kDirectoryEdit, kCommandLabel, kCommandHint, kCommandEdit}},
        {.destType = 1,
         .button = kDirectory,
         .enable = {kDirectoryLabel, kDirectoryEdit, 0},
         .focus = kDirectoryEdit,
         .disable = {kTapeLabel, kTapeEdit, kCommandLabel, kCommandHint, kCommandEdit}},
        {.destType = 2,
         .button = kCommand,
         .enable = {kCommandLabel, kCommandHint, kCommandEdit},
         .focus = kCommandEdit,
         .disable = {kDirectoryLabel, kDirectoryEdit, kTapeLabel, kTapeEdit, 0}},
    };
    return choices[destType >= 0 && destType <= 2 ? destType : 1];
}

// A click moves the focus to the kind's edit field, unlike the call made while the dialog is set
// up.
void SorvTablespaceWizPage4::OnChooseTape() { Choose(ChoiceOf(0), true); }
void SorvTablespaceWizPage4::OnChooseDirectory() { Choose(ChoiceOf(1), true); }
void SorvTablespaceWizPage4::OnChooseCommand() { Choose(ChoiceOf(2), true); }

// The texts are taken as typed: Finish checks them.
void SorvTablespaceWizPage4::OnKillFocusDirectory() { GetDlgItemText(kDirectoryEdit, m_tablespace->m_directory); }
void SorvTablespaceWizPage4::OnKillFocusTape() { GetDlgItemText(kTapeEdit, m_tablespace->m_tapeDevice); }
void SorvTablespaceWizPage4::OnKillFocusCommand() { GetDlgItemText(kCommandEdit, m_tablespace->m_command); }

void SorvTablespaceWizPage4::OnPaint() { SorvPaintPagePicture(*this, kPicturePage4); }
