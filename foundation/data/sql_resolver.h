#pragma once

#include <foundation/data/dataset.h>

#include <QString>
#include <QVariantMap>

#include <vector>

class QSqlDatabase;

namespace tarn {

class TField;

// Writes one changed row back into one table by its key: INSERT (returning the key the database
// made), UPDATE of the changed columns, or DELETE. Columns come from the fields' origins; the
// key from the fields flagged InKey (and InWhere for further criteria). Every value is bound.
// An UPDATE or DELETE that touches no row or several throws EDatabaseError: the row was changed
// or deleted by somebody else, or the key does not identify it.
class TSqlResolver final
{
public:
    // table empty: the one table the fields' origins name (more than one is an error).
    // whereChanged: an UPDATE also requires every column it changes to still hold its old
    // value, so a row another session changed since it was read is not overwritten.
    TSqlResolver(const QSqlDatabase &db, QString table, const std::vector<const TField *> &fields,
                 bool whereChanged = false);

    const QString &Table() const { return m_table; }
    void Write(TRowChange &change) const;

private:
    struct TColumn
    {
        int FieldIndex;
        QString Name;
        bool InUpdate;
        bool InWhere;
        bool Generated; // the database numbers it
    };

    void insertRow(TRowChange &change) const;
    void updateRow(const TRowChange &change) const;
    void deleteRow(const TRowChange &change) const;
    QString whereClause(const TRowChange &change, QVariantMap &binds,
                        bool withChanged = false) const;
    QString quoted(const QString &identifier, bool table = false) const;

    const QSqlDatabase &m_db;
    QString m_table;
    std::vector<TColumn> m_columns;
    bool m_whereChanged = false;
};

} // namespace tarn
