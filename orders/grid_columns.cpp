#include "grid_columns.h"

#include <ui/grid/filtered_grid.h>

namespace tarn {

void PlaceGridColumns(TFiltereddxDBGrid &grid, const QList<TPageGridColumn> &columns)
{
    int index = 0;
    for (const TPageGridColumn &placed : columns) {
        const int at = grid.ColumnOfField(placed.FieldName);
        if (at < 0)
            continue;
        TGridColumn column = grid.Column(at);
        column.Index = index++;
        if (placed.Width > 0)
            column.Width = placed.Width;
        grid.SetColumn(column);
    }
}

} // namespace tarn
