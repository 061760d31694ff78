/*
 * Keeps the items, selection and shown text of the dialog controls and tells the window observers
 * what each call changed. An edit changes the items, moves the selection index so that it stays on
 * the same item, then announces; values saved at the start let it leave out a selection that did
 * not move. CListBox also logs its item edits under a rising revision, from which a mirror can
 * catch up.
 */
#include "toolkit/controls.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::ReplaceSel(std::string_view text)
{
    // An empty text raises no observer change, but the parent still gets EN_CHANGE.
    if (!text.empty()) {
        m_text.Bytes().append(text);
        Changed(WindowObserver::Change::Text);
    }
    NotifyParent(EN_CHANGE);
}
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

// Tries each item once, starting after startAfter and wrapping round. With 3 items and startAfter
// 1 the order is 2, 0, 1, so startAfter itself comes last; a startAfter outside the list starts at
// 0.
int FindExact(const std::vector<CString>& items, int startAfter, const CString& text)
{
    const int count = static_cast<int>(items.size());
    if (count == 0)
        return LB_ERR;
    const int first = InRange(startAfter, items.size()) ? startAfter + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        if (items[static_cast<size_t>(index)].CompareNoCase(text) == 0)
            return index;
    }
    return LB_ERR;
}

// The selection after the item at index was removed.
int SelectionAfterDelete(int selection, int index)
{
    // Deleting the selected item leaves no selection; deleting item 1 while 3 is selected gives 2.
    if (selection == index)
        return -1;
    return selection > index ? selection - 1 : selection;
}

using Change = WindowObserver::Change;

// Tells the observers of a list what an edit of its items changed.
class ListEdit {
public:
    // Create it before the edit: m_selection follows the list's live value while m_before keeps
    // the old one, and the destructor compares the two once the edit is complete.
    ListEdit(CWnd& list, const int& selection) : m_list(list), m_selection(selection), m_before(selection) {}
    ~ListEdit()
    {
        m_list.Changed(Change::Items);
        if (m_selection != m_before)
            m_list.Changed(Change::Selection);
    }
    ListEdit(const ListEdit&) = delete;
    ListEdit& operator=(const ListEdit&) = delete;

private:
    CWnd& m_list;
    const int& m_selection;
    int m_before;
};

} // namespace

void CListBox::SelectionSet(int before)
{
    if (m_selection != before)
        Changed(Change::Selection);
}

void CComboBox::Shown(int before, const CString& textBefore)
{
    if (m_selection != before)
        Changed(Change::Selection);
    // The text is compared on its own: moving between two items with equal texts announces the
    // selection only.
    if (m_text != textBefore)
        Changed(Change::Text);
}

