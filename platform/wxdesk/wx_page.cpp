/*
 * Shows one property page of the window model as a panel of wx widgets and keeps the two in step.
 * Build makes a widget for each child it can show, and Bind ties its events to the model. A
 * person's event passes through Act to the desktop's Dispatch, which records it and applies it to
 * the model with UserInput. Changes come back the other way: models marked in m_changed are copied
 * to their widgets by Sync. While that runs, m_syncing is set so that events raised by the copying
 * are not taken for the person's.
 */
#include "wxdesk/wx_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "pim/pimradiobuttons.h"
#include "toolkit/controls.h"

#include "toolkit/headless_desktop.h"
#include "toolkit/modulelist.h"
#include "toolkit/propertypage.h"
#include "toolkit/userinput.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_desktop.h"

namespace {

// The desktop's own dialog colour, so that the theme's texts stay readable
// on it (a dark theme draws them light).
wxColour PageBackground() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

bool IsRadio(const CWnd& window) { return window.GetKind() == CWnd::Kind::RadioButton; }

// Only a combo box yields items here; any other model gives an empty list. List boxes go through
// SyncListItems instead.
std::vector<wxString> ItemsOf(CWnd& model)
{
    std::vector<wxString> items;
    if (auto* combo = model.IsKindOf(RUNTIME_CLASS(CComboBox)) ? static_cast<CComboBox*>(&model) : nullptr) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            items.push_back(ToWx(text));
        }
    }
    return items;
}

// The -1 for a model without a list equals wxNOT_FOUND, so SyncOne can hand the result to a
// wxChoice unchanged.
int SelectionOf(CWnd& model)
{
    if (model.IsKindOf(RUNTIME_CLASS(CListBox)))
        return static_cast<CListBox&>(model).GetCurSel();
    if (model.IsKindOf(RUNTIME_CLASS(CComboBox)))
        return static_cast<CComboBox&>(model).GetCurSel();
    return -1;
}

// Sets a list widget's items only when they differ, so the person's scroll
// position survives a resync that changed nothing.
template <class List> void SyncItems(List& widget, const std::vector<wxString>& items)
{
    // The counts are compared first, so the loop never asks the widget for an entry beyond its
    // end.
    bool same = widget.GetCount() == items.size();
    for (unsigned i = 0; same && i < items.size(); ++i)
        same = widget.GetString(i) == items[i];
    if (!same) {
        wxArrayString array;
        for (const wxString& item : items)
            array.Add(item);
        widget.Set(array);
    }
}

// Mirrors a list box's items by the edits the widget has not seen, so one
// added entry costs one insert whatever the list's length; the whole list
// is set again only when its edits are no longer kept or are many.
void SyncListItems(wxListBox& widget, const CListBox& model, std::uint64_t& seen)
{
    // The count is a second check beside the revision: a widget whose length differs from the
    // model's is out of step even when seen is current, and is then set whole.
    const bool same = widget.GetCount() == static_cast<unsigned>(model.GetCount());
    if (seen == model.GetRevision() && same)
        return;
    std::vector<const CListBox::Edit*> edits;
    // A widget that lost step with the model (never seen it) takes it whole.
    const bool kept = seen != model.GetRevision() && (seen != 0 || same) && model.EditsSince(seen, edits);
    // Must follow EditsSince, which needs the old revision to tell which edits are new to this
    // widget. As seen is a reference, the next sync starts from here.
    seen = model.GetRevision();
    // Many edits at once (a page filled): one redraw at the end, not one each.
    const bool bulk = !kept || edits.size() > 16;
    if (bulk)
        widget.Freeze();
    // One insert into the widget costs more than one item of a whole set, so
    // edits beyond a small share of the list are cheaper shown whole.
    if (!kept || (edits.size() > 64 && edits.size() > static_cast<size_t>(model.GetCount()) / 8)) {
        // With 1000 entries the share is 125: 100 edits are replayed one by one, 126 set the whole
        // list. With 100 entries the share is 12, so the floor of 64 decides: 64 edits are
        // replayed, 65 are not.
        wxArrayString array;
        array.reserve(static_cast<size_t>(model.GetCount()));
        for (int i = 0; i < model.GetCount(); ++i)
            array.Add(ToWx(model.GetTextString(i)));
        widget.Set(array);
    } else {
        // Each index counts in the list as the edits before it left it, so the replay must keep
        // their order.
        for (const CListBox::Edit* edit : edits) {
            switch (edit->kind) {
            case CListBox::Edit::Kind::Insert:
                widget.Insert(ToWx(edit->text), static_cast<unsigned>(edit->index));
                break;
            case CListBox::Edit::Kind::Erase:
                widget.Delete(static_cast<unsigned>(edit->index));
                break;
            case CListBox::Edit::Kind::Clear:
                widget.Clear();
                break;
            }
        }
    }
    if (bulk)
        widget.Thaw();
}

} // namespace

