#pragma once
// The window model: every window and control is an object in memory with
// its kind, id, text, check state, enabled and visible state, children and
// (for dialogs) a pixel surface. Pages work on it with the toolkit's calls;
// a desktop shows it and turns a person's actions into the same calls.
//
// It behaves as the real toolkit does where the console relies on it:
// setting an edit field's text from code raises its text-changed
// notification; setting a selection or a check state from code raises
// nothing; a window losing the focus to another raises its lost-focus
// notification first.

#include <memory>
#include <vector>

#include "toolkit/cobject.h"
#include "toolkit/cstring.h"
#include "toolkit/wintypes.h"

struct ControlTemplate;
class CWnd;

// Told of every change to a window's state, so that a desktop can mirror a
// page without copying it whole after each action. Changes are reported
// after they are made (and before any notification they raise reaches the
// page). A window reports Created once it is in its parent's children (a
// dialog's controls as the dialog is made, a control a page takes over in
// place of the template's), and Destroyed as it goes away, after which it
// must not be touched. With nobody listening a change costs one test.
class WindowObserver {
public:
    enum class Change { Created, Text, Enabled, Visible, Checked, Items, Selection, Focus, Surface, Destroyed };
    virtual ~WindowObserver();
    virtual void WindowChanged(CWnd& window, Change change) = 0;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    enum class Kind {
        Window,
        Dialog,
        Static,
        Edit,
        PushButton,
        RadioButton,
        CheckBox,
        GroupBox,
        ListBox,
        ComboBox,
        RadioGroup
    };

    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Window procedure: messages sent to this window go through it.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A notification from a child control (WM_COMMAND); true when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL DestroyWindow();
    // A person chose button index of a control made of buttons (the radio
    // group control); false when this window has no such buttons.
    virtual bool OnChooseButton(int index);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Whether the window exists in the model (created and not destroyed).
    bool IsCreated() const { return m_created; }
    Kind GetKind() const { return m_kind; }
    int GetDlgCtrlID() const { return m_id; }
    CWnd* GetParent() const { return m_parent; }

    void SetWindowText(const CString& text);
    void GetWindowText(CString& text) const { text = m_text; }
    CString GetWindowTextString() const { return m_text; }
    int GetWindowTextLength() const { return m_text.GetLength(); }

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled; }
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const { return m_visible; }
    // Takes the focus; returns the window that had it.
    CWnd* SetFocus();
    static CWnd* GetFocus();

    // Children by control id; null when there is none.
    CWnd* GetDlgItem(int id) const;
    // A child of the given class, or null when the id holds another kind.
    template <class T> T* GetDlgItemAs(int id) const
    {
        CWnd* child = GetDlgItem(id);
        return child && child->IsKindOf(T::GetThisClass()) ? static_cast<T*>(child) : nullptr;
    }
    void SetDlgItemText(int id, const CString& text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    // Checks last-first... one button of the range, clears the others of it.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    UINT IsDlgButtonChecked(int id) const;
    const std::vector<CWnd*>& GetChildren() const { return m_children; }

    // Makes this object the window of the parent's control id, which it
    // replaces with its state (kind, text, states, position).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Position in the parent, in pixels.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    const Rect& GetRect() const { return m_rect; }

    // Check state of buttons and the group a radio button belongs to.
    UINT GetCheck() const { return m_check; }
    void SetCheck(UINT check);
    bool StartsGroup() const { return m_startsGroup; }

    // Sends the parent a WM_COMMAND notification from this control.
    void NotifyParent(int code);

    // The pixel surface of a window that paints (0xRRGGBB, row-major).
    struct Surface {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
        std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    Surface& GetSurface() { return m_surface; }
    const Surface& GetSurface() const { return m_surface; }

    // Observers of every window; an observer must be removed before it goes.
    static void AddObserver(WindowObserver* observer);
    static void RemoveObserver(WindowObserver* observer);
    // Tells the observers that this window's state changed.
    void Changed(WindowObserver::Change change);

protected:
    // Default processing of a message nobody handled.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Builds a child from a template line; dialogs call it for every control.
    CWnd* AddChild(const ControlTemplate& control);
    void CreateAs(Kind kind, int id, CWnd* parent, const CString& text, const Rect& rect);
    void DestroyChildren();
    void CreateSurface(int width, int height, std::uint32_t background);

    bool m_created = false;
    Kind m_kind = Kind::Window;
    int m_id = 0;
    CWnd* m_parent = nullptr;
    CString m_text;
    BOOL m_enabled = TRUE;
    BOOL m_visible = TRUE;
    UINT m_check = BST_UNCHECKED;
    bool m_startsGroup = false;
    bool m_notify = false;
    Rect m_rect;
    std::vector<CWnd*> m_children;              // in template order
    mutable CWnd* m_lastItem = nullptr;         // of m_children, the one GetDlgItem found last
    std::vector<std::unique_ptr<CWnd>> m_owned; // the children this window made
    Surface m_surface;
};

// Observes the window model for a scope.
class ScopedWindowObserver {
public:
    explicit ScopedWindowObserver(WindowObserver& observer) : m_observer(observer) { CWnd::AddObserver(&observer); }
    ~ScopedWindowObserver() { CWnd::RemoveObserver(&m_observer); }
    ScopedWindowObserver(const ScopedWindowObserver&) = delete;
    ScopedWindowObserver& operator=(const ScopedWindowObserver&) = delete;

private:
    WindowObserver& m_observer;
};
