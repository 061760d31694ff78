#pragma once
// The ordered text parameters of a keyed SQL action.

#include <vector>

#include "dru/drustring.h"

class LumParamSet {
public:
    // Appends the next parameter; the result is 0 and callers ignore it.
    short AddItem(const CString& text);
    void ClearItems() { m_count = 0; }
    int GetCount() const { return static_cast<int>(m_count); }
    const DruString& GetItem(int index) const;

private:
    // A set refilled at every keystroke keeps its texts' storage: cleared
    // items stay behind the count and are written over.
    std::vector<DruString> m_items;
    size_t m_count = 0;
};
