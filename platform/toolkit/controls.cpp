#include "toolkit/controls.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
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

// The selection after the item at index was removed.
int SelectionAfterDelete(int selection, int index)
{
    if (selection == index)
        return -1;
    return selection > index ? selection - 1 : selection;
}

} // namespace

int CListBox::AddString(const CString& item)
{
    if (!m_sorted) {
        m_items.push_back(item);
        return GetCount() - 1;
    }
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), item,
                                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, item);
    if (m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::InsertString(int index, const CString& item)
{
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.insert(m_items.begin() + index, item);
    if (m_selection >= index)
        ++m_selection;
    return index;
}

int CListBox::DeleteString(UINT index)
{
    const int at = static_cast<int>(index);
    if (!InRange(at, m_items.size()))
        return LB_ERR;
    m_items.erase(m_items.begin() + at);
    m_selection = SelectionAfterDelete(m_selection, at);
    return GetCount();
}

int CListBox::SetCurSel(int index)
{
    if (!InRange(index, m_items.size())) {
        m_selection = -1;
        return LB_ERR;
    }
    m_selection = index;
    return index;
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
    m_items.clear();
    m_selection = -1;
}

int CListBox::FindStringExact(int startAfter, const CString& text) const
{
    return FindExact(m_items, startAfter, text);
}

int CComboBox::AddString(const CString& item)
{
    m_items.push_back(item);
    return GetCount() - 1;
}

int CComboBox::DeleteString(UINT index)
{
    const int at = static_cast<int>(index);
    if (!InRange(at, m_items.size()))
        return CB_ERR;
    m_items.erase(m_items.begin() + at);
    m_selection = SelectionAfterDelete(m_selection, at);
    m_text = m_selection >= 0 ? m_items[static_cast<size_t>(m_selection)] : CString();
    return GetCount();
}

void CComboBox::ResetContent()
{
    m_items.clear();
    m_selection = -1;
    m_text.Empty();
}

int CComboBox::SetCurSel(int index)
{
    if (!InRange(index, m_items.size())) {
        m_selection = -1;
        m_text.Empty();
        return CB_ERR;
    }
    m_selection = index;
    // A drop-down list shows its selected item.
    m_text = m_items[static_cast<size_t>(index)];
    return index;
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
