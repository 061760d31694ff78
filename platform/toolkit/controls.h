#pragma once
// The controls of a dialog. Changes made from code raise no notification,
// except the text of an edit field (as the real toolkit does).

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "toolkit/listitems.h"
#include "toolkit/wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // Text typed at the caret, which stands at the end of the field (the
    // model keeps no selection), with one text-changed notification. The
    // text grows in place, so typing a long text a character at a time
    // costs in proportion to its length.
    void ReplaceSel(std::string_view text);
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
};

// Items with at most one selected; -1 is no selection.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    explicit CListBox(bool sorted = false) : m_sorted(sorted) {}

    int AddString(const CString& item);
    int InsertString(int index, const CString& item);
    // Returns the count left, or LB_ERR for an index outside the list.
    int DeleteString(UINT index);
    int GetCurSel() const { return m_selection; }
    // -1 clears the selection; an index outside the list clears it and gives LB_ERR.
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    CString GetTextString(int index) const;
    int GetTextLen(int index) const;
    int GetCount() const { return static_cast<int>(m_items.Size()); }
    void ResetContent();
    // The first item after startAfter (-1: from the top, wrapping round)
    // equal to the whole text, ignoring letter case; LB_ERR when none.
    int FindStringExact(int startAfter, const CString& text) const;
    // Every item equal to the whole text ignoring letter case, from the top.
    std::vector<int> FindEveryStringExact(const CString& text) const;

    bool IsSorted() const { return m_sorted; }
    bool Notifies() const { return m_notify; }

    // One edit of the items, for a desktop that mirrors them: a list of
    // 10,000 shown again whole after each added entry costs seconds, so a
    // mirror applies only the edits it has not seen.
    struct Edit {
        enum class Kind { Insert, Erase, Clear } kind;
        size_t index; // Insert: the new item's place; Erase: the removed one's
        CString text; // Insert: the new item's text
    };
    // The number of edits so far; a mirror that saw this many is up to date.
    std::uint64_t GetRevision() const { return m_revision; }
    // Appends to edits the edits after the first `seen`, in order; false
    // when they are no longer kept (a mirror then takes the items whole).
    // Only the last edits are kept, about as many as the list holds: more
    // than that and taking the whole list is cheaper anyway.
    bool EditsSince(std::uint64_t seen, std::vector<const Edit*>& edits) const;

private:
    // Tells the observers when the selection moved from before.
    void SelectionSet(int before);
    void Keep(Edit edit);

    bool m_sorted;
    ListItems m_items;
    int m_selection = -1;
    std::deque<Edit> m_edits; // the last edits, up to m_revision
    std::uint64_t m_revision = 0;
};

// A drop-down list of texts.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(const CString& item);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCurSel() const { return m_selection; }
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int FindStringExact(int startAfter, const CString& text) const;

private:
    // Tells the observers what moved since before: the selection, the text shown.
    void Shown(int before, const CString& textBefore);

    std::vector<CString> m_items;
    int m_selection = -1;
};
