#pragma once

#include <span>

namespace tarn {

class TDataSet;
class TFiltereddxDBGrid;

// A column of a list: the field it shows, its caption and width; a column not visible is
// there for the column chooser only.
struct TGridListColumn
{
    const char16_t *FieldName;
    const char16_t *Caption;
    int Width;
    bool Visible = true;
};

// Shows exactly columns of the open dataset in grid, in their order; the other fields are
// hidden. A missing field throws the dataset's error.
void ShowListColumns(TDataSet &dataSet, TFiltereddxDBGrid &grid,
                     std::span<const TGridListColumn> columns);

// Widens each visible column of grid to show its caption and the texts of its first sampleRows
// rows whole (never narrower than it is); returns the visible columns' total width. GUI thread.
int FitListColumns(TFiltereddxDBGrid &grid, int sampleRows);

} // namespace tarn
