#include "toolkit/controls.h"

#include <algorithm>
#include <cctype>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::ReplaceSel(std::string_view text)
{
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

// The text with letters folded as CompareNoCase folds them, hashed: texts
// equal but for case have equal keys.
std::uint64_t FoldedKey(const CString& text)
{
    std::uint64_t key = 14695981039346656037ull;
    for (const char ch : text.str())
        key = (key ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)))) * 1099511628211ull;
    return key;
}

// The selection after the item at index was removed.
int SelectionAfterDelete(int selection, int index)
{
    if (selection == index)
        return -1;
    return selection > index ? selection - 1 : selection;
}

using Change = WindowObserver::Change;

// Tells the observers of a list what an edit of its items changed.
class ListEdit {
public:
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
    if (m_text != textBefore)
        Changed(Change::Text);
}

int CListBox::AddString(const CString& item)
{
    const ListEdit edit(*this, m_selection);
    if (!m_sorted) {
        m_items.push_back(item);
        m_keys.push_back(FoldedKey(item));
        return GetCount() - 1;
    }
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), item,
                                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, item);
    m_keys.insert(m_keys.begin() + index, FoldedKey(item));
    if (m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::InsertString(int index, const CString& item)
{
    const ListEdit edit(*this, m_selection);
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.insert(m_items.begin() + index, item);
    m_keys.insert(m_keys.begin() + index, FoldedKey(item));
    if (m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::DeleteString(UINT index)
{
    const int at = static_cast<int>(index);
    if (!InRange(at, m_items.size()))
        return LB_ERR;
    const ListEdit edit(*this, m_selection);
    m_items.erase(m_items.begin() + at);
    m_keys.erase(m_keys.begin() + at);
    m_selection = SelectionAfterDelete(m_selection, at);
    return GetCount();
}

int CListBox::SetCurSel(int index)
{
    const int before = m_selection;
    const bool inRange = InRange(index, m_items.size());
    m_selection = inRange ? index : -1;
    SelectionSet(before);
    return inRange ? index : LB_ERR;
}

int CListBox::GetText(int index, CString& text) const
{
    if (!InRange(index, m_items.size()))
        return LB_ERR;
    text = m_items[static_cast<size_t>(index)];
    return text.GetLength();
}

CString CListBox::GetTextString(int index) const
{
    CString text;
    GetText(index, text);
    return text;
}

int CListBox::GetTextLen(int index) const
{
    return InRange(index, m_items.size()) ? m_items[static_cast<size_t>(index)].GetLength() : LB_ERR;
}

void CListBox::ResetContent()
{
    const ListEdit edit(*this, m_selection);
    m_items.clear();
    m_keys.clear();
    m_selection = -1;
}

int CListBox::FindStringExact(int startAfter, const CString& text) const
{
    // A long list is searched by its keys; only an item whose key matches
    // is compared letter by letter.
    const int count = GetCount();
    if (count == 0)
        return LB_ERR;
    const std::uint64_t key = FoldedKey(text);
    const size_t first = InRange(startAfter, m_items.size()) ? static_cast<size_t>(startAfter) + 1 : 0;
    const auto search = [&](size_t from, size_t to) -> int {
        for (size_t index = from; index < to; ++index) {
            if (m_keys[index] == key && m_items[index].CompareNoCase(text) == 0)
                return static_cast<int>(index);
        }
        return LB_ERR;
    };
    const int after = search(first, m_keys.size());
    return after != LB_ERR ? after : search(0, first);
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
