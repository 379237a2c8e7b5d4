#pragma once

#include <QStringList>
#include <QTableWidget>

namespace tarn::test {

// The texts of one row of a page's grid, empty for a cell without an item.
inline QStringList GridRowTexts(const QTableWidget &grid, int row)
{
    QStringList texts;
    for (int column = 0; column < grid.columnCount(); ++column)
        texts << (grid.item(row, column) ? grid.item(row, column)->text() : QString());
    return texts;
}

} // namespace tarn::test