// The order matters: Build hands the panel's font to each widget, so the font is set first, and
// SyncWhole needs the mirrors that Build makes.
PagePanel::PagePanel(wxWindow* parent, WxDesktop& desktop, CPropertyPage& page)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(page.GetSurface().width, page.GetSurface().height),
              wxTAB_TRAVERSAL),
      m_desktop(desktop), m_page(page)
{
    // OnPaint reads this colour back and puts it in place of the model's page background.
    SetBackgroundColour(PageBackground());
    wxFont font = GetFont();
    font.SetPointSize(kPointSize);
    SetFont(font);
    Build();
    // Qualified because the panel's own Bind, which takes a mirror, hides the one of wx.
    wxPanel::Bind(wxEVT_PAINT, &PagePanel::OnPaint, this);
    // Build passes on only texts, places and styles; list items, checks, selections and the
    // enabled and visible states arrive with this first sync.
    SyncWhole();
}

// A mirror's index is its model's place among the page's children, not its place in m_mirrors.
// Should the page no longer have that child, at() throws instead of reading past the end.
CWnd& PagePanel::Model(const Mirror& mirror) const { return *m_page.GetChildren().at(mirror.index); }

void PagePanel::Build()
{
    // Null when no template is found; then no edit field is made read-only.
    const DialogTemplate* dialog = AfxFindDialogTemplate(m_page.GetDialogId());
    const auto& children = m_page.GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        CWnd& model = *children[i];
        const CWnd::Rect& r = model.GetRect();
        const wxPoint at(r.x, r.y);
        const wxSize size(r.width, r.height);
        const wxString label = ToWx(model.GetWindowTextString());
        // Template controls are matched to children by position, so a child beyond the template's
        // controls is never read-only.
        const bool readOnly = dialog && i < dialog->controls.size() && dialog->controls[i].Has(CF_READONLY);
        Mirror mirror{i, nullptr, {}};
        switch (model.GetKind()) {
        case CWnd::Kind::Static:
            mirror.widget = new wxStaticText(this, wxID_ANY, label, at, size, wxST_NO_AUTORESIZE);
            break;
        case CWnd::Kind::GroupBox:
            mirror.widget = new wxStaticBox(this, wxID_ANY, label, at, size);
            break;
        case CWnd::Kind::Edit: {
            // Asked once, while the widget is made: PressOnEnter has to be called before the panel
            // is built, or the field gets neither the style nor the Enter handler.
            const bool enter = m_desktop.ButtonForEnter(m_page.GetDialogId(), model.GetDlgCtrlID()) != 0;
            mirror.widget = new wxTextCtrl(this, wxID_ANY, label, at, size,
                                           (readOnly ? wxTE_READONLY : 0) | (enter ? wxTE_PROCESS_ENTER : 0));
            break;
        }
        case CWnd::Kind::PushButton:
            mirror.widget = new wxButton(this, wxID_ANY, label, at, size);
            break;
        case CWnd::Kind::RadioButton: {
            // A run of neighbouring radio buttons forms one wx group. For the children radio,
            // radio, edit, radio, the first and the fourth start a group, and so would any that
            // StartsGroup marks. The test for i == 0 also guards the look at the child before.
            const bool first = model.StartsGroup() || i == 0 || !IsRadio(*children[i - 1]);
            mirror.widget = new wxRadioButton(this, wxID_ANY, label, at, size, first ? wxRB_GROUP : 0);
            break;
        }
        case CWnd::Kind::CheckBox:
            mirror.widget = new wxCheckBox(this, wxID_ANY, label, at, size);
            break;
        case CWnd::Kind::ListBox:
            mirror.widget = new wxListBox(this, wxID_ANY, at, size, 0, nullptr, wxLB_SINGLE);
            break;
        case CWnd::Kind::ComboBox:
            mirror.widget = new wxChoice(this, wxID_ANY, at, size);
            break;
        case CWnd::Kind::RadioGroup: {
            // The group has a panel of its own, so its buttons exclude each other without touching
            // the page's other radio buttons.
            auto* group = new wxPanel(this, wxID_ANY, at, size, wxTAB_TRAVERSAL);
            group->SetBackgroundColour(PageBackground());
            if (auto* buttons = dynamic_cast<PimRadioButtons*>(&model)) {
                // x is the left edge of the next button. Natural widths of 60 and 48 put the
                // buttons at 0 and 64 and leave x at 116, so a template width of 100 grows to 116.
                // In a group 24 high, a button 18 high sits at y 3.
                int x = 0;
                for (int b = 0; b < buttons->GetButtonCount(); ++b) {
                    auto* radio = new wxRadioButton(group, wxID_ANY, ToWx(buttons->GetButtonText(b)), wxPoint(x, 0),
                                                    wxDefaultSize, b == 0 ? wxRB_GROUP : 0);
                    radio->SetFont(GetFont());
                    const wxSize best = radio->GetBestSize();
                    radio->SetSize(x, (r.height - best.y) / 2, best.x, best.y);
                    x += best.x + 4;
                    mirror.buttons.push_back(radio);
                }
                // The buttons take their natural width, wider than the template if need be.
                group->SetSize(std::max(r.width, x), r.height);
            }
            mirror.widget = group;
            break;
        }
        case CWnd::Kind::Window:
        case CWnd::Kind::Dialog:
            // No widget and no mirror for these, which is why m_mirrors can be shorter than the
            // list of children.
            continue;
        }
        mirror.widget->SetFont(GetFont());
        m_mirrors.push_back(std::move(mirror));
        // Takes the stored mirror, since the local one was moved from and its buttons are gone.
        Bind(m_mirrors.back());
    }
}

