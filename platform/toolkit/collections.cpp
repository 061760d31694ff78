/*
 * Edits the string array and tolerates positions outside it: an insert goes to the nearest end,
 * and a removal that starts outside does nothing.
 */
#include "toolkit/collections.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)

CStringList::~CStringList() = default;
CObList::~CObList() = default;
CStringArray::~CStringArray() = default;

void CStringArray::InsertAt(int index, const CString& value)
{
    index = std::clamp(index, 0, GetSize());
    m_items.insert(m_items.begin() + index, value);
}

void CStringArray::RemoveAt(int index, int count)
{
    if (index < 0 || count <= 0 || index >= GetSize())
        return;
    // With 5 items, RemoveAt(3, 10) removes the last two.
    count = std::min(count, GetSize() - index);
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}
