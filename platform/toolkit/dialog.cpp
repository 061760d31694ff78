/*
 * Builds a dialog window from a template that is looked up by id at run time. Create first has
 * UsableTemplate check the template against the controls declared through RequireControls, and
 * only then makes the window, its children and its surface, so a refused template leaves nothing
 * half built.
 */
#include "toolkit/dialog.h"

#include "toolkit/modulelist.h"
#include "toolkit/resourcemodule.h"
#include "toolkit/trace.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT templateId) : m_templateId(templateId) {}

CDialog::~CDialog() = default;

const DialogTemplate* CDialog::UsableTemplate() const
{
    const DialogTemplate* dialog = AfxFindDialogTemplate(m_templateId);
    if (!dialog) {
        AfxTrace("Dialog %u was not found in any registered resource module; the page cannot be shown.\n",
                 m_templateId);
        return nullptr;
    }
    for (const DialogControlNeed& need : m_needs) {
        const ControlTemplate* control = dialog->FindControl(need.id);
        if (!control) {
            AfxTrace("Dialog %u has no control %d (%s), which its page uses; the page cannot be shown.\n", m_templateId,
                     need.id, ControlKindName(need.kind));
            return nullptr;
        }
        // The right id is not enough: the page's code works on the control as one particular kind,
        // so a mismatch refuses the whole dialog.
        if (control->kind != need.kind) {
            AfxTrace("Dialog %u gives control %d as %s, but its page uses it as %s; the page cannot be shown.\n",
                     m_templateId, need.id, ControlKindName(control->kind), ControlKindName(need.kind));
            return nullptr;
        }
    }
    return dialog;
}

// A created dialog passed the check in Create, so it is not looked up or traced again.
bool CDialog::HasUsableTemplate() const { return m_created || UsableTemplate() != nullptr; }

BOOL CDialog::Create(CWnd* parent)
{
    // A repeated call succeeds without touching the existing window; a different parent passed
    // then is ignored.
    if (m_created)
        return TRUE;
    const DialogTemplate* dialog = UsableTemplate();
    if (!dialog)
        return FALSE;
    CreateAs(Kind::Dialog, static_cast<int>(m_templateId), parent, dialog->caption,
             {0, 0, dialog->width, dialog->height});
    for (const ControlTemplate& control : dialog->controls)
        AddChild(control);
    CreateSurface(dialog->width, dialog->height, kPageBackground);
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() {}
void CDialog::OnCancel() {}
void CDialog::DoDataExchange(CDataExchange*) {}
