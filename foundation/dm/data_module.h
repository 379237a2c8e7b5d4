#pragma once

#include <foundation/data/qvt_query.h>
#include <foundation/data/qvt_table.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantMap>

class QSqlDatabase;
class QSqlQuery;

#include <map>
#include <memory>
#include <vector>

namespace tarn {

class TDbConnection;

// Several rows where one was expected.
class EMoreThanOneRecord : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// The data module of one thread: the thread's database connection (a QtSql connection name)
// and its pool of reusable query and table components ("slots"). Slots 0 to 10 exist after
// Init; slot 0 is the thread's scratch query; slots handed out by FirstUnusedQuery and
// FirstUnusedTbl are numbered from 11 up and come back empty when released. Owns its
// components. Used only by the thread it belongs to (see DU()).
class TDU final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDU)

public:
    explicit TDU(QObject *parent = nullptr);
    ~TDU() override;

    // Creates the control table and slots 0 to 10 (closed). Once, right after creation.
    void Init();

    // The thread's connection; empty until the connection is made.
    const QString &Connection() const { return m_connection; }
    void SetConnection(const QString &connectionName);
    // The object of the thread's connection (its life and transaction), found once and kept;
    // throws EDatabaseError when the connection does not exist.
    TDbConnection &Db();
    // The same, or null when the thread has no connection (yet); never throws.
    TDbConnection *FindDb();
    // Points the module's own datasets (the control table) at the current connection.
    void RebindDatasets();

    TQVTTable &ControlTable() { return *m_controlTable; }

    // Creates the component of slot n; a taken slot throws "Попытка повторной инициализации
    // запроса DU.SQLs".
    TQVTQuery &CreateQuerySlot(int n);
    TQVTTable &CreateTableSlot(int n);
    // The first free slot from 11 up, with a new component in it.
    int FirstUnusedQuery();
    int FirstUnusedTbl();
    // The component of slot n; a negative or empty slot throws with the texts callers know.
    TQVTQuery &GetSQLs(int n) const;
    TQVTTable &GetTBLs(int n) const;
    TQVTQuery &GetSQL() const { return GetSQLs(0); }
    // Frees the component and empties its slot, except slots 0 and 1 and foreign datasets.
    void FreeQuery(const TDataSet *query);
    void FreeTable(const TDataSet *table);
    // FreeQuery(GetSQLs(n)): releasing an empty slot throws.
    void ReleaseQuery(int n);
    void ReleaseTable(int n);
    void ReleaseQueries(std::initializer_list<int> slots);

private:
    QString m_connection;
    std::shared_ptr<TDbConnection> m_db;
    std::unique_ptr<TQVTTable> m_controlTable;
    std::vector<std::unique_ptr<TQVTQuery>> m_sqls;
    std::vector<std::unique_ptr<TQVTTable>> m_tbls;
};

// The calling thread's data module, or null before InitThreadDU.
TDU *DU();
// Creates the calling thread's data module (Init called) on the given connection; the thread
// owns it until FreeThreadDU or the thread's end. Throws when the thread has one already.
TDU &InitThreadDU(const QString &connectionName = {});
void FreeThreadDU();

// The standard SQL helpers, all on the calling thread's data module and its connection.
// Statements take their values as bound parameters: ":name" in the text, "name" in args.
// The connection name (callers pass "Prior") is accepted and ignored.

// Closes slot n, clears its filters, sets connection, text and parameters, and opens it.
void OpenSQL(const QString &sql, const QString &connectionName, int slot);
void OpenSQLFmt(const QString &sql, const QVariantMap &args, const QString &connectionName,
                int slot);
// Runs a statement without rows on the thread's command query; returns the rows it touched.
int ExecSQL(const QString &sql, const QString &connectionName = {});
int ExecSQLFmt(const QString &sql, const QVariantMap &args, const QString &connectionName = {});
// The one value of a one-row result: field "id" when there is one, else the first field (read
// as TQVTADOQuery::GetValue reads it). Zero or several rows give -1, or with raiseIfMany
// several rows throw EMoreThanOneRecord "Более одной записи в запросе <sql>".
QVariant GetSQLValue(const QString &sql, const QString &connectionName = {}, bool closeAfter = true,
                     bool raiseIfMany = false);
QVariant GetSQLValueFmt(const QString &sql, const QVariantMap &args,
                        const QString &connectionName = {});
QVariant GetSQLValueFmtEx(const QString &sql, const QVariantMap &args,
                          const QString &connectionName, bool closeAfter, bool raiseIfMany);
// The value of a statement, as text, run once per connection: later calls on the thread's
// connection with the same statement and values answer from a cache ("-1" for no or several
// rows is cached too) until the connection closes (ForgetCachedSQLValues).
QString GetCachedSQLValue(const QString &sql, const QVariantMap &args,
                          const QString &connectionName = {});