// The gate for what the person does: events that Sync causes by writing to a widget stop here, or
// the model would receive its own state as a new action.
template <class Action> void PagePanel::Act(Action&& action)
{
    if (m_syncing)
        return;
    // Dispatch runs the action before it returns, so handlers may pass lambdas that capture their
    // locals by reference.
    m_desktop.Dispatch(std::forward<Action>(action));
}

void PagePanel::Bind(const Mirror& mirror)
{
    // Handlers keep the index and look the model up at each event. A captured reference to the
    // mirror would dangle once m_mirrors grows and moves its elements.
    const size_t index = mirror.index;
    auto model = [this, index]() -> CWnd& { return *m_page.GetChildren().at(index); };
    auto id = [model]() { return model().GetDlgCtrlID(); };
    wxWindow* widget = mirror.widget;
    // Only a focus arriving is the person's: the model raises the lost-focus
    // notification itself when its focus moves, and GTK takes the focus away
    // whenever a message box opens.
    auto focus = [this, model, id](wxFocusEvent& event) {
        // Lets wx do its own focus handling as well.
        event.Skip();
        // Focus already on this model means the widget is only following it, as after the SetFocus
        // in SyncOne; recording that would invent an action of the person.
        if (m_syncing || m_desktop.IsDialogUp() || CWnd::GetFocus() == &model())
            return;
        Act([&] {
            m_desktop.Record(UserAction::FocusOn(id()));
            UserInput::Focus(model());
        });
    };
    auto click = [this, model, id](wxCommandEvent&) {
        Act([&] {
            m_desktop.Record(UserAction::ClickOn(id()));
            UserInput::Click(model());
        });
    };
    switch (model().GetKind()) {
    case CWnd::Kind::Edit:
        widget->Bind(wxEVT_TEXT, [this, model, id, widget](wxCommandEvent&) {
            const CString text = FromWx(static_cast<wxTextCtrl*>(widget)->GetValue());
            // An event that brings the text the model already holds is no edit and must not reach
            // the transcript.
            if (model().GetWindowTextString() == text)
                return;
            Act([&] {
                m_desktop.Record(UserAction::ReplaceText(id(), text));
                UserInput::ReplaceText(model(), text);
            });
        });
        // Build gave the style only to fields that have a button for Enter.
        if (!widget->HasFlag(wxTE_PROCESS_ENTER))
            break;
        widget->Bind(wxEVT_TEXT_ENTER, [this, id](wxCommandEvent& event) {
            const int pressed = m_desktop.ButtonForEnter(m_page.GetDialogId(), id());
            CWnd* button = pressed ? m_page.GetDlgItem(pressed) : nullptr;
            // A button that cannot be pressed leaves Enter to the sheet's default one.
            if (!button || !button->IsWindowEnabled() || !button->IsWindowVisible()) {
                // Passes the key on, as the handler would otherwise consume it.
                event.Skip();
                return;
            }
            Act([&] {
                m_desktop.Record(UserAction::ClickOn(pressed));
                UserInput::Click(*button);
            });
        });
        break;
    case CWnd::Kind::PushButton:
        widget->Bind(wxEVT_BUTTON, click);
        break;
    case CWnd::Kind::RadioButton:
        widget->Bind(wxEVT_RADIOBUTTON, click);
        break;
    case CWnd::Kind::CheckBox:
        widget->Bind(wxEVT_CHECKBOX, click);
        break;
    case CWnd::Kind::ListBox:
        widget->Bind(wxEVT_LISTBOX, [this, model, id](wxCommandEvent& event) {
            const int selection = event.GetSelection();
            Act([&] {
                // An emptied selection is recorded as an action of its own, not as the choice of
                // entry -1.
                if (selection == wxNOT_FOUND) {
                    m_desktop.Record(UserAction::CancelSelectionOf(id()));
                    UserInput::CancelSelection(model());
                } else {
                    m_desktop.Record(UserAction::SelectEntry(id(), selection));
                    UserInput::Select(model(), selection);
                }
            });
        });
        widget->Bind(wxEVT_LISTBOX_DCLICK, [this, model, id](wxCommandEvent& event) {
            const int selection = event.GetSelection();
            Act([&] {
                m_desktop.Record(UserAction::DoubleClickEntry(id(), selection));
                UserInput::DoubleClick(model(), selection);
            });
        });
        break;
    case CWnd::Kind::ComboBox:
        widget->Bind(wxEVT_CHOICE, [this, model, id](wxCommandEvent& event) {
            const int selection = event.GetSelection();
            Act([&] {
                m_desktop.Record(UserAction::SelectEntry(id(), selection));
                UserInput::Select(model(), selection);
            });
        });
        break;
    case CWnd::Kind::RadioGroup:
        // Each button needs its own focus handler, because wx does not pass focus events up to the
        // parent panel. The captured b is the zero-based button number that the model expects.
        for (size_t b = 0; b < mirror.buttons.size(); ++b) {
            mirror.buttons[b]->Bind(wxEVT_RADIOBUTTON, [this, model, id, b](wxCommandEvent&) {
                Act([&] {
                    m_desktop.Record(UserAction::ChooseButton(id(), static_cast<int>(b)));
                    UserInput::Choose(model(), static_cast<int>(b));
                });
            });
            mirror.buttons[b]->Bind(wxEVT_SET_FOCUS, focus);
        }
        break;
    default:
        break;
    }
    widget->Bind(wxEVT_SET_FOCUS, focus);
}

