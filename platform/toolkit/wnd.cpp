/*
 * Holds the state of windows in memory and carries messages between them. A setter stores the new
 * value, tells the observers, and for edit fields then notifies the parent: NotifyParent packs a
 * WM_COMMAND that passes through SendMessage, WindowProc and OnCommand to the parent's message
 * map, all before the setter returns. The focus and the observer list are shared by all windows. A
 * parent lists its children in m_children but owns just those in m_owned; a control placed by
 * SubclassDlgItem is listed and not owned.
 */
#include "toolkit/wnd.h"

#include <algorithm>

#include "toolkit/controls.h"
#include "toolkit/resourcemodule.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {
CWnd* g_focus = nullptr;
std::vector<WindowObserver*> g_observers;

using Change = WindowObserver::Change;

// Clears the focus when window holds it (it is disabled, hidden or going).
void DropFocus(CWnd* window, bool tell)
{
    // Leaves the focus with no window and sends no EN_KILLFOCUS. Callers pass tell as false for a
    // window that is going away, where Destroyed is the report.
    if (g_focus != window)
        return;
    g_focus = nullptr;
    if (tell)
        window->Changed(Change::Focus);
}

WPARAM MakeCommandWParam(int id, int code)
{
    // Id in the low 16 bits, code in the high 16: id 1001 (0x03E9) with EN_CHANGE (0x0300) gives
    // 0x030003E9. Narrowing first keeps a negative code from setting bits above these.
    return static_cast<WPARAM>(static_cast<std::uint16_t>(id)) |
           (static_cast<WPARAM>(static_cast<std::uint16_t>(code)) << 16);
}
} // namespace

WindowObserver::~WindowObserver() = default;

void CWnd::AddObserver(WindowObserver* observer)
{
    if (observer && std::find(g_observers.begin(), g_observers.end(), observer) == g_observers.end())
        g_observers.push_back(observer);
}

void CWnd::RemoveObserver(WindowObserver* observer)
{
    g_observers.erase(std::remove(g_observers.begin(), g_observers.end(), observer), g_observers.end());
}

void CWnd::Changed(WindowObserver::Change change)
{
    if (g_observers.empty())
        return;
    // An observer may remove itself (or another) while it is told.
    const std::vector<WindowObserver*> observers = g_observers;
    for (WindowObserver* observer : observers) {
        // The live list is asked again, so an observer removed during this round is skipped; one
        // added now hears of the next change first.
        if (std::find(g_observers.begin(), g_observers.end(), observer) != g_observers.end())
            observer->WindowChanged(*this, change);
    }
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // After DestroyWindow this is false, so Destroyed is not reported twice. The derived part of
    // the object is already gone when observers are told here.
    if (m_created)
        Changed(Change::Destroyed);
    DropFocus(this, false);
    // A window taken over by SubclassDlgItem leaves its parent's list.
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // Otherwise GetDlgItem would go on returning the destroyed window from its cache.
        if (m_parent->m_lastItem == this)
            m_parent->m_lastItem = nullptr;
    }
    DestroyChildren();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
    } else if (message == WM_PAINT) {
        if (DispatchMessageMap(WM_PAINT, 0, 0))
            return 0;
    }
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // Control ids run up to 65535, so the id is unsigned; codes such as -10 are signed.
    const int id = static_cast<int>(wParam & 0xFFFF);
    // The cast to 16 signed bits brings the sign back: 0xFFF6 becomes -10.
    const int code = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
    return DispatchMessageMap(WM_COMMAND, code, id) ? TRUE : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

bool CWnd::OnChooseButton(int) { return false; }

BOOL CWnd::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    DestroyChildren();
    DropFocus(this, false);
    // Told while the window still counts as created and knows its parent; both are cleared next.
    // Id, text and check state stay readable.
    Changed(Change::Destroyed);
    m_created = false;
    m_parent = nullptr;
    m_surface = {};
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

