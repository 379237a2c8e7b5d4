#pragma once

#include <foundation/data/dataset.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;
class QSqlRecord;
struct sqlite3_stmt;

namespace tarn {

class Exception;

// Named parameters of a statement (":name" in its text), in the order they were first set.
class TParams
{
public:
    void Set(const QString &name, const QVariant &value);
    QVariant Value(const QString &name) const;
    bool Contains(const QString &name) const;
    void Clear() { m_items.clear(); }
    const std::vector<std::pair<QString, QVariant>> &Items() const { return m_items; }

private:
    std::vector<std::pair<QString, QVariant>> m_items;
};

// The values for RunStatement of the parameters the statement's text names (":name" outside
// quotes and comments), a parameter the text names but params lacks as null. Values are
// converted for the connection's database kind (dates as text on the file database, booleans
// as 0/1 there).
QVariantMap StatementBinds(const QSqlDatabase &db, const QString &sql, const TParams &params);
// A value as the database kind stores it (see StatementBinds).
QVariant ToDbValue(const QSqlDatabase &db, const QVariant &value);
// The same for a connection known to be the file database (fileDatabase) or not.
QVariant ToStoredValue(bool fileDatabase, const QVariant &value);
// A field's value as a dataset writes it into the field's column: in the field's type, a
// decimal of a declared scale rounded to it ("12.50"). ToDbValue of it is what is bound.
QVariant ColumnValue(const TField &field, const QVariant &value);

// A dataset over an SQL statement on a named QtSql connection: Open runs the statement and
// fetches its rows; posted changes are written back by key into one table (UpdateTable, or
// the one table the fields come from) with bound values; ExecSQL runs a statement without
// rows. Statement failures throw EDatabaseError with the driver's message. Used by the thread
// that owns the connection.
class TSqlDataSet : public TDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSqlDataSet)

public:
    explicit TSqlDataSet(QObject *parent = nullptr);
    ~TSqlDataSet() override;

    const QString &ConnectionName() const { return m_connectionName; }
    void SetConnectionName(const QString &name) { m_connectionName = name; }
    QSqlDatabase Database() const;

    const QString &SQL() const { return m_sql; }
    // Closes the dataset when the text changes.
    void SetSQL(const QString &sql);
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    void SetParam(const QString &name, const QVariant &value) { m_params.Set(name, value); }

    // The table changes are written to; empty: the one table the fields were read from.
    const QString &UpdateTable() const { return m_updateTable; }
    void SetUpdateTable(const QString &table) { m_updateTable = table; }

    // Which columns an UPDATE compares: the key only, or also every column it changes (then a
    // row another session changed since it was read is refused instead of overwritten).
    enum class TUpdateCriteria { KeyOnly, KeyAndChanged };
    TUpdateCriteria UpdateCriteria = TUpdateCriteria::KeyOnly;

    // Keeps the statements prepared for a dataset that runs the same ones many times (a file's
    // load): the statement with parameters it opens or runs, run again with new values, and
    // while it is open those that write changed rows back. Off, each is prepared anew.
    void SetKeepStatements(bool keep);

    // Runs the text as a statement without rows; returns the number of rows it touched.
    int ExecSQL();
    // Closes and opens again, keeping the cursor on the same key when it can.
    void Requery();

    // A fetched text without its trailing blanks, as a dataset that trims texts stores it
    // (TrimsFetchedTexts); other values stay as they are.
    static void TrimFetchedText(QVariant &value);

    // Called before every statement runs, and with every failure before it is thrown.
    virtual void LogSQL() {}
    virtual void LogError(const Exception &) {}

protected:
    QList<TFieldDef> InternalOpen() override;
    void InternalClose() override;
    void WriteChange(TRowChange &change) override;
    // An insert is one statement of one row; an update or a delete also fails when it
    // changed other than one row, after it changed them.
    bool WritesInOneStatement(TUpdateStatus kind) const override
    {
        return kind == TUpdateStatus::Inserted;
    }
    // One transaction on the dataset's connection, or a savepoint in the one already open.
    std::unique_ptr<TWriteScope> StartWriteScope() override;
    // The statement that runs, text and parameters made together: subclasses rewrite it
    // (filters, a table's select); the base runs SQL() with Params() as they are.
    struct TStatement
    {
        QString Sql;
        TParams Params;
    };
    virtual TStatement EffectiveStatement() const { return {m_sql, m_params}; }
    QString EffectiveSQL() const { return EffectiveStatement().Sql; }
    TParams EffectiveParams() const { return EffectiveStatement().Params; }
    // Whether fetched texts are stored without their trailing blanks (CHAR columns come padded
    // with them): the value is the text alone.
    virtual bool TrimsFetchedTexts() const { return false; }

private:
    [[noreturn]] void fail(const QString &what, const QString &driverText,
                           bool connectionLost = false);
    QSqlDatabase openDatabase();
    // Runs the statement with its parameters; a failure is logged and thrown.
    void runStatement(QSqlQuery &query, const TStatement &statement);
    // Runs the statement already prepared on query with its parameters' values.
    void runPrepared(QSqlQuery &query, const TStatement &statement);
    // Runs the statement on the kept query (see SetKeepStatements) or on own, made and set up
    // here; the query it ran on.
    QSqlQuery &runQuery(const QSqlDatabase &db, const TStatement &statement,
                        std::optional<QSqlQuery> &own,
                        const std::function<void(QSqlQuery &)> &setUp);
    QList<TFieldDef> fieldDefsOf(const QSqlRecord &record, bool withCatalog) const;
    // Stores the rows of a file database's query that Qt's driver ran, read from its statement
    // (sql_dataset_sqlite.cpp); false when the query is not such a one standing on its first
    // row, and nothing was read.
    bool fetchSqliteRows(QSqlQuery &query, const QList<TFieldDef> &defs, bool &normalized);
    // Stores the rows of a file database's statement from the one it stands on (step: what its
    // last step answered) to the last; a failure is thrown.
    void fetchStatementRows(sqlite3_stmt *statement, int step, const QList<TFieldDef> &defs,
                            bool &normalized);
    // Opens a kept statement of the file database by running it straight on SQLite: its
    // parameters bound by number, its columns checked against those the kept definitions were
    // made for instead of Qt's driver making its result record anew for every run. The kept
    // definitions when it did; nullopt, nothing stored and the statement reset, when it cannot
    // (not yet run through Qt, other columns now, a failure: the caller's run through Qt then
    // reports it as always).
    std::optional<QList<TFieldDef>> openKeptSqlite(const TStatement &statement);
    struct TKeptRun;
    struct TKeptWrites;
    // Notes what openKeptSqlite needs of a kept statement Qt's driver has just run.
    static void rememberSqliteForm(TKeptRun &kept);
    TKeptWrites &keptWrites(bool whereChanged);
    std::vector<const TField *> fieldList() const;
    // Makes a row's values into their columns' form (ColumnValue); answers the fields whose
    // decimal the column's scale rounded to another value.
    std::vector<int> toColumnValues(QList<QVariant> &values) const;

    QString m_connectionName;
    QString m_sql;
    TParams m_params;
    QString m_updateTable;
    bool m_keepStatements = false;
    std::unique_ptr<TKeptRun> m_keptRun;
    std::unique_ptr<TKeptWrites> m_keptWrites;
};

} // namespace tarn
