#pragma once

#include <QString>
#include <QStringList>

#include <foundation/data/column_info.h>

namespace tarn {

// The reference dictionaries an update file may write, and the names it may use for them.
// Table and column names arrive from outside in the file: they become part of a statement only
// after they were found here and in the database's catalog, and then in the catalog's spelling,
// quoted as identifiers.

// The dictionary tables an update may write (lower case): the directories, never users,
// rights, locks, settings, journals or the program's own catalogs.
const QStringList &DictionaryTableNames();

// The catalog's columns of an allowed dictionary table or of a view over one, on the calling
// thread's connection.
class TDictionaryTable final
{
public:
    // No table: a plan not yet read.
    TDictionaryTable() = default;
    // name must be one of DictionaryTableNames(); view, when not empty, must be that table's
    // name or "v_" + it (the file's alternative_name). Both must exist in the catalog.
    // Throws EUpdaterError naming the refused name.
    TDictionaryTable(const QString &name, const QString &view);

    // Quoted identifiers, ready for a statement.
    QString Table() const;
    QString Source() const;
    // The catalog's name of a column of the table, quoted; throws EUpdaterError when the table
    // has no such column (letter case aside).
    QString Column(const QString &name) const;
    // The same for the source (view); the table's columns when there is no view.
    QString SourceColumn(const QString &name) const;
    bool HasColumn(const QString &name) const;

private:
    QString m_table;
    QString m_source;
    QStringList m_columns;
    QStringList m_sourceColumns;
};

} // namespace tarn
