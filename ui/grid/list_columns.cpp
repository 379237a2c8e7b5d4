/*
 * Sets up a grid from a fixed list of columns and can widen them to their contents. Field flags
 * and labels go to the dataset first, the model then refreshes its columns, and only after that
 * are order, width and visibility set in the grid.
 */
#include "list_columns.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/grid/column_fit.h>
#include <ui/grid/filtered_grid.h>

#include <QHeaderView>

#include <algorithm>

namespace tarn {

void ShowListColumns(TDataSet &dataSet, TFiltereddxDBGrid &grid,
                     std::span<const TGridListColumn> columns)
{
    // Fields not in the list stay hidden.
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        dataSet.Field(i)->Visible = false;
    for (const TGridListColumn &column : columns) {
        TField &field = dataSet.FieldByName(QString::fromUtf16(column.FieldName));
        // Set even for a column listed as not visible; the grid hides that one itself.
        field.Visible = true;
        field.DisplayLabel = QString::fromUtf16(column.Caption);
    }
    grid.DataModel()->RefreshColumns();
    int index = 0;
    for (const TGridListColumn &column : columns) {
        TGridColumn shown = grid.Column(grid.ColumnOfField(QString::fromUtf16(column.FieldName)));
        // The grid made its columns when the dataset opened, captioned with the field names.
        shown.Caption = QString::fromUtf16(column.Caption);
        shown.Index = index++;
        shown.Width = column.Width;
        shown.Visible = column.Visible;
        grid.SetColumn(shown);
    }
}

int FitListColumns(TFiltereddxDBGrid &grid, int sampleRows)
{
    int total = 0;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TGridColumn column = grid.Column(i);
        if (!column.Visible)
            continue;
        // Columns only grow: width 80, caption 95 and sample 60 give 95.
        column.Width =
            std::max({column.Width, HeaderCaptionWidth(*grid.horizontalHeader(), column.Caption),
                      SampleTextWidth(grid, grid.ModelColumnOf(i), grid.font(), sampleRows)});
        total += column.Width;
        grid.SetColumn(column);
    }
    // Hidden columns are not counted.
    return total;
}

} // namespace tarn
