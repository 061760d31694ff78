/*
 * Puts a property sheet or wizard of the model on screen and carries a person's input back to it.
 * The constructor builds the tabs or the wizard area, the preview and the button row; a page's
 * panel is made later, when ShowPage first gets that page. A tab click, a button, Escape and the
 * close box go to the model through the desktop's Dispatch, and none of them turns the page or
 * ends the dialog itself. What the model made of the input comes back through Sync, which copies
 * its state into the widgets.
 */
#include "wxdesk/wx_sheet.h"

#include <span>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "toolkit/headless_desktop.h"
#include "toolkit/modulelist.h"
#include "toolkit/resourcemodule.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_desktop.h"
#include "wxdesk/wx_page.h"

namespace {

using Button = CPropertySheet::Button;

struct ButtonLabel {
    Button button;
    int wxId;
    const char* label;
};

// The button rows of a wizard and of a property sheet, left to right.
constexpr ButtonLabel kWizardButtons[] = {{Button::Back, wxID_BACKWARD, "< &Back"},
                                          {Button::Next, wxID_FORWARD, "&Next >"},
                                          {Button::Finish, wxID_APPLY + 100, "&Finish"},
                                          {Button::Cancel, wxID_CANCEL, "Cancel"}};
constexpr ButtonLabel kSheetButtons[] = {
    {Button::OK, wxID_OK, "OK"}, {Button::Cancel, wxID_CANCEL, "Cancel"}, {Button::Apply, wxID_APPLY, "&Apply"}};

// Width and height grow separately: pages of 300x200 and 250x260 give 300x260. Pages without a
// template are passed over, and with none at all the size stays 1x1.
wxSize LargestPage(const CPropertySheet& sheet)
{
    wxSize size(1, 1);
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        if (const DialogTemplate* dialog = AfxFindDialogTemplate(sheet.GetPage(i)->GetDialogId()))
            size.IncTo(wxSize(dialog->width, dialog->height));
    }
    return size;
}

// StepTitle compares against the fallback "Page" to leave it out of the title, so the two texts
// must stay the same.
wxString PageCaption(const CPropertyPage& page)
{
    const DialogTemplate* dialog = AfxFindDialogTemplate(page.GetDialogId());
    return dialog ? ToWx(dialog->caption) : wxString("Page");
}

// Every single-line text field under window, for the sheet to show their ends.
void CollectTextFields(wxWindow* window, std::vector<wxTextCtrl*>& fields)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && !field->IsMultiLine())
            fields.push_back(field);
        CollectTextFields(child, fields);
    }
}

} // namespace

const char* SheetDialog::NothingToSend() { return "Nothing would be sent: there is no change to commit."; }

SheetDialog::SheetDialog(wxWindow* parent, WxDesktop& desktop, CPropertySheet& sheet)
    : wxDialog(parent, wxID_ANY, ToWx(sheet.GetWindowTextString()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_desktop(desktop), m_sheet(sheet), m_caption(ToWx(sheet.GetWindowTextString()))
{
    // Panels are made on first show, so the room for the largest page has to be set aside now,
    // from the templates alone.
    const wxSize pageSize = LargestPage(sheet);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (sheet.IsWizardMode()) {
        m_wizardArea = new wxPanel(this, wxID_ANY, wxDefaultPosition, pageSize);
        m_wizardArea->SetMinSize(pageSize);
        column->Add(m_wizardArea, 0, wxALL, 6);
    } else {
        m_tabs = new wxNotebook(this, wxID_ANY);
        // One holder per page in page order, so a tab's index, its place in m_tabPanels and the
        // model's page index are the same number. The changing handler is bound after this loop
        // and cannot veto a selection made while the tabs are added.
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            auto* holder = new wxPanel(m_tabs, wxID_ANY, wxDefaultPosition, pageSize);
            holder->SetMinSize(pageSize);
            m_tabPanels.push_back(holder);
            m_tabs->AddPage(holder, PageCaption(*sheet.GetPage(i)));
        }
        // The model decides whether the page may change: it refuses when the
        // page in front keeps the person there.
        m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
            // The notebook never turns the page by itself. If the model accepts, Sync turns it
            // with ChangeSelection, which sends no changing event and so is not vetoed here.
            event.Veto();
            // A change that comes up while Sync runs is not the person's and must not be recorded
            // as one.
            if (m_syncing)
                return;
            const int index = event.GetSelection();
            m_desktop.Dispatch([this, index] {
                m_desktop.Record(UserAction::ShowTab(index));
                m_sheet.SetActivePage(index);
            });
        });
        column->Add(m_tabs, 0, wxALL | wxEXPAND, 6);
        column->Add(new wxStaticText(this, wxID_ANY, "Statement OK would send:"), 0, wxLEFT | wxRIGHT, 8);
        m_preview = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 72),
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
        m_preview->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
        column->Add(m_preview, 0, wxALL | wxEXPAND, 6);
    }
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    // The two tables are arrays of different lengths, hence different types; both arms are made
    // spans to give the conditional one type.
    const std::span<const ButtonLabel> labels = sheet.IsWizardMode() ? std::span<const ButtonLabel>(kWizardButtons)
                                                                     : std::span<const ButtonLabel>(kSheetButtons);
    for (const ButtonLabel& b : labels) {
        auto* button = new wxButton(this, b.wxId, b.label);
        const Button which = b.button;
        button->Bind(wxEVT_BUTTON, [this, which](wxCommandEvent&) { Press(which); });
        m_buttons[which] = button;
        row->Add(button, 0, wxLEFT, 6);
    }
    // A wizard gets its default button in Sync, which picks Next or Finish by what the page
    // offers.
    if (!sheet.IsWizardMode())
        m_buttons[Button::OK]->SetDefault();
    column->Add(row, 0, wxALL | wxEXPAND, 8);
    // Next and Finish are both still visible here, so the fitted width has room for a step that
    // offers both.
    SetSizerAndFit(column);
    Bind(wxEVT_CLOSE_WINDOW, &SheetDialog::OnClose, this);
    // Turns off wxDialog's own handling of Escape, which would bypass the model; the hook below
    // presses Cancel instead.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Press(Button::Cancel);
        else
            event.Skip();
    });
}

