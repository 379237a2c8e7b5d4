#pragma once

#include <foundation/data/dataset.h>
#include <foundation/data/sqlite_statement.h>
#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarn {

class TDbConnection;
class TField;

// One statement kept prepared and run again with new values. The driver keeps bound values from
// one run to the next: a value the same as the one its placeholder held in the statement's last
// run is not bound again. On the file database a statement that returns no rows runs straight on
// SQLite once Qt has run it (TSqliteStraight): the query returned then only stands for it, with
// nothing to read. On the server a statement prepared on a session that has ended (the
// connection was lost and opened again) is prepared again before it runs.
class TKeptStatement final
{
public:
    // query: prepared (a failure throws EDatabaseError) and kept.
    TKeptStatement(QSqlQuery query, const QString &sql);

    // Runs sql (the text the query was prepared with) with values bound to placeholders in order
    // (a failure throws EDatabaseError).
    QSqlQuery &Run(const QString &sql, const QStringList &placeholders, TBindValues &values);
    // Runs it as Run does and answers the first column of every row it returns, as the query
    // gives them; the run is done with (finished) when it answers. On the file database read
    // straight from SQLite once Qt has run it.
    QVariantList Column(const QString &sql, const QStringList &placeholders, TBindValues &values);
    // The query of sql (the text it was prepared with), for a caller that binds as it likes:
    // what is bound is no longer known.
    QSqlQuery &Prepared(const QString &sql);

private:
    void runThroughQt(const QString &sql, const QStringList &placeholders, TBindValues &values);
    // Before a run: the connection made sure of, and the statement prepared again when its
    // session is gone.
    void renewIfStale(const QString &sql);

    QSqlQuery m_query;
    // The server connection and the session the statement is prepared on; null on the file
    // database.
    std::shared_ptr<TDbConnection> m_connection;
    quint64 m_session = 0;
    // What the query holds bound from the last Run through Qt, in placeholder order; empty when
    // the values are unknown.
    QVariantList m_bound;
    TSqliteStraight m_straight;
};

// What is kept for each statement text, found again row after row. A writer mostly passes the
// same text object for every row, and hashing a long text per row costs more than the row's
// binds: such a text is found by its address. A text only the caller holds is looked up by its
// characters (it may be a new one at the address of a freed one); the map's key shares a text
// found by address, so an address it holds cannot name another text.
template <typename T>
class TByStatementText final
{
public:
    // The entry of sql, made by make() on first use (nothing is kept when make throws).
    template <typename Make>
    T &Find(const QString &sql, Make &&make)
    {
        if (!sql.isDetached()) {
            const auto known = m_byAddress.find(sql.constData());
            if (known != m_byAddress.end() && known->second->first.size() == sql.size())
                return known->second->second;
        }
        auto it = m_byText.find(sql);
        if (it == m_byText.end()) {
            it = m_byText.emplace(sql, make()).first;
            m_byAddress[it->first.constData()] = &*it;
        }
        return it->second;
    }

private:
    std::unordered_map<QString, T> m_byText;
    std::unordered_map<const QChar *, std::pair<const QString, T> *> m_byAddress;
};

// Statements kept prepared by their text, for a writer of many rows of one shape: each text is
// prepared once on its connection and run again with new values.
class TPreparedStatements final
{
public:
    // The query of sql on db, prepared on first use (a failure throws EDatabaseError).
    QSqlQuery &Prepared(const QSqlDatabase &db, const QString &sql);
    // Runs the statement of sql with values bound to placeholders in order, as TKeptStatement
    // runs it.
    QSqlQuery &Run(const QSqlDatabase &db, const QString &sql, const QStringList &placeholders,
                   TBindValues &values);
    QSqlQuery &Run(const QSqlDatabase &db, const QString &sql, const QStringList &placeholders,
                   const QVariantList &values)
    {
        TBindList list(values);
        return Run(db, sql, placeholders, list);
    }

private:
    TKeptStatement &statement(const QSqlDatabase &db, const QString &sql);

    TByStatementText<TKeptStatement> m_statements;
};

