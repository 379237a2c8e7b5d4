/*
 * Carries data between dBASE files and datasets in both directions. On the way in, OpenDBFFile
 * creates a TDbfDataSet, and opening it copies the undeleted records into fetched rows, with
 * column types translated by dbfFieldDef. On the way out, ExportDataSetToDBF takes each column
 * from DbfColumnOf and each value from dbfExportValue. These two must agree, since the first fixes
 * the width of the text the second produces for times. The two directions are not inverse: an
 * exported date-time reads back as text.
 */
#include "dbf_export.h"

#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <QCursor>
#include <QGuiApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// A dBASE table as a dataset

TDbfDataSet::TDbfDataSet(QString fileName, QObject *parent)
    : TDataSet(parent)
    , m_fileName(std::move(fileName))
{
    SetReadOnly(true);
}

TDbfDataSet::~TDbfDataSet() = default;

static TFieldDef dbfFieldDef(const TDbfFieldDef &column)
{
    TFieldDef def;
    def.Name = column.Name;
    def.Size = column.Width;
    switch (column.Type) {
    case 'C': def.DataType = TFieldType::String; break;
    case 'N':
    case 'F':
        // Nine digits always fit 32 bits (at most 999999999), ten may exceed 2147483647, so
        // without decimals width 9 gives Integer and width 10 gives Largeint. Width 10 with 2
        // decimals gives BCD with precision 10 and scale 2.
        def.DataType = column.Decimals == 0 && column.Width < 10 ? TFieldType::Integer
                       : column.Decimals == 0                    ? TFieldType::Largeint
                                                                 : TFieldType::BCD;
        def.Precision = column.Width;
        def.Scale = column.Decimals;
        // Size was preset to the column width, which only text keeps; a number carries its width
        // in Precision.
        def.Size = 0;
        break;
    case 'L': def.DataType = TFieldType::Boolean; def.Size = 0; break;
    case 'D': def.DataType = TFieldType::Date; def.Size = 0; break;
    case 'M': def.DataType = TFieldType::Memo; def.Size = 0; break;
    // A type code not listed above opens as text of the column's width.
    default: def.DataType = TFieldType::String; break;
    }
    return def;
}

QList<TFieldDef> DbfFieldDefs(const TDbfReader &reader)
{
    QList<TFieldDef> defs;
    for (const TDbfFieldDef &column : reader.Fields())
        defs.append(dbfFieldDef(column));
    return defs;
}

QList<TFieldDef> TDbfDataSet::InternalOpen()
{
    TDbfReader reader(m_fileName);
    // Has to come before the first record is read, since the texts are taken from the reader in
    // the loop below.
    if (m_forcedCodePage)
        reader.SetCodePage(*m_forcedCodePage);
    const QList<TFieldDef> defs = DbfFieldDefs(reader);
    const int columns = int(defs.size());
    BeginFetch(columns, qsizetype(reader.RecordCount()));
    while (reader.Next()) {
        if (reader.IsDeleted())
            continue;
        QVariant *row = AppendFetchedRow();
        for (int i = 0; i < columns; ++i) {
            // Decimals stay exact: the text as stored, not a double.
            row[i] = defs.at(i).DataType == TFieldType::BCD && !reader.Text(i).isEmpty()
                         ? QVariant(reader.NumberText(i))
                         : reader.Value(i);
        }
    }
    return defs;
}

// ---------------------------------------------------------------------------------------------
// Export

// Width and decimals of a numeric column: from the field's tag (width * 256 + decimals) when
// set, else 18 and 4 for floating fields, 18 and 0 for the others.
static TDbfFieldDef numericColumn(const TField &field)
{
    // For example, a Tag of 3074 is 12 * 256 + 2 and gives width 12 with 2 decimals.
    if (field.Tag != 0)
        return TDbfFieldDef{field.FieldName(), 'F', field.Tag / 256, field.Tag % 256};
    const bool floating = field.DataType() == TFieldType::Float;
    return TDbfFieldDef{field.FieldName(), 'F', 18, floating ? 4 : 0};
}

std::optional<TDbfFieldDef> DbfColumnOf(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::String:
    case TFieldType::FixedChar:
        // A text without a width (an expression, a text column of the file database) or
        // wider than a character field holds becomes a memo rather than a table that cannot
        // be made.
        if (field.Size() < 1 || field.Size() > 254)
            return TDbfFieldDef{field.FieldName(), 'M', 10, 0};
        return TDbfFieldDef{field.FieldName(), 'C', field.Size(), 0};
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::AutoInc:
    case TFieldType::Float:
    case TFieldType::BCD:
        return numericColumn(field);
    case TFieldType::Boolean:
        return TDbfFieldDef{field.FieldName(), 'L', 1, 0};
    case TFieldType::Date:
        return TDbfFieldDef{field.FieldName(), 'D', 8, 0};
    case TFieldType::Time:
        return TDbfFieldDef{field.FieldName(), 'C', 8, 0};
    // 19 is the length of "dd.MM.yyyy hh:mm:ss", the text dbfExportValue writes, as 8 is that of
    // "hh:mm:ss" for a time. A change of format there needs the new width here.
    case TFieldType::DateTime:
        return TDbfFieldDef{field.FieldName(), 'C', 19, 0};
    case TFieldType::Memo:
    case TFieldType::Blob:
        return TDbfFieldDef{field.FieldName(), 'M', 8, 0};
    case TFieldType::Unknown:
        break;
    }
    return std::nullopt;
}