// Copies the marked models to their widgets and forgets the marks. The walk follows m_mirrors, so
// widgets are written in the order of the page's children; a marked model without a widget is just
// dropped from the set.
void PagePanel::Sync()
{
    if (m_changed.empty())
        return;
    m_syncing = true;
    std::vector<int> mirrored;
    for (const Mirror& mirror : m_mirrors) {
        CWnd& model = Model(mirror);
        if (!m_changed.count(&model))
            continue;
        SyncOne(mirror, model);
        mirrored.push_back(model.GetDlgCtrlID());
    }
    m_changed.clear();
    m_syncing = false;
    // A sync that touched no widget leaves the previous list of ids standing.
    if (!mirrored.empty())
        m_lastMirrored = std::move(mirrored);
}

void PagePanel::SyncWhole()
{
    for (const Mirror& mirror : m_mirrors)
        m_changed.insert(&Model(mirror));
    Sync();
}

// Writes one model's state to its widget: first what is particular to the kind, then the enabled
// and visible states, and last the focus, which needs a widget already enabled.
void PagePanel::SyncOne(const Mirror& mirror, CWnd& model)
{
    wxWindow& widget = *mirror.widget;
    const wxString text = ToWx(model.GetWindowTextString());
    switch (model.GetKind()) {
    case CWnd::Kind::Edit: {
        auto& edit = static_cast<wxTextCtrl&>(widget);
        // After typing, both texts agree and nothing is written, so the caret stays where the
        // person has it. ChangeValue, unlike SetValue, raises no text event.
        if (edit.GetValue() != text)
            edit.ChangeValue(text);
        break;
    }
    case CWnd::Kind::RadioButton:
        if (widget.GetLabel() != text)
            widget.SetLabel(text);
        // Only the checked button is written; wx clears the others of its group by itself.
        if (model.GetCheck() == BST_CHECKED)
            static_cast<wxRadioButton&>(widget).SetValue(true);
        break;
    case CWnd::Kind::CheckBox:
        if (widget.GetLabel() != text)
            widget.SetLabel(text);
        static_cast<wxCheckBox&>(widget).SetValue(model.GetCheck() == BST_CHECKED);
        break;
    case CWnd::Kind::ListBox: {
        auto& list = static_cast<wxListBox&>(widget);
        // Items come before the selection, since changing them can move or drop the widget's
        // selection.
        SyncListItems(list, static_cast<CListBox&>(model), mirror.seen);
        const int selection = SelectionOf(model);
        if (list.GetSelection() != selection) {
            if (selection < 0)
                list.SetSelection(wxNOT_FOUND);
            else
                list.SetSelection(selection);
        }
        break;
    }
    case CWnd::Kind::ComboBox: {
        auto& choice = static_cast<wxChoice&>(widget);
        SyncItems(choice, ItemsOf(model));
        // Set every time, because new items drop the old selection; -1 leaves the box with none.
        choice.SetSelection(SelectionOf(model));
        break;
    }
    case CWnd::Kind::RadioGroup:
        if (auto* buttons = dynamic_cast<PimRadioButtons*>(&model)) {
            const int current = buttons->GetCurrentButton();
            // An index outside the buttons, such as -1 for no choice, leaves them as they are.
            if (current >= 0 && current < static_cast<int>(mirror.buttons.size()))
                mirror.buttons[static_cast<size_t>(current)]->SetValue(true);
            for (wxRadioButton* radio : mirror.buttons)
                radio->Enable(model.IsWindowEnabled());
        }
        break;
    default:
        if (widget.GetLabel() != text)
            widget.SetLabel(text);
        break;
    }
    widget.Enable(model.IsWindowEnabled() != 0);
    widget.Show(model.IsWindowVisible() != 0);
    // The keyboard follows the model's focus, but not while a message box or file dialog is up,
    // which would lose it, nor on a page that is not on screen.
    if (CWnd::GetFocus() == &model && !m_desktop.IsDialogUp() && IsShownOnScreen()) {
        // A radio group is represented by its first button, whichever one is chosen, as in
        // FocusTargetOf.
        wxWindow* target = mirror.buttons.empty() ? &widget : mirror.buttons.front();
        if (wxWindow::FindFocus() != target && target->IsEnabled())
            target->SetFocus();
    }
}

