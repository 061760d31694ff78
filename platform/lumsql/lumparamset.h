#pragma once
// The ordered text parameters of a keyed SQL action.

#include <vector>

#include "dru/drustring.h"

class LumParamSet {
public:
    // Appends the next parameter; the result is 0 and callers ignore it.
    short AddItem(const CString& text);
    void ClearItems() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const DruString& GetItem(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<DruString> m_items;
};
