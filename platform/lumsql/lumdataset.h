#pragma once
// The rows of a keyed query, every cell as text. The caller of the query
// deletes the data set once its rows are read.

#include <vector>

#include "dru/drustring.h"

class LumDataSet {
public:
    using Row = std::vector<DruString>;

    LumDataSet(CString key, std::vector<Row> rows);

    int NumRows() const { return static_cast<int>(m_rows.size()); }
    int NumColumns() const;
    // Cell at row and column, both from 0. A cell outside the result raises
    // COleDispatchException naming the key, so a query that returned fewer
    // rows than expected fails like any other action instead of giving an
    // invented value.
    DruString GetItem(int row, int column) const;

    const CString& GetKey() const { return m_key; }

private:
    CString m_key;
    std::vector<Row> m_rows;
};
