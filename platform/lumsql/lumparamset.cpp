#include "lumsql/lumparamset.h"

short LumParamSet::AddItem(const CString& text)
{
    m_items.emplace_back(text);
    return 0;
}