// Wizard pages lie on top of each other in one area, and Sync shows the active one. Tab pages each
// have a holder, and an index out of range throws.
wxWindow* SheetDialog::PageParent(int index)
{
    if (m_wizardArea)
        return m_wizardArea;
    return m_tabPanels.at(static_cast<size_t>(index));
}

void SheetDialog::ShowPage(CPropertyPage& page)
{
    int index = 0;
    while (index < m_sheet.GetPageCount() && m_sheet.GetPage(index) != &page)
        ++index;
    if (index == m_sheet.GetPageCount())
        return;
    // The parent window owns the panel; the map just points to it. The right side is evaluated
    // first, so a constructor that throws leaves no null entry behind.
    if (!m_panels.count(&page))
        m_panels[&page] = new PagePanel(PageParent(index), m_desktop, page);
    Sync();
}

void SheetDialog::PlaceFocus(wxWindow* before)
{
    PagePanel* panel = ActivePanel();
    wxWindow* modelFocus = panel ? panel->FocusTargetOf(CWnd::GetFocus()) : nullptr;
    // Where it was: a widget of the sheet's own, or the page's control that
    // has the model's focus (another control of a page is not where the
    // person left it, but where GTK put it).
    bool back = before && before != this && wxGetTopLevelParent(before) == this && before->IsShownOnScreen() &&
                before->IsEnabled();
    // Climbs from before to the dialog; a PagePanel on the way means before belongs to a page, and
    // it is then refused unless it is the control with the model's focus.
    for (wxWindow* w = before; back && before != modelFocus && w && w != this; w = w->GetParent())
        back = !dynamic_cast<PagePanel*>(w);
    if (back) {
        before->SetFocus();
        return;
    }
    if (modelFocus) {
        modelFocus->SetFocus();
        if (auto* edit = dynamic_cast<wxTextCtrl*>(modelFocus))
            edit->SelectAll();
        return;
    }
    // One list serves both kinds of sheet, since ButtonOf gives null for a button the row lacks.
    // On a wizard's last step, with Next hidden, the choice falls to Finish.
    for (const Button button : {Button::Next, Button::Finish, Button::OK, Button::Cancel}) {
        if (wxButton* widget = ButtonOf(button); widget && widget->IsEnabled() && widget->IsShown()) {
            widget->SetFocus();
            return;
        }
    }
}

PagePanel* SheetDialog::ActivePanel() const
{
    const auto found = m_panels.find(m_sheet.GetActivePage());
    return found == m_panels.end() ? nullptr : found->second;
}

wxButton* SheetDialog::ButtonOf(Button button) const
{
    const auto found = m_buttons.find(button);
    return found == m_buttons.end() ? nullptr : found->second;
}

void SheetDialog::SetPreview(const CString& statement)
{
    if (!m_preview)
        return;
    const wxString text = statement.IsEmpty() ? wxString(NothingToSend()) : ToWx(statement);
    // Unchanged text is left alone, which keeps the person's scroll position and selection.
    if (m_preview->GetValue() != text)
        m_preview->ChangeValue(text);
}

void SheetDialog::Press(Button button)
{
    // Escape and the close box arrive here without a greyed widget to stop them, so a disabled
    // Cancel has to be refused at this point.
    if (!m_sheet.IsButtonEnabled(button))
        return;
    m_desktop.Dispatch([this, button] {
        m_desktop.Record(UserAction::PressButton(button));
        m_sheet.Press(button);
    });
}

