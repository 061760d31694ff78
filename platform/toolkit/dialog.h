#pragma once
// A dialog built from its template in a resource module.

#include <vector>

#include "toolkit/resourcemodule.h"
#include "toolkit/wnd.h"

class CDataExchange;

// A control a dialog's code works on, of the kind the code takes it for.
struct DialogControlNeed {
    int id;
    ControlKind kind;
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId);
    ~CDialog() override;

    UINT GetTemplateId() const { return m_templateId; }

    // Builds the dialog and its controls from the template found among the
    // registered modules. Without a template it stays uncreated, says why
    // through the trace, and returns FALSE.
    BOOL Create(CWnd* parent);

    // Whether the template is found and holds every control the dialog
    // needs, each of its kind. Templates are data read at run time: one that
    // fails is never shown, and the trace names the template and the control.
    bool HasUsableTemplate() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* exchange);
    // Names the controls the dialog's code needs; a constructor says so.
    void RequireControls(std::vector<DialogControlNeed> needs) { m_needs = std::move(needs); }

private:
    // The template, or null after saying through the trace why it cannot be used.
    const DialogTemplate* UsableTemplate() const;

    UINT m_templateId;
    std::vector<DialogControlNeed> m_needs;
};
