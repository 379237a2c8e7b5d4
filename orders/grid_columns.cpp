#include "grid_columns.h"

#include <ui/grid/column_fit.h>
#include <ui/grid/filtered_grid.h>

#include <QHeaderView>

#include <algorithm>

namespace tarn {

// The rows whose texts size a column: a sample, so that a long list is not walked.
static constexpr int kSampleRows = 50;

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
            column.Width = std::max({placed.Width,
                                     HeaderCaptionWidth(*grid.horizontalHeader(), column.Caption),
                                     SampleTextWidth(grid, grid.ModelColumnOf(at), grid.font(),
                                                     kSampleRows)});
        grid.SetColumn(column);
    }
}

} // namespace tarn
