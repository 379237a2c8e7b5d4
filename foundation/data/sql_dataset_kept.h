#pragma once

// What a dataset that keeps its statements holds prepared between runs (sql_dataset.cpp and
// sql_dataset_sqlite.cpp), and the stored form of values its resolver binds; not for other
// users.

#include <foundation/data/sql_dataset.h>

#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace tarn {

// A column of a kept statement of the file database as SQLite describes it.
struct TKeptSqliteColumn
{
    QByteArray Name;
    QByteArray DeclaredType;
    QByteArray Table;
    // For a column without a declared type, the storage class of the first row's value
    // (SQLITE_NULL for none): Qt's driver types such a column by it.
    int TypelessClass;
};

// ToStoredValue without a copy: value itself when it is stored as it is, an unset value for a null,
// or made, holding value made into its stored form.
const QVariant &StoredFormOf(bool fileDatabase, const QVariant &value, QVariant &made);

// The statement it opens or runs, for one connection and text (it outlives Close: running again
// with new values is its purpose).
struct TSqlDataSet::TKeptRun
{
    QString Connection;
    QString Sql;
    QSqlQuery Query;
    // The field definitions of the last result and the record they were read from: a statement
    // run again mostly returns the same columns, and reading the catalog for them is most of
    // the cost of a short result.
    QSqlRecord Record;
    QList<TFieldDef> Defs;

    // On the file database, what running the statement straight on SQLite needs (see
    // openKeptSqlite): its parameters' names by number (without the colon), and the columns
    // Defs were made for as SQLite describes them. Empty Columns: not known, run through Qt.
    std::vector<QString> SqliteParams;
    std::vector<TKeptSqliteColumn> SqliteColumns;
    // The server session the statement was prepared on (TDbConnection::Session); 0 on the
    // file database. A statement of a session that has ended is prepared again.
    quint64 Session = 0;
};

} // namespace tarn