void ForgetCachedSQLValues(const QString &connectionName);

// The standard scan loop: PreScan(ds); while (Scan(ds)) { ... }.
void PreScan(TDataSet *dataSet);
// Moves on (not before the first row); true while the dataset is not at its end. A dataset
// other than PreScan's throws "PreScan и Scan вызваны с разными DS!" on the first call.
bool Scan(TDataSet &dataSet);
bool IsEmptyDS(const TDataSet &dataSet);

// While it lives, ExecSQLFmt and GetSQLValueFmt on this thread keep each statement with
// parameters prepared and run it again with new values, for a run that repeats a few statements
// thousands of times (a file's load). Scopes nest; the statements go with the scope that made
// them. Not for a run whose connection changes while it lasts.
class TKeptStatementsScope final
{
public:
    TKeptStatementsScope();
    ~TKeptStatementsScope();
    Q_DISABLE_COPY_MOVE(TKeptStatementsScope)

    // The innermost scope of the calling thread, or null.
    static TKeptStatementsScope *Current();
    // The query kept for sql on the thread's connection, closed, its parameters cleared.
    TQVTQuery &Query(const QString &sql);
    // sql run with args (":name" in the text, "name" in args; a missing one null) on a plain
    // statement kept prepared for the thread's connection (TKeptStatement), the values
    // converted as every statement's are (StatementBinds); errors as RunStatement's. For a
    // caller that reads the result itself, without a dataset: positioned before its first row.
    // A statement that returns rows is to be finished (QSqlQuery::finish) once read, else the
    // file database's commit waits for it; one that returns none may have run straight on
    // SQLite, the query then only standing for it (nothing to read, no count of rows).
    QSqlQuery &Run(const QString &sql, const QVariantMap &args);
    // sql run as Run runs it: the first column of every row it returns (TKeptStatement::Column),
    // the statement done with.
    QVariantList Column(const QString &sql, const QVariantMap &args);
    // sql without rows run as ExecSQLFmt runs it in the scope (traced and logged as the scope's
    // kept query), on the plain statement Run keeps; no count of the rows it touched.
    void Exec(const QString &sql, const QVariantMap &args);
    // The same three with the values of the text's placeholders in the order they first appear
    // in it (a missing one null), for a caller that runs one text thousands of times.
    QSqlQuery &RunInOrder(const QString &sql, const QVariantList &values);
    QVariantList ColumnInOrder(const QString &sql, const QVariantList &values);
    void ExecInOrder(const QString &sql, const QVariantList &values);

private:
    struct TPlainStatement;
    std::unique_ptr<TPlainStatement> makePlain(const QString &sql);
    TPlainStatement &plain(const QString &sql);
    TPlainStatement &plain(const QString &sql, const QVariantMap &args);
    TPlainStatement &plain(const QString &sql, const QVariantList &values);
    template <typename Values>
    QSqlQuery &run(const QString &sql, const Values &values);
    template <typename Values>
    QVariantList column(const QString &sql, const Values &values);
    template <typename Values>
    void exec(const QString &sql, const Values &values);

    struct TPlainStatements;

    TKeptStatementsScope *m_outer;
    std::map<QString, std::unique_ptr<TQVTQuery>> m_queries;
    // By connection.
    std::map<QString, std::unique_ptr<TPlainStatements>> m_plain;
};

// ToDbValue for one place (a column, a parameter) that binds thousands of values on one
// connection: a date's or date-time's text, most of the cost of binding it, is made again only
// when the day or wall time changes. A file's rows mostly repeat a few days.
class TRunDbValue final
{
public:
    QVariant operator()(const QSqlDatabase &db, const QVariant &value);

private:
    int m_fileDatabase = -1; // the connection's kind, asked once: 1 the file database, 0 not
    int m_type = 0;          // QDate or QDateTime, of the value m_text was made of
    QDate m_date;
    QTime m_time;
    QVariant m_text;
};

// Takes a query slot and gives it back when it goes out of scope: the standard loop's
// protected block.
class TQuerySlot final
{
public:
    TQuerySlot();
    ~TQuerySlot();
    Q_DISABLE_COPY_MOVE(TQuerySlot)

    int Number() const { return m_slot; }
    TQVTQuery &Query() const { return *m_query; }
    TQVTQuery *operator->() const { return m_query; }
    // OpenSQLFmt on this slot.
    TQVTQuery &Open(const QString &sql, const QVariantMap &args = {});

private:
    int m_slot;
    TQVTQuery *m_query; // owned by the thread's data module
};

} // namespace tarn