int CListBox::AddString(const CString& item)
{
    const ListEdit edit(*this, m_selection);
    const size_t at = m_sorted ? m_items.SortedPlace(item) : m_items.Size();
    m_items.Insert(at, item);
    Keep({Edit::Kind::Insert, at, item});
    const int index = static_cast<int>(at);
    // An unsorted list appends past any selection, so only a sorted insert can push the selected
    // item down.
    if (m_sorted && m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::InsertString(int index, const CString& item)
{
    const ListEdit edit(*this, m_selection);
    // An index outside 0 to the count appends. The sorted flag plays no part here.
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.Insert(static_cast<size_t>(index), item);
    Keep({Edit::Kind::Insert, static_cast<size_t>(index), item});
    if (m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::DeleteString(UINT index)
{
    const int at = static_cast<int>(index);
    // Checked before the ListEdit exists, so a refused call announces nothing. An index too large
    // for int turns negative and is refused too.
    if (!InRange(at, m_items.Size()))
        return LB_ERR;
    const ListEdit edit(*this, m_selection);
    m_items.Erase(index);
    Keep({Edit::Kind::Erase, index, CString()});
    m_selection = SelectionAfterDelete(m_selection, at);
    return GetCount();
}

int CListBox::SetCurSel(int index)
{
    const int before = m_selection;
    const bool inRange = InRange(index, m_items.Size());
    m_selection = inRange ? index : -1;
    SelectionSet(before);
    return inRange ? index : LB_ERR;
}

int CListBox::GetText(int index, CString& text) const
{
    if (!InRange(index, m_items.Size()))
        return LB_ERR;
    text = m_items.At(static_cast<size_t>(index));
    return text.GetLength();
}

CString CListBox::GetTextString(int index) const
{
    CString text;
    // For an index outside the list GetText leaves text untouched, so the result is empty.
    GetText(index, text);
    return text;
}

int CListBox::GetTextLen(int index) const
{
    return InRange(index, m_items.Size()) ? m_items.At(static_cast<size_t>(index)).GetLength() : LB_ERR;
}

void CListBox::ResetContent()
{
    const ListEdit edit(*this, m_selection);
    m_items.Clear();
    // Nothing before a clear matters to a mirror.
    m_edits.clear();
    // The revision still rises. After a clear takes it from 7 to 8, a mirror that saw 7 gets just
    // this Clear, while one that saw 5 is told to take the items whole.
    Keep({Edit::Kind::Clear, 0, CString()});
    m_selection = -1;
}

void CListBox::Keep(Edit edit)
{
    m_edits.push_back(std::move(edit));
    ++m_revision;
    // The limit follows the current size: 10 items keep 64 edits, 100 items keep 200. The oldest
    // go first, so the last entry always belongs to m_revision.
    const size_t limit = std::max<size_t>(64, 2 * m_items.Size());
    while (m_edits.size() > limit)
        m_edits.pop_front();
}

bool CListBox::EditsSince(std::uint64_t seen, std::vector<const Edit*>& edits) const
{
    // The first test must come first: the subtraction is unsigned and would wrap for a seen beyond
    // the revision.
    if (seen > m_revision || m_revision - seen > m_edits.size())
        return false;
    // With revision 10, seen 7 and 5 edits kept, this starts at entry 2 and gives the last three.
    // The pointers lead into m_edits, so use them before the list is edited again.
    for (size_t i = m_edits.size() - static_cast<size_t>(m_revision - seen); i < m_edits.size(); ++i)
        edits.push_back(&m_edits[i]);
    return true;
}

int CListBox::FindStringExact(int startAfter, const CString& text) const
{
    const std::vector<int> found = FindEveryStringExact(text);
    if (found.empty())
        return LB_ERR;
    // The first after startAfter, else the search wraps round to the top.
    const int first = InRange(startAfter, m_items.Size()) ? startAfter + 1 : 0;
    // Relies on the places being in ascending order. For places 1 and 4, startAfter 1 gives 4, and
    // startAfter 4 wraps round to 1.
    const auto after = std::lower_bound(found.begin(), found.end(), first);
    return after != found.end() ? *after : found.front();
}

std::vector<int> CListBox::FindEveryStringExact(const CString& text) const
{
    const std::vector<size_t> places = m_items.PlacesOf(text);
    return std::vector<int>(places.begin(), places.end());
}

int CComboBox::AddString(const CString& item)
{
    const ListEdit edit(*this, m_selection);
    m_items.push_back(item);
    return GetCount() - 1;
}

int CComboBox::DeleteString(UINT index)
{
    const int at = static_cast<int>(index);
    if (!InRange(at, m_items.size()))
        return CB_ERR;
    const int before = m_selection;
    const CString textBefore = m_text;
    m_items.erase(m_items.begin() + at);
    m_selection = SelectionAfterDelete(m_selection, at);
    // The shown text follows the selection, so it becomes empty when the selected item is the one
    // removed.
    m_text = m_selection >= 0 ? m_items[static_cast<size_t>(m_selection)] : CString();
    Changed(Change::Items);
    Shown(before, textBefore);
    return GetCount();
}

void CComboBox::ResetContent()
{
    const int before = m_selection;
    const CString textBefore = m_text;
    m_items.clear();
    m_selection = -1;
    m_text.Empty();
    Changed(Change::Items);
    Shown(before, textBefore);
}

int CComboBox::SetCurSel(int index)
{
    const int before = m_selection;
    const CString textBefore = m_text;
    const bool inRange = InRange(index, m_items.size());
    m_selection = inRange ? index : -1;
    // A drop-down list shows its selected item.
    m_text = inRange ? m_items[static_cast<size_t>(index)] : CString();
    Shown(before, textBefore);
    return inRange ? index : CB_ERR;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    if (!InRange(index, m_items.size()))
        return CB_ERR;
    text = m_items[static_cast<size_t>(index)];
    return text.GetLength();
}

int CComboBox::FindStringExact(int startAfter, const CString& text) const
{
    return FindExact(m_items, startAfter, text);
}