void CWnd::SetWindowText(const CString& text)
{
    if (m_text != text) {
        m_text = text;
        Changed(Change::Text);
    }
    // Sent even when the text is the same, though observers hear only of real changes. A handler
    // that sets this field again is re-entered, so it needs its own stop condition.
    if (m_kind == Kind::Edit)
        NotifyParent(EN_CHANGE);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    const BOOL wasDisabled = !m_enabled;
    m_enabled = enable ? TRUE : FALSE;
    // One value is "was disabled", the other "is enabled", so they are equal exactly when the
    // state changed: 1 and 1 on enabling, 0 and 0 on disabling. This needs m_enabled to be
    // strictly TRUE or FALSE.
    if (wasDisabled == m_enabled)
        Changed(Change::Enabled);
    if (!m_enabled)
        DropFocus(this, true);
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = m_visible;
    m_visible = command != SW_HIDE;
    if (wasVisible != m_visible)
        Changed(Change::Visible);
    if (!m_visible)
        DropFocus(this, true);
    return wasVisible;
}

CWnd* CWnd::SetFocus()
{
    CWnd* previous = g_focus;
    if (previous == this)
        return previous;
    // Switched before anyone is told, so GetFocus gives the new window in observers and handlers
    // alike.
    g_focus = this;
    if (previous)
        previous->Changed(Change::Focus);
    Changed(Change::Focus);
    if (previous && previous->m_kind == Kind::Edit)
        previous->NotifyParent(EN_KILLFOCUS);
    if (m_kind == Kind::Edit)
        NotifyParent(EN_SETFOCUS);
    return previous;
}

CWnd* CWnd::GetFocus() { return g_focus; }

CWnd* CWnd::GetDlgItem(int id) const
{
    // A page and its desktop ask for the same control at every keystroke.
    if (m_lastItem && m_lastItem->m_id == id)
        return m_lastItem;
    for (CWnd* child : m_children) {
        if (child->m_id == id) {
            // Only a hit is cached, so adding a child needs no reset, but code that removes or
            // replaces one must clear m_lastItem. With duplicate ids the first in the list wins.
            m_lastItem = child;
            return child;
        }
    }
    return nullptr;
}

void CWnd::SetDlgItemText(int id, const CString& text)
{
    if (CWnd* child = GetDlgItem(id))
        child->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd* child = GetDlgItem(id);
    // A missing control empties the caller's text and gives length 0.
    text = child ? child->m_text : CString();
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (CWnd* child = GetDlgItem(id))
        child->SetCheck(check);
}

void CWnd::SetCheck(UINT check)
{
    if (m_check == check)
        return;
    m_check = check;
    Changed(Change::Checked);
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    for (CWnd* child : m_children) {
        // Goes by id range and ignores group flags; a checkId outside the range clears every
        // button in it.
        if (child->m_id >= firstId && child->m_id <= lastId)
            child->SetCheck(child->m_id == checkId ? BST_CHECKED : BST_UNCHECKED);
    }
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    CWnd* child = GetDlgItem(id);
    return child ? child->m_check : BST_UNCHECKED;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent)
        return FALSE;
    auto& siblings = parent->m_children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [id](CWnd* child) { return child->m_id == static_cast<int>(id); });
    if (found == siblings.end())
        return FALSE;
    CWnd* original = *found;
    // The state is copied field by field, so a new CWnd member that describes a control must be
    // added here.
    m_kind = original->m_kind;
    m_id = original->m_id;
    m_parent = parent;
    m_text = original->m_text;
    m_enabled = original->m_enabled;
    m_visible = original->m_visible;
    m_check = original->m_check;
    m_startsGroup = original->m_startsGroup;
    m_notify = original->m_notify;
    m_rect = original->m_rect;
    m_created = true;
    *found = this;
    parent->m_lastItem = nullptr;
    // Moved before the original is deleted, since its destructor would drop the focus.
    if (g_focus == original)
        g_focus = this;
    // The template's control is no longer shown; drop it.
    auto& owned = parent->m_owned;
    const auto own =
        std::find_if(owned.begin(), owned.end(), [original](const auto& p) { return p.get() == original; });
    if (own != owned.end()) {
        (*own)->m_parent = nullptr;
        // Deletes the original, which reports Destroyed before this object reports Created. A
        // control the parent does not own is just unlisted.
        owned.erase(own);
    }
    Changed(Change::Created);
    return TRUE;
}

