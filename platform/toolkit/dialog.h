#pragma once
// A dialog built from its template in a resource module.

#include "toolkit/wnd.h"

class CDataExchange;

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

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* exchange);

private:
    UINT m_templateId;
};
