#include "grid_export.h"

#include "filtered_grid.h"

#include <foundation/data/dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The workbook is written when closed; a failure anywhere before is reported there too.
struct TWorkbookCloser
{
    void operator()(lxw_workbook *book) const { workbook_close(book); }
};

// The cell formats of one workbook; the workbook owns them.
struct TGridCellFormats
{
    lxw_format *Header;
    lxw_format *Date;
    lxw_format *DateTime;
    lxw_format *Time;
};

} // namespace

static lxw_datetime geDateTime(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return {date.year(), date.month(),  date.day(),
            time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

static lxw_format *geFormat(lxw_workbook *book, const char *numberFormat)
{
    lxw_format *format = workbook_add_format(book);
    format_set_num_format(format, numberFormat);
    return format;
}

// The spreadsheet's own limit on a text cell.
static constexpr qsizetype geMaxCellText = 32767;

static void geWriteCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const TDataSet &set,
                        int dataRow, const TField &field, const TGridCellFormats &formats)
{
    const QVariant value = set.RowValue(dataRow, field.Index());
    if (!value.isValid())
        return;
    const TFieldType type = field.DataType();
    if (IsNumericType(type)) {
        worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
    } else if (type == TFieldType::Boolean) {
        worksheet_write_boolean(sheet, row, col, value.toBool(), nullptr);
    } else if (type == TFieldType::Time) {
        lxw_datetime time = {0,
                             0,
                             0,
                             value.toTime().hour(),
                             value.toTime().minute(),
                             double(value.toTime().second())};
        worksheet_write_datetime(sheet, row, col, &time, formats.Time);
    } else if (IsDateTimeType(type)) {
        lxw_datetime when = geDateTime(value.toDateTime());
        const bool dateOnly = type == TFieldType::Date || value.toDateTime().time() == QTime(0, 0);
        worksheet_write_datetime(sheet, row, col, &when,
                                 dateOnly ? formats.Date : formats.DateTime);
    } else {
        // Written as a string cell: a text beginning with "=" never becomes a formula.
        const QByteArray text =
            set.RowText(dataRow, field.Index(), true).left(geMaxCellText).toUtf8();
        worksheet_write_string(sheet, row, col, text.constData(), nullptr);
    }
}

// A column the grid shows by a picture alone (the read mark) is named in the sheet as the
// field is in words: no column of the sheet goes without its caption.
static QString geCaption(const TSpreadsheetColumn &column, const TField &field)
{
    if (!column.Caption.trimmed().isEmpty())
        return column.Caption;
    return field.DisplayLabel.trimmed().isEmpty() ? field.FieldName() : field.DisplayLabel;
}

void WriteDataSetSpreadsheet(const TDataSet &set, const QList<TSpreadsheetColumn> &columns,
                             const QString &path, const std::optional<QString> &title)
{
    const QByteArray fileName = QFile::encodeName(path);
    std::unique_ptr<lxw_workbook, TWorkbookCloser> book(workbook_new(fileName.constData()));
    if (!book)
        throw EFileError(u"Не удалось создать файл «%1»"_s.arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
    TGridCellFormats formats{workbook_add_format(book.get()), geFormat(book.get(), "dd.mm.yyyy"),
                             geFormat(book.get(), "dd.mm.yyyy hh:mm:ss"),
                             geFormat(book.get(), "hh:mm:ss")};
    format_set_bold(formats.Header);

    lxw_row_t headerRow = 0;
    if (title) {
        // A string cell, like every text: a title beginning with "=" is no formula.
        const QByteArray text = title->left(geMaxCellText).toUtf8();
        worksheet_write_string(sheet, 0, 0, text.constData(), nullptr);
        headerRow = 1;
    }
    lxw_col_t col = 0;
    for (const TSpreadsheetColumn &column : columns) {
        const TField *field = set.Active() ? set.FindField(column.FieldName) : nullptr;
        if (!field)
            continue;
        worksheet_set_column(sheet, col, col, column.Width / 7.0, nullptr);
        const QByteArray caption = geCaption(column, *field).toUtf8();
        worksheet_write_string(sheet, headerRow, col, caption.constData(), formats.Header);
        for (int row = 0; row < set.RecordCount(); ++row)
            geWriteCell(sheet, lxw_row_t(headerRow + 1 + row), col, set, row, *field, formats);
        ++col;
    }
    const lxw_error result = workbook_close(book.release());
    if (result != LXW_NO_ERROR)
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(
            path, QString::fromUtf8(lxw_strerror(result))));
    // The rows are the clerk's work, as the program's other files of it: his alone, also over
    // a file that others could read.
    NarrowToOwnerOnly(path);
}

void WriteGridSpreadsheet(const TFiltereddxDBGrid &grid, const QString &path,
                          const std::optional<QString> &title)
{
    QList<TSpreadsheetColumn> columns;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TGridColumn column = grid.Column(i);
        if (column.Visible)
            columns.append({column.FieldName, column.Caption, column.Width});
    }
    const TDataSet *set = grid.DataSet();
    if (set) {
        WriteDataSetSpreadsheet(*set, columns, path, title);
    } else {
        TMemoryDataSet empty;
        WriteDataSetSpreadsheet(empty, columns, path, title);
    }
}

} // namespace tarn
