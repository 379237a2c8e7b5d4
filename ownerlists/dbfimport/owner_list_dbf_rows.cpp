/*
 * Turns a dBASE table into text rows for the owner-list import. TOwnerListFile settles which file
 * and code page are to be read, and its ReadName and CodePage fit the parameters of the two read
 * functions. ReadOwnerListColumns lists the table's columns, AutoMapOwnerListColumns pairs them
 * with import columns through OwnerListColumnFits, and ReadOwnerListRows reads the records by such
 * a mapping. The TOwnerListFile has to outlive the reading, because its destructor deletes the
 * converted copy.
 */
#include "owner_list_dbf_rows.h"

#include "dbf_code_page.h"

#include <foundation/core/program_temp_dir.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>

#include <QDir>
#include <QFileInfo>

#include <QDate>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

bool isDbfText(char type)
{
    return type == 'C';
}

std::unique_ptr<TDbfReader> openOwnerListReader(const QString &fileName,
                                       std::optional<TDbfCodePage> codePage)
{
    auto reader = std::make_unique<TDbfReader>(fileName);
    if (codePage)
        reader->SetCodePage(*codePage);
    return reader;
}

} // namespace

// Widths count between texts only: a text of 20 fits a target of 30 but not one of 15, while a
// number or a date goes into a text target of any width. A logical or memo column therefore fits
// nothing but a text target.
bool OwnerListColumnFits(const TOwnerListSourceColumn &source, const TOwnerListImportColumn &target)
{
    if (isDbfText(source.Type))
        return isDbfText(target.Type) && target.Size >= source.Size;
    if (isDbfText(target.Type))
        return true;
    if (source.Type == 'D')
        return target.Type == 'D';
    if (source.Type == 'N' || source.Type == 'F')
        return target.Type == 'N';
    return false;
}

TOwnerListMapping AutoMapOwnerListColumns(const QList<TOwnerListSourceColumn> &columns)
{
    TOwnerListMapping mapping;
    // The outer loop runs over the import columns, so the mapping follows their order and a target
    // takes the first column that fits. A column whose name matches but whose type or width does
    // not fit is passed over and the search goes on.
    for (const TOwnerListImportColumn &target : OwnerListImportColumns())
        for (const TOwnerListSourceColumn &source : columns)
            if (source.Name.compare(target.Name, Qt::CaseInsensitive) == 0 &&
                OwnerListColumnFits(source, target)) {
                mapping.append({target.Name, source.Name});
                break;
            }
    return mapping;
}

QString OwnerListTypeName(char dbfType)
{
    switch (dbfType) {
    case 'C':
        return u"Строка"_s;
    case 'N':
    case 'F':
        return u"Число"_s;
    case 'L':
        return u"Логический"_s;
    case 'D':
        return u"Дата"_s;
    case 'M':
        return u"Мемо"_s;
    default:
        return u"Не знаю"_s;
    }
}

QList<TOwnerListSourceColumn> ReadOwnerListColumns(const QString &fileName,
                                                   std::optional<TDbfCodePage> codePage)
{
    const auto reader = openOwnerListReader(fileName, codePage);
    QList<TOwnerListSourceColumn> columns;
    for (const TDbfFieldDef &field : reader->Fields())
        columns.append({field.Name, field.Type, field.Width});
    return columns;
}

QList<TOwnerListImportRow> ReadOwnerListRows(const QString &fileName,
                                             const TOwnerListMapping &mapping,
                                             std::optional<TDbfCodePage> codePage)
{
    const auto reader = openOwnerListReader(fileName, codePage);
    // One mapped column, with its lookups done before the loop over the records. The remembered
    // date is kept per column, so two date columns do not push out each other's text.
    struct TReadColumn
    {
        int Target = -1; // in the rows' columns
        int Index = -1;  // in the file
        char Type = 'C';
        // The last date read and its text: a file's rows mostly repeat a date (the fixing
        // date on every row), and writing one out costs more than reading the record.
        QDate LastDate;
        QString LastDateText;
    };
    // The rows' column names are resolved here once; each row holds only its texts.
    const auto targets = std::make_shared<TOwnerListImportColumns>();
    std::vector<TReadColumn> columns;
    for (const auto &[target, source] : mapping) {
        // A mapped source that the file lacks is dropped here, before targets->Add, so its import
        // column is not among the rows' columns at all.
        const int index = reader->FieldIndex(source);
        if (index >= 0)
            columns.push_back({targets->Add(target), index, reader->Field(index).Type, {}, {}});
    }
    QList<TOwnerListImportRow> rows;
    rows.reserve(qsizetype(reader->RecordCount()));
    while (reader->Next()) {
        if (reader->IsDeleted())
            continue;
        TOwnerListImportRow &row = rows.emplaceBack(targets);
        for (TReadColumn &column : columns) {
            const int index = column.Index;
            // The try covers one value, so a column that throws stays unset in its row while the
            // columns after it are still read.
            try {
                if (column.Type == 'D') {
                    const QVariant value = reader->Value(index);
                    if (value.isNull()) {
                        row.SetAt(column.Target, QString());
                        continue;
                    }
                    const QDate date = value.toDate();
                    // The null test gets the first date of a column formatted even if it equals
                    // the default-constructed LastDate. Three records with the dates A, A and B
                    // cost two conversions.
                    if (date != column.LastDate || column.LastDateText.isNull()) {
                        column.LastDate = date;
                        column.LastDateText = date.toString(Qt::ISODate);
                    }
                    row.SetAt(column.Target, column.LastDateText);
                } else if (column.Type == 'N' || column.Type == 'F') {
                    row.SetAt(column.Target, reader->NumberText(index));
                } else if (column.Type == 'C') {
                    row.SetAt(column.Target, reader->Text(index));
                } else {
                    row.SetAt(column.Target, reader->Value(index).toString());
                }
            } catch (const EDbfError &) {
                // A value that cannot be read is skipped, as the conversion always did.
            }
        }
    }
    return rows;
}

} // namespace tarn

namespace tarn {

TOwnerListFile::TOwnerListFile(const QString &fileName, TOwnerListCodePage codePage)
    : m_readName(fileName)
{
    switch (codePage) {
    case TOwnerListCodePage::Default:
        // With no code page set, openOwnerListReader leaves the reader's own choice in place.
        return;
    case TOwnerListCodePage::Windows:
        m_codePage = TDbfCodePage::Windows1251;
        return;
    case TOwnerListCodePage::Dos:
        break;
    }
    QDir().mkpath(ProgramTempDir());
    const QString copy =
        GetUniqueFileName(ProgramTempDir() + u"/"_s + QFileInfo(fileName).fileName() + u".tmp"_s);
    TDbfCodePageConverter converter;
    if (!converter.ConvertDbfCodePage(fileName, copy, true))
        throw Exception(u"Не удалось перекодировать файл «%1» (код ошибки %2)"_s.arg(
            fileName, QString::number(converter.LastError())));
    // m_copy is set once the conversion has succeeded, and from then on the destructor removes the
    // file. The copy is read as Windows-1251, the code page it was converted into, not the one of
    // the source.
    m_copy = copy;
    m_readName = copy;
    m_codePage = TDbfCodePage::Windows1251;
}

TOwnerListFile::~TOwnerListFile()
{
    if (!m_copy.isEmpty())
        DeleteFileIfExists(m_copy);
}

} // namespace tarn
