#pragma once
// One page of the window model shown in a wx panel: every control of the
// page's template becomes a widget at its pixel position, the model is
// mirrored into the widgets after each change, and a person's input on a
// widget becomes the same user action the headless desktop performs.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include <wx/panel.h>

class CPropertyPage;
class CWnd;
class WxDesktop;
class wxRadioButton;

class PagePanel : public wxPanel {
public:
    PagePanel(wxWindow* parent, WxDesktop& desktop, CPropertyPage& page);

    CPropertyPage& Page() const { return m_page; }
    // The model changed window (a control of the page): the next Sync
    // mirrors it. Only what changed is mirrored, so an idle page costs
    // nothing and a page of long lists is not compared whole per action.
    void MarkChanged(const CWnd& window) { m_changed.insert(&window); }
    // Shows what changed in the model since the last Sync.
    void Sync();
    // Shows the whole model as it is now.
    void SyncWhole();
    // Whether the panel is drawing the page's picture now (the page reports
    // its surface as changed while it paints, which needs no repaint).
    bool IsPainting() const { return m_painting; }
    // The control ids the last Sync that mirrored anything mirrored, in
    // template order (for tests).
    const std::vector<int>& LastMirrored() const { return m_lastMirrored; }
    // The widget of the page's control id (null when there is none); for
    // a radio group control, the widget of its button index.
    wxWindow* WidgetOf(int id, int button = -1) const;
    // The widget that takes the keyboard for model, a control of this page
    // (null when model is not one, or its widget cannot take it now).
    wxWindow* FocusTargetOf(const CWnd* model) const;

    // The page fonts: the templates are laid out in pixels for this size.
    static constexpr int kPointSize = 8;

private:
    struct Mirror {
        size_t index;                        // the model child's place among the page's children
        wxWindow* widget;                    // the control, or the panel of a radio group
        std::vector<wxRadioButton*> buttons; // a radio group's buttons
        mutable std::uint64_t seen = 0;      // a list box: the model's edits mirrored so far
    };

    void Build();
    void Bind(const Mirror& mirror);
    void SyncOne(const Mirror& mirror, CWnd& model);
    CWnd& Model(const Mirror& mirror) const;
    // Runs a person's action on the model, then mirrors what it changed.
    template <class Action> void Act(Action&& action);
    void OnPaint(wxPaintEvent& event);

    WxDesktop& m_desktop;
    CPropertyPage& m_page;
    std::vector<Mirror> m_mirrors;
    std::unordered_set<const CWnd*> m_changed;
    std::vector<int> m_lastMirrored;
    bool m_syncing = false;
    bool m_painting = false;
};
