#include "lumsql/lumparamset.h"

#include <stdexcept>
#include <string>

short LumParamSet::AddItem(const CString& text)
{
    if (m_count < m_items.size())
        // Assigned as the base text: a DruString would be made of it first.
        static_cast<CString&>(m_items[m_count]) = text;
    else
        m_items.emplace_back(text);
    ++m_count;
    return 0;
}

const DruString& LumParamSet::GetItem(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_count)
        throw std::out_of_range("LumParamSet has no item " + std::to_string(index));
    return m_items[static_cast<size_t>(index)];
}