void CWnd::NotifyParent(int code)
{
    // Without a created parent the notification is dropped silently.
    if (m_parent && m_parent->m_created)
        m_parent->SendMessage(WM_COMMAND, MakeCommandWParam(m_id, code), reinterpret_cast<LPARAM>(this));
}

void CWnd::CreateAs(Kind kind, int id, CWnd* parent, const CString& text, const Rect& rect)
{
    m_kind = kind;
    m_id = id;
    m_parent = parent;
    // Set directly, so an edit field's first text raises no EN_CHANGE. Created is left to the
    // caller, once the window is listed.
    m_text = text;
    m_rect = rect;
    m_created = true;
}

CWnd* CWnd::AddChild(const ControlTemplate& control)
{
    std::unique_ptr<CWnd> child;
    Kind kind = Kind::Static;
    switch (control.kind) {
    case ControlKind::Static:
        child = std::make_unique<CStatic>();
        kind = Kind::Static;
        break;
    case ControlKind::GroupBox:
        child = std::make_unique<CStatic>();
        kind = Kind::GroupBox;
        break;
    case ControlKind::Edit:
        child = std::make_unique<CEdit>();
        kind = Kind::Edit;
        break;
    case ControlKind::PushButton:
        child = std::make_unique<CButton>();
        kind = Kind::PushButton;
        break;
    case ControlKind::Radio:
        child = std::make_unique<CButton>();
        kind = Kind::RadioButton;
        break;
    case ControlKind::CheckBox:
        child = std::make_unique<CButton>();
        kind = Kind::CheckBox;
        break;
    case ControlKind::ListBox:
        child = std::make_unique<CListBox>(control.Has(CF_SORT));
        kind = Kind::ListBox;
        break;
    case ControlKind::ComboBox:
        child = std::make_unique<CComboBox>();
        kind = Kind::ComboBox;
        break;
    case ControlKind::RadioGroup:
        // A plain CWnd refuses OnChooseButton, so choosing works only once a class that overrides
        // it takes this control over.
        child = std::make_unique<CWnd>();
        kind = Kind::RadioGroup;
        break;
    }
    child->CreateAs(kind, control.id, this, control.text, {control.x, control.y, control.width, control.height});
    child->m_enabled = control.Has(CF_DISABLED) ? FALSE : TRUE;
    child->m_visible = control.Has(CF_HIDDEN) ? FALSE : TRUE;
    child->m_startsGroup = control.Has(CF_GROUP);
    // Only a list box without CF_NOTIFY ends up false.
    child->m_notify = control.Has(CF_NOTIFY) || kind != Kind::ListBox;
    CWnd* raw = child.get();
    m_children.push_back(raw);
    m_owned.push_back(std::move(child));
    raw->Changed(Change::Created);
    return raw;
}

void CWnd::DestroyChildren()
{
    for (CWnd* child : m_children) {
        // Focus and parent links are cut first, so the destructors run by m_owned.clear() find no
        // parent list to edit. Children not owned here live on without a parent.
        DropFocus(child, false);
        child->m_parent = nullptr;
    }
    m_children.clear();
    m_lastItem = nullptr;
    m_owned.clear();
}

void CWnd::CreateSurface(int width, int height, std::uint32_t background)
{
    m_surface.width = std::max(width, 0);
    m_surface.height = std::max(height, 0);
    // Widened before multiplying, as 50000 by 50000 would overflow an int. Earlier pixels are all
    // overwritten, and a negative size gives an empty surface.
    m_surface.pixels.assign(static_cast<size_t>(m_surface.width) * m_surface.height, background);
    Changed(Change::Surface);
}
