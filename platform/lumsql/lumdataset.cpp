/*
 * Holds query rows as text cells and answers a request for a cell outside them with an exception
 * that tells the real size of the result.
 */
#include "lumsql/lumdataset.h"

#include <string>

#include "toolkit/exceptions.h"

LumDataSet::LumDataSet(CString key, std::vector<Row> rows) : m_key(std::move(key)), m_rows(std::move(rows)) {}

// The first row gives the width; without rows it is 0.
int LumDataSet::NumColumns() const { return m_rows.empty() ? 0 : static_cast<int>(m_rows.front().size()); }

DruString LumDataSet::GetItem(int row, int column) const
{
    // The row is checked first, since the column is measured against that row's own cells.
    if (row < 0 || row >= NumRows() || column < 0 ||
        column >= static_cast<int>(m_rows[static_cast<size_t>(row)].size())) {
        const auto plural = [](int count, const char* word) {
            return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
        };
        throw COleDispatchException(
            CString("The query '" + m_key.str() + "' returned " + plural(NumRows(), "row") + " of " +
                    plural(NumColumns(), "column") + ", so there is no value at row " + std::to_string(row) +
                    ", column " + std::to_string(column) +
                    " (both counted from 0). The dictionary does not hold what was asked for; refresh and try again."));
    }
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}
