#pragma once
// A property sheet or wizard of the window model in a wx dialog. The model
// decides everything (page order, which buttons are offered, when the sheet
// closes); the dialog shows the active page's panel, the statement preview
// of a property sheet and the button row, and presses the model's buttons.

#include <map>
#include <vector>

#include <wx/dialog.h>

#include "toolkit/propertysheet.h"

class PagePanel;
class WxDesktop;
class wxButton;
class wxNotebook;
class wxTextCtrl;

class SheetDialog : public wxDialog {
public:
    SheetDialog(wxWindow* parent, WxDesktop& desktop, CPropertySheet& sheet);

    CPropertySheet& Sheet() const { return m_sheet; }
    // The page came to the front: its panel is made on first show.
    void ShowPage(CPropertyPage& page);
    void SetPreview(const CString& statement);
    // Shows the model as it is now; ends the modal run once the model closed.
    void Sync();
    // The same, once the event loop is back (a change reported mid-way).
    void SyncLater();
    // The panel showing page, once it has been shown (null before).
    PagePanel* PanelOf(const CWnd* page) const;

    // Gives the keyboard back to before when it was the sheet's own widget
    // (a button, the preview) or the control the model's focus is on; else
    // to the control the model's focus is on when that is on the page in
    // front (its text selected, as a dialog's keyboard focus arrives in an
    // edit field); else to the default button. GTK would otherwise hand a
    // window the focus on its own as it maps or comes back to the front,
    // to its first control, as if the person had moved it there.
    void PlaceFocus(wxWindow* before = nullptr);

    PagePanel* ActivePanel() const;
    wxButton* ButtonOf(CPropertySheet::Button button) const;
    wxTextCtrl* Preview() const { return m_preview; }

    // A wizard's title: its caption, the step of the page in front and of
    // how many, and the page's own caption.
    wxString StepTitle() const;

    // What the preview says when a commit would send nothing.
    static const char* NothingToSend();

private:
    void Press(CPropertySheet::Button button);
    wxWindow* PageParent(int index);
    void OnClose(wxCloseEvent& event);
    void ShowStep();
    void ShowFieldEnds(wxWindow& panel);

    WxDesktop& m_desktop;
    CPropertySheet& m_sheet;
    wxNotebook* m_tabs = nullptr;     // property sheet
    wxWindow* m_wizardArea = nullptr; // wizard
    std::vector<wxWindow*> m_tabPanels;
    std::map<CPropertyPage*, PagePanel*> m_panels;
    wxTextCtrl* m_preview = nullptr;
    std::map<CPropertySheet::Button, wxButton*> m_buttons;
    bool m_syncing = false;
    bool m_syncPending = false;
    DWORD m_offered = ~DWORD(0);                 // the wizard buttons the row shows now
    wxString m_caption;                          // the sheet's own title, without its step
    std::map<wxTextCtrl*, wxString> m_fieldEnds; // the value each field was last shown from its end
};