// Finds a widget by control id; the first child with that id wins. A negative button asks for the
// whole widget, 0 and up for one button of a radio group. Null for an unknown id or a button out
// of range, so button 0 of an edit field gives null.
wxWindow* PagePanel::WidgetOf(int id, int button) const
{
    for (const Mirror& mirror : m_mirrors) {
        if (Model(mirror).GetDlgCtrlID() != id)
            continue;
        if (button < 0)
            return mirror.widget;
        return button < static_cast<int>(mirror.buttons.size()) ? mirror.buttons[static_cast<size_t>(button)] : nullptr;
    }
    return nullptr;
}

// The widget that can take the keyboard for this model, or null when it is disabled, hidden or not
// on this page. The pointer is only compared, so a null model is allowed and matches nothing.
wxWindow* PagePanel::FocusTargetOf(const CWnd* model) const
{
    for (const Mirror& mirror : m_mirrors) {
        if (&Model(mirror) != model)
            continue;
        wxWindow* target = mirror.buttons.empty() ? mirror.widget : mirror.buttons.front();
        return target->IsEnabled() && target->IsShown() ? target : nullptr;
    }
    return nullptr;
}

void PagePanel::OnPaint(wxPaintEvent&)
{
    // Made even if nothing is drawn: wx requires a paint handler to create one, or the area stays
    // marked as needing a paint.
    wxPaintDC dc(this);
    // The page draws its picture on its surface, as on every desktop; the
    // panel shows the surface under its widgets.
    m_painting = true;
    // While m_painting is set, the desktop asks for no refresh when the surface changes; otherwise
    // each paint would call for the next. Guarded catches what the page throws, so the flag is
    // cleared again after a failure too. It is used instead of Dispatch because a paint is no
    // action of the person.
    m_desktop.Guarded([this] { m_page.SendMessage(WM_PAINT); });
    m_painting = false;
    const CWnd::Surface& surface = m_page.GetSurface();
    if (surface.width > 0 && surface.height > 0) {
        // The surface's background is the desktop's, not the model's grey.
        wxImage image = ImageFromSurface(surface);
        const wxColour back = GetBackgroundColour();
        // The shifts split 0xRRGGBB into its bytes: 0x102030 gives 0x10, 0x20 and 0x30. Every
        // pixel of exactly that colour is replaced, including any the page drew in it on purpose;
        // near shades stay.
        image.Replace((kPageBackground >> 16) & 0xFF, (kPageBackground >> 8) & 0xFF, kPageBackground & 0xFF, back.Red(),
                      back.Green(), back.Blue());
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
}
