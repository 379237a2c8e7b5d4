#pragma once

#include <ownerlists/dbfimport/owner_list_import_row.h>

#include <platform/dbf/dbf_types.h>

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarn {

// A column of the file: dBASE type letter and width.
struct TOwnerListSourceColumn
{
    QString Name;
    char Type = 'C';
    int Size = 0;
};

// Target column -> source column, in the order the pairs were made.
using TOwnerListMapping = QList<std::pair<QString, QString>>;

// Whether the file's column can be read into the import column: a text no longer than the
// target's, anything but a text into a text, a date into a date, a number into a number.
bool OwnerListColumnFits(const TOwnerListSourceColumn &source,
                         const TOwnerListImportColumn &target);
// Every import column paired with the file's column of the same name (any case) that fits it.
TOwnerListMapping AutoMapOwnerListColumns(const QList<TOwnerListSourceColumn> &columns);
// The type's name as the mapping lists show it ("Строка", "Число", ...).
QString OwnerListTypeName(char dbfType);

// The file's columns; throws EDbfError for a file that is no table.
QList<TOwnerListSourceColumn> ReadOwnerListColumns(const QString &fileName,
                                                   std::optional<TDbfCodePage> codePage = {});
// Every record of the file that is not deleted, each mapped column as text (dates
// "yyyy-MM-dd", numbers as stored). A value that cannot be read is left out. Throws EDbfError
// for a file that is no table.
QList<TOwnerListImportRow> ReadOwnerListRows(const QString &fileName,
                                             const TOwnerListMapping &mapping,
                                             std::optional<TDbfCodePage> codePage = {});

} // namespace tarn

namespace tarn {

// The code page the user names for a file: as its header says, Windows-1251, or DOS (CP866).
enum class TOwnerListCodePage { Default, Windows, Dos };

// An owner-list file ready to be read in the chosen code page. A DOS file is converted into a
// copy in the run's temporary folder (the source may be read-only), removed with the object.
// Throws Exception naming the file when the conversion fails.
class TOwnerListFile final
{
public:
    TOwnerListFile(const QString &fileName, TOwnerListCodePage codePage);
    ~TOwnerListFile();
    Q_DISABLE_COPY_MOVE(TOwnerListFile)

    // The file to read: the source or its converted copy.
    const QString &ReadName() const { return m_readName; }
    std::optional<TDbfCodePage> CodePage() const { return m_codePage; }

private:
    QString m_readName;
    QString m_copy;
    std::optional<TDbfCodePage> m_codePage;
};

} // namespace tarn
