#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tarn {

class TDataSet;
class TFiltereddxDBGrid;

// A column of a spreadsheet export: the dataset's field, its caption, its width in pixels.
struct TSpreadsheetColumn
{
    QString FieldName;
    QString Caption;
    int Width = 64;
};

// Writes the grid's shown columns, left to right under their captions (a column without one,
// such as a picture's, under its field's label, else its field's name), and every row of its
// dataset into a new spreadsheet file (.xlsx) at path, replacing a file there. Cells keep their
// type: numbers, dates and times (in the program's date format), true/false, and texts, which
// stay texts even when they begin with "=". With a title (even an empty one) the title is a
// text in A1 and the grid starts on the second row. Texts longer than a cell holds (32767
// characters) are cut. The file is its owner's alone (0600). Throws EFileError naming path when
// the file cannot be written.
void WriteGridSpreadsheet(const TFiltereddxDBGrid &grid, const QString &path,
                          const std::optional<QString> &title = std::nullopt);
// The same for the given columns of an open dataset (a field it lacks is left out).
void WriteDataSetSpreadsheet(const TDataSet &set, const QList<TSpreadsheetColumn> &columns,
                             const QString &path,
                             const std::optional<QString> &title = std::nullopt);

} // namespace tarn