static QString fieldTypeName(TFieldType type)
{
    // Indexed by the number of the type, so the names must stand in the order of TFieldType; a
    // type added there needs its name here at the same place.
    static const char *names[] = {"ftUnknown", "ftString", "ftFixedChar", "ftMemo", "ftSmallint",
                                  "ftInteger", "ftLargeint", "ftAutoInc", "ftFloat", "ftBCD",
                                  "ftBoolean", "ftDate", "ftTime", "ftDateTime", "ftBlob"};
    return QString::fromLatin1(names[int(type)]);
}

static Exception unsupportedFieldError(const TField &field)
{
    return Exception(u"Не поддерживаемый тип данных:\rполе - %1, тип данных - %2"_s.arg(
        field.FieldName(), fieldTypeName(field.DataType())));
}

QStringList CreateDBFStructure(const TDataSet &dataSet)
{
    QStringList lines;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const std::optional<TDbfFieldDef> column = DbfColumnOf(*dataSet.Field(i));
        if (!column)
            throw unsupportedFieldError(*dataSet.Field(i));
        lines.append(column->ToColumnLine());
    }
    return lines;
}

QString MakeDBFFieldName(const QString &fieldName, const QStringList &used)
{
    // CUSTOMER_NAME is cut to CUSTOMER_N; if that is used, CUSTOMER_1 to CUSTOMER_9 are tried in
    // turn. The caller must add the result to used before asking for the next name.
    const QString cut = fieldName.left(10);
    if (!used.contains(cut, Qt::CaseInsensitive))
        return cut;
    for (int digit = 1; digit <= 9; ++digit) {
        const QString candidate = fieldName.left(9) + QString::number(digit);
        if (!used.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    throw Exception(u"Не удалось подобрать имя для поля %1"_s.arg(fieldName));
}

// The value a dBASE column gets for a field of the current row.
static QVariant dbfExportValue(const TField &field)
{
    // A null goes out as an invalid QVariant, before any formatting as a time or date is tried.
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case TFieldType::Time:
        return field.Value().toTime().toString(u"hh:mm:ss"_s);
    case TFieldType::DateTime:
        return field.AsDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s);
    default:
        return field.Value();
    }
}

void ExportDataSetToDBF(TDataSet &dataSet, const QString &fileName, bool copyRecords,
                        bool shortenNames, bool skipUnsupported)
{
    // A process without a GUI application has no cursor to set. The guard below repeats the check
    // and undoes the override on every way out, a throw included.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    });

    QList<TDbfFieldDef> columns;
    // Kept in step with columns: entry i of both lists belongs to the same column, also when
    // unsupported fields are skipped.
    QList<const TField *> exported;
    QStringList used;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Field(i);
        std::optional<TDbfFieldDef> column = DbfColumnOf(field);
        if (!column) {
            if (skipUnsupported)
                continue;
            throw unsupportedFieldError(field);
        }
        column->Name = shortenNames ? MakeDBFFieldName(field.FieldName(), used) : field.FieldName();
        used.append(column->Name);
        columns.append(*column);
        exported.append(&field);
    }
    std::unique_ptr<TDbfWriter> writer;
    try {
        // Only a failure to create the table gets the file name added; one raised while rows are
        // written passes on unchanged.
        writer = std::make_unique<TDbfWriter>(fileName, columns);
    } catch (const Exception &e) {
        throw Exception(u"Не удалось создать DBF таблицу %1"_s.arg(fileName) + u"\n"_s + e.Message());
    }
    if (copyRecords) {
        // The exported pointers are the dataset's own fields, so each Next changes the values they
        // give. The cursor is left past the last row.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            writer->Append();
            for (int i = 0; i < exported.size(); ++i)
                writer->SetValue(i, dbfExportValue(*exported.at(i)));
            writer->Post();
        }
    }
    writer->Close();
}

bool CanOpenDBFFile(const QString &fileName)
{
    try {
        // Constructing the reader is the whole test; no record is stepped through.
        TDbfReader reader(fileName);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

std::unique_ptr<TDbfDataSet> OpenDBFFile(const QString &fileName,
                                         std::optional<TDbfCodePage> codePage)
{
    if (!QFileInfo::exists(fileName))
        return nullptr;
    auto table = std::make_unique<TDbfDataSet>(fileName);
    // The constructor only stores the file name, and InternalOpen reads all the texts during Open,
    // so a code page set later would come too late for them.
    if (codePage)
        table->SetForcedCodePage(*codePage);
    try {
        table->Open();
    } catch (const Exception &) {
        return nullptr;
    }
    return table;
}

} // namespace tarn
