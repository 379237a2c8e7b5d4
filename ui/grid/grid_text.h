#pragma once

#include <QString>

namespace tarn {

class TFiltereddxDBGrid;

// The grid's visible contents as plain text: a line of the captions of its shown columns, left
// to right, then one line per row with the cells' display texts, one blank between cells and
// CR LF after each line. Empty when the grid shows no open dataset. GUI thread.
QString GridToText(const TFiltereddxDBGrid &grid);

} // namespace tarn
