#pragma once

#include <QString>

#include <QList>

namespace tarn {

class TFiltereddxDBGrid;

// A column as a page lays it out: its field, and its width in pixels (0 keeps the grid's); a
// width given grows to show the column's caption and the texts of its first rows whole.
struct TPageGridColumn
{
    QString FieldName;
    int Width = 0;
};

// Puts the grid's columns of the fields in the order given, first, with their widths; fields
// the grid does not show are passed over. For after the grid made its columns (the dataset
// opened).
void PlaceGridColumns(TFiltereddxDBGrid &grid, const QList<TPageGridColumn> &columns);

} // namespace tarn