// A text longer than its column holds, refused before the statement, on either database: the
// server would refuse it in its own words, and the file database would store all of it. The
// message names the field and both lengths; the user shortens the value.
class ETextTooLong final : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// Writes one changed row back into one table by its key: INSERT (returning the key the database
// made), UPDATE of the changed columns, or DELETE. Columns come from the fields' origins; the
// key from the fields flagged InKey (and InWhere for further criteria). Every value is bound.
// An UPDATE or DELETE that touches no row or several throws EDatabaseError: the row was changed
// or deleted by somebody else, or the key does not identify it. A text that the row inserts or
// an UPDATE changes, longer than its field's size, throws ETextTooLong before any statement;
// blanks beyond the size are dropped, as the server drops them.
class TSqlResolver final
{
public:
    // table empty: the one table the fields' origins name (more than one is an error).
    // whereChanged: an UPDATE also requires every column it changes to still hold its old
    // value, so a row another session changed since it was read is not overwritten.
    TSqlResolver(const QSqlDatabase &db, QString table, const std::vector<const TField *> &fields,
                 bool whereChanged = false);
    // Moved, never copied: it keeps a pointer to one of its own shapes.
    TSqlResolver(TSqlResolver &&) = default;
    TSqlResolver &operator=(TSqlResolver &&) = default;
    TSqlResolver(const TSqlResolver &) = delete;
    TSqlResolver &operator=(const TSqlResolver &) = delete;

    const QString &Table() const { return m_table; }
    // statements: where the writing statements are kept prepared; null prepares each anew.
    void Write(TRowChange &change, TPreparedStatements *statements = nullptr) const;

    // An INSERT of one set of columns: a row whose generated key is null leaves the key out.
    struct TInsertShape
    {
        QString Sql;
        std::vector<int> Columns; // into m_columns, in the statement's order
        std::vector<int> Fields;  // the row's field of each placeholder, in the same order
        QStringList BindNames;    // one per column
        QStringList Placeholders; // the same with their ':', as the text has them
        std::vector<int> ReturnedFields;
    };
    // The INSERT Write runs for the row, for a writer of many rows that binds their values by
    // position itself (each value as ToDbValue gives it). returning false: the same INSERT
    // without its RETURNING clause (ReturnedFields empty), for a writer that never reads the
    // keys back; the server then sends no row per insert.
    const TInsertShape &InsertShape(const TRowChange &change, bool returning = true) const
    {
        return insertShape(change, returning);
    }

private:
    struct TColumn
    {
        int FieldIndex;
        QString Name;
        bool InUpdate;
        bool InWhere;
        bool Generated; // the database numbers it
        bool Integer;   // a given value is stored as it is: no need to read it back
        int MaxChars;   // the most characters a text column holds; 0: no limit
        QString Label;  // the field as the user knows it, for a refusal
    };

    // Throws ETextTooLong for a value the row writes that its column cannot hold; cuts blanks
    // beyond the size. changedOnly: only the columns an UPDATE changes.
    void fitTexts(TRowChange &change, bool changedOnly) const;
    void insertRow(TRowChange &change, TPreparedStatements *statements) const;
    const TInsertShape &insertShape(const TRowChange &change, bool returning = true) const;
    TInsertShape makeInsertShape(const std::string &key, bool returning) const;
    void updateRow(const TRowChange &change, TPreparedStatements *statements) const;
    void deleteRow(const TRowChange &change, TPreparedStatements *statements) const;
    QString whereClause(const TRowChange &change, QVariantMap &binds,
                        bool withChanged = false) const;
    QString quoted(const QString &identifier, bool table = false) const;
    // A value as ToDbValue gives it, without asking the connection its kind for every value.
    QVariant dbValue(const QVariant &value) const;

    QSqlDatabase m_db;
    QString m_table;
    std::vector<TColumn> m_columns;
    std::vector<size_t> m_limitedColumns; // written texts with a size
    bool m_whereChanged = false;
    bool m_fileDatabase = false;
    // Made once per set of columns: a load writes thousands of rows of the same few shapes.
    // Keyed by one flag per column (see insertShape); the last row's shape is tried first.
    mutable std::unordered_map<std::string, TInsertShape> m_insertShapes;
    std::string m_fixedShapeKey;              // the flags no row's values change
    std::vector<size_t> m_valueShapedColumns; // the columns whose flags they do
    mutable std::string m_shapeKey; // the buffer the key of a row is made in
    mutable const std::pair<const std::string, TInsertShape> *m_lastShape = nullptr;
};

} // namespace tarn