void SheetDialog::OnClose(wxCloseEvent& event)
{
    // The close box is Cancel; the model decides whether the sheet closes.
    if (event.CanVeto())
        event.Veto();
    Press(Button::Cancel);
}

// Several calls before the event loop returns end in one Sync.
void SheetDialog::SyncLater()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    CallAfter([this] {
        // Cleared before Sync runs, so that a change reported during it can queue another.
        m_syncPending = false;
        Sync();
    });
}

// The map's keys are non-const page pointers, so a find would need a cast; comparing the pointers
// one by one does not.
PagePanel* SheetDialog::PanelOf(const CWnd* page) const
{
    for (const auto& [shown, panel] : m_panels) {
        if (shown == page)
            return panel;
    }
    return nullptr;
}

void SheetDialog::Sync()
{
    if (!m_sheet.IsOpen()) {
        // Sync can also be called outside the modal run, where EndModal must not be.
        if (IsModal())
            EndModal(m_sheet.GetResult());
        return;
    }
    m_syncing = true;
    // The keyboard's widget, should this sync hide or disable it (a page
    // that gives way to the next, Next that gives way to Finish).
    const wxWeakRef<wxWindow> had = wxWindow::FindFocus();
    CPropertyPage* active = m_sheet.GetActivePage();
    for (const auto& [page, panel] : m_panels) {
        // Changes on a page that is not in front stay marked in its panel until a Sync finds it
        // active.
        if (page == active) {
            panel->Sync();
            ShowFieldEnds(*panel);
        }
        if (m_wizardArea)
            panel->Show(page == active);
    }
    if (m_wizardArea)
        ShowStep();
    // The index is negative when no page is active; cast to size_t it would become a huge one, so
    // it is tested first.
    if (m_tabs && m_sheet.GetActiveIndex() >= 0 && m_tabs->GetSelection() != m_sheet.GetActiveIndex())
        m_tabs->ChangeSelection(static_cast<size_t>(m_sheet.GetActiveIndex()));
    for (const auto& [which, button] : m_buttons)
        button->Enable(m_sheet.IsButtonEnabled(which));
    // m_offered starts with all bits set, so the first Sync normally gets in here; later ones do
    // when the offer changed, which spares needless layouts.
    if (m_wizardArea && m_sheet.GetWizardButtons() != m_offered) {
        // Finish stands where Next was once the page offers it.
        const DWORD offered = m_offered = m_sheet.GetWizardButtons();
        const bool finish = (offered & PSWIZB_FINISH) != 0;
        // Back with Finish hides Next; Next with Finish shows both, with Finish as default; with
        // neither offered, Next keeps its place.
        m_buttons[Button::Next]->Show(!finish || (offered & PSWIZB_NEXT));
        m_buttons[Button::Finish]->Show(finish);
        m_buttons[finish ? Button::Finish : Button::Next]->SetDefault();
        Layout();
    }
    // The weak reference reads as null if the widget was destroyed meanwhile. IsShownOnScreen
    // looks at the parents too, so a control on a wizard page just hidden counts as lost. While
    // another dialog is up, the focus is not pulled away from it.
    if (had && wxGetTopLevelParent(had) == this && (!had->IsShownOnScreen() || !had->IsEnabled()) &&
        !m_desktop.IsDialogUp())
        PlaceFocus();
    m_syncing = false;
}

wxString SheetDialog::StepTitle() const
{
    const int index = m_sheet.GetActiveIndex();
    if (index < 0)
        return m_caption;
    wxString title = m_caption.empty() ? wxString("Wizard") : m_caption;
    // The index counts from 0, so index 1 of four pages reads "step 2 of 4".
    title << wxString::FromUTF8(" \xE2\x80\x94 step ") << index + 1 << " of " << m_sheet.GetPageCount();
    if (const CPropertyPage* page = m_sheet.GetActivePage()) {
        const wxString caption = PageCaption(*page);
        if (caption != "Page" && caption != m_caption)
            title << ": " << caption;
    }
    return title;
}

void SheetDialog::ShowStep()
{
    const wxString title = StepTitle();
    if (GetTitle() != title)
        SetTitle(title);
}

void SheetDialog::ShowFieldEnds(wxWindow& panel)
{
    // A path longer than its field reads by its end (the file's name), not
    // by the folders it starts with; the field the person types in keeps
    // the cursor where the person put it.
    std::vector<wxTextCtrl*> fields;
    CollectTextFields(&panel, fields);
    for (wxTextCtrl* field : fields) {
        const wxString value = field->GetValue();
        // A field seen for the first time gets an empty entry, so an empty field is skipped and a
        // filled one is scrolled once.
        wxString& shown = m_fieldEnds[field];
        // A field with the focus is passed over without noting its value, so the first Sync after
        // it loses the focus still scrolls it to its end.
        if (shown == value || field->HasFocus())
            continue;
        shown = value;
        field->SetInsertionPointEnd();
        field->ShowPosition(field->GetLastPosition());
    }
}
