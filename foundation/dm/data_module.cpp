/*
 * Gives a thread its own TDU, which holds a connection name and numbered query and table
 * components, and runs SQL on it. InitThreadDU comes first: the helpers that run SQL throw when
 * the thread has no module. OpenSQLFmt works on a slot the caller names, while ExecSQLFmt and
 * GetSQLValueFmtEx go through oneShotQuery, which may take a prepared query from the innermost
 * TKeptStatementsScope. That scope also keeps plain statements by connection and text, with a
 * TRunDbValue converting the values of each placeholder. State is thread_local, except for the
 * value cache, which threads share under a mutex.
 */
#include "data_module.h"

#include <foundation/connection/sql_trace.h>
#include <foundation/data/db_kind.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/data/sql_resolver.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/services/message_service.h>

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "connection_registry.h"
#include "transaction.h"

#include <algorithm>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EMoreThanOneRecord::ClassName() const
{
    return u"EMoreThanOneRecord"_s;
}

// Slots below this number are made by Init and never handed out.
static constexpr int kFirstFreeSlot = 11;
// Slots 0 and 1 stay when released.
static constexpr int kPermanentSlots = 2;

TDU::TDU(QObject *parent)
    : QObject(parent)
{}

TDU::~TDU() = default;

// Dropping m_db makes the next Db() look up the new name. The control table stays on the old
// connection until RebindDatasets; the slots are left as they are, since openOnQuery sets the
// connection at every open.
void TDU::SetConnection(const QString &connectionName)
{
    m_connection = connectionName;
    m_db.reset();
}

TDbConnection *TDU::FindDb()
{
    // Asked for every id drawn: the object kept answers without looking the connection up.
    if (m_db && !m_db->Dropped() && m_db->Name() == m_connection)
        return m_db.get();
    // Checked before Db() is called, so a missing connection gives null here and is not looked up
    // in the registry.
    if (m_connection.isEmpty() || !QSqlDatabase::contains(m_connection))
        return nullptr;
    return &Db();
}

// m_db shares ownership of the object, and SetConnection drops that share, so do not hold the
// reference across a change of connection.
TDbConnection &TDU::Db()
{
    // A connection removed and made again under the same name is another object.
    if (!m_db || m_db->Dropped() || m_db->Name() != m_connection)
        m_db = ConnectionRegistry().Of(m_connection);
    return *m_db;
}

// The control table takes m_connection as it stands now, so SetConnection has to come first, as in
// InitThreadDU. A second call throws at slot 0, which is already taken.
void TDU::Init()
{
    m_controlTable = std::make_unique<TQVTTable>();
    m_controlTable->setObjectName(u"ControlTable"_s);
    m_controlTable->SetTableName(u"control"_s);
    m_controlTable->SetConnectionName(m_connection);
    for (int n = 0; n < kFirstFreeSlot; ++n) {
        CreateQuerySlot(n);
        CreateTableSlot(n);
    }
}

void TDU::RebindDatasets()
{
    // The table is null until Init has run. It is closed before it changes connection and is left
    // closed for the caller to open again.
    if (m_controlTable) {
        m_controlTable->Close();
        m_controlTable->SetConnectionName(m_connection);
    }
}

template <class T>
static T &createSlot(std::vector<std::unique_ptr<T>> &slots, int n, const QString &name)
{
    // Tested before the cast to size_t, which would turn -1 into a huge index.
    if (n < 0)
        throw Exception(u"Обращение к отрицательной TmpSQLs"_s);
    // Numbers skipped over stay null and count as empty: creating slot 15 when 11 slots exist
    // makes the size 16 and leaves 11 to 14 free. Growing moves the pointers and not the
    // components, so references to components already handed out stay good.
    if (size_t(n) >= slots.size())
        slots.resize(size_t(n) + 1);
    if (slots[size_t(n)])
        throw Exception(u"Попытка повторной инициализации запроса DU.SQLs"_s);
    slots[size_t(n)] = std::make_unique<T>();
    slots[size_t(n)]->setObjectName(name + QString::number(n));
    return *slots[size_t(n)];
}

TQVTQuery &TDU::CreateQuerySlot(int n)
{
    return createSlot(m_sqls, n, u"SQLs"_s);
}

TQVTTable &TDU::CreateTableSlot(int n)
{
    return createSlot(m_tbls, n, u"TBLs"_s);
}

template <class T> static int firstUnusedSlot(const std::vector<std::unique_ptr<T>> &slots)
{
    // Gaps are filled first: with 11 and 13 taken the answer is 12. With no gap, n ends up equal
    // to the size or at 11, and createSlot grows the vector.
    int n = kFirstFreeSlot;
    while (size_t(n) < slots.size() && slots[size_t(n)])
        ++n;
    return n;
}

int TDU::FirstUnusedQuery()
{
    const int n = firstUnusedSlot(m_sqls);
    // The component is made at once because a slot counts as taken only when it is not null;
    // without this the next call would return the same number.
    CreateQuerySlot(n);
    return n;
}

int TDU::FirstUnusedTbl()
{
    const int n = firstUnusedSlot(m_tbls);
    CreateTableSlot(n);
    return n;
}

TQVTQuery &TDU::GetSQLs(int n) const
{
    if (n < 0)
        throw Exception(u"Обращение к отрицательной TmpSQLs"_s);
    // A number past the end and a released slot are the same case to the caller: both throw
    // instead of creating a component.
    if (size_t(n) >= m_sqls.size() || !m_sqls[size_t(n)])
        throw Exception(u"Обращение к SQLs без предварительного FirstUnusedQuery"_s);
    return *m_sqls[size_t(n)];
}

TQVTTable &TDU::GetTBLs(int n) const
{
    if (n < 0)
        throw Exception(u"Обращение к отрицательной TmpTBLs"_s);
    if (size_t(n) >= m_tbls.size() || !m_tbls[size_t(n)])
        throw Exception(u"Обращение к TBLs без предварительного FirstUnusedTbl"_s);
    return *m_tbls[size_t(n)];
}

template <class T>
static void freeSlot(std::vector<std::unique_ptr<T>> &slots, const TDataSet *dataSet)
{
    if (!dataSet)
        return;
    // The search goes by address alone, so a dataset from outside the pool, or one in slot 0 or 1,
    // is passed over without an error. Slots 2 to 10 can be freed, but firstUnusedSlot starts at
    // 11 and will not hand them out again.
    for (size_t n = kPermanentSlots; n < slots.size(); ++n) {
        if (slots[n].get() == dataSet) {
            slots[n].reset();
            return;
        }
    }
}

void TDU::FreeQuery(const TDataSet *query)
{
    freeSlot(m_sqls, query);
}

void TDU::FreeTable(const TDataSet *table)
{
    freeSlot(m_tbls, table);
}

void TDU::ReleaseQuery(int n)
{
    // GetSQLs throws for an empty slot, so releasing twice by number is an error, while FreeQuery
    // with null just returns. For slots 0 and 1 nothing is freed.
    FreeQuery(&GetSQLs(n));
}

void TDU::ReleaseTable(int n)
{
    FreeTable(&GetTBLs(n));
}

void TDU::ReleaseQueries(std::initializer_list<int> slots)
{
    // If one slot is empty the loop stops with its exception: the slots before it are already
    // released, those after it are not.
    for (const int n : slots)
        ReleaseQuery(n);
}

// ---------------------------------------------------------------------------------------------
// The thread's data module and its helpers' state

namespace {
// Members are destroyed in reverse order, so at the thread's end the command query goes before the
// data module.
struct TThreadDataState
{
    std::unique_ptr<TDU> du;
    // A slot number in du, or -1 until valueQuery first takes one. It means nothing for another
    // TDU.
    int valueQuerySlot = -1;
    std::unique_ptr<TQVTQuery> commandQuery;
    // The head of a chain of scopes, linked through m_outer.
    TKeptStatementsScope *keptStatements = nullptr; // not owned
    bool scanStarted = false;
    const TDataSet *scanDataSet = nullptr; // not owned
};
} // namespace

static TThreadDataState &threadDataState()
{
    thread_local TThreadDataState state;
    return state;
}

TDU *DU()
{
    return threadDataState().du.get();
}

TDU &InitThreadDU(const QString &connectionName)
{
    TThreadDataState &state = threadDataState();
    if (state.du)
        throw Exception(u"Модуль данных этого потока уже создан"_s);
    state.du = std::make_unique<TDU>();
    // Set before Init, which copies the name into the control table.
    state.du->SetConnection(connectionName);
    state.du->Init();
    return *state.du;
}

// The command query lives outside the TDU's pool and is dropped separately. The slot number is
// reset because a later module has to take its own slot. keptStatements is left alone, as the
// scopes restore it themselves. Calling this without a module does no harm.
void FreeThreadDU()
{
    TThreadDataState &state = threadDataState();
    state.commandQuery.reset();
    state.valueQuerySlot = -1;
    state.scanDataSet = nullptr;
    state.scanStarted = false;
    state.du.reset();
}

static TDU &requireDU()
{
    TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    return *du;
}

static void setQueryArgs(TQVTADOQuery &query, const QVariantMap &args)
{
    // Cleared first so that a value from the previous statement does not remain when args lacks
    // its name.
    query.Params().Clear();
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        query.SetParam(it.key(), it.value());
}

// A slot is reused, so whatever filter its last user left is switched off before the new text is
// opened; otherwise rows could be missing from the result.
static void openOnQuery(TQVTADOQuery &query, const QString &sql, const QVariantMap &args)
{
    query.Close();
    query.SetFiltered(false);
    query.SQLFiltered = false;
    query.SetConnectionName(requireDU().Connection());
    query.SetSQL(sql);
    setQueryArgs(query, args);
    query.Open();
}

void OpenSQL(const QString &sql, const QString &connectionName, int slot)
{
    OpenSQLFmt(sql, {}, connectionName, slot);
}

void OpenSQLFmt(const QString &sql, const QVariantMap &args, const QString &, int slot)
{
    openOnQuery(requireDU().GetSQLs(slot), sql, args);
}

int ExecSQL(const QString &sql, const QString &connectionName)
{
    return ExecSQLFmt(sql, {}, connectionName);
}

QVariant TRunDbValue::operator()(const QSqlDatabase &db, const QVariant &value)
{
    // The kind is asked of the first db and kept, so one object must serve a single connection.
    if (m_fileDatabase < 0)
        m_fileDatabase = DbKindOf(db) == TDBKind::SQLite ? 1 : 0;
    const int type = value.metaType().id();
    if (type != QMetaType::QDateTime && type != QMetaType::QDate)
        return ToStoredValue(m_fileDatabase != 0, value);
    // The text is the date's, or the date-time's wall time in its own zone: its date and time
    // decide it.
    const QDateTime dateTime = type == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
    const QDate date = type == QMetaType::QDateTime ? dateTime.date() : value.toDate();
    // For a plain date dateTime is default-constructed and this time is invalid. Invalid times
    // compare equal, so the date alone decides whether the text is made again.
    const QTime time = dateTime.time();
    if (!m_text.isValid() || type != m_type || date != m_date || time != m_time) {
        m_text = ToStoredValue(m_fileDatabase != 0, value);
        m_type = type;
        m_date = date;
        m_time = time;
    }
    return m_text;
}

// One prepared text with its binding data. Index i means the same placeholder in Names,
// Placeholders, Converters and Values. For a text with :b before :a, Names is b, a and NameOrder
// is 1, 0.
struct TKeptStatementsScope::TPlainStatement
{
    QSqlDatabase Db;
    TKeptStatement Statement;
    QStringList Names;        // the placeholders of the text, without ":"
    QStringList Placeholders; // the same with ":"
    // The placeholders' indexes in the order of their names, the order a caller's map of
    // values is in.
    std::vector<qsizetype> NameOrder;
    // One for each placeholder, so two date parameters with different days do not push out each
    // other's kept text.
    std::vector<TRunDbValue> Converters;
    QVariantList Values;
};

struct TKeptStatementsScope::TPlainStatements
{
    TByStatementText<std::unique_ptr<TPlainStatement>> ByText;
};

// The name the scope's statements are logged under.
static const QString kKeptQueryName = u"KeptQuery"_s;

TKeptStatementsScope::TKeptStatementsScope()
    : m_outer(std::exchange(threadDataState().keptStatements, this))
{}

// Puts back the scope that was current before this one, so scopes must end in the reverse order of
// their creation and on the thread that made them.
TKeptStatementsScope::~TKeptStatementsScope()
{
    threadDataState().keptStatements = m_outer;
}

TKeptStatementsScope *TKeptStatementsScope::Current()
{
    return threadDataState().keptStatements;
}

// The text is the key and is set once; connection and parameters are renewed at each call. Asking
// for the same text again closes the same query, so read its result first. Queries stay in the map
// until the scope ends, one for each distinct text.
TQVTQuery &TKeptStatementsScope::Query(const QString &sql)
{
    std::unique_ptr<TQVTQuery> &query = m_queries[sql];
    if (!query) {
        query = std::make_unique<TQVTQuery>();
        query->setObjectName(kKeptQueryName);
        query->SetKeepStatements(true);
        query->SetSQL(sql);
    }
    query->Close();
    query->SetConnectionName(requireDU().Connection());
    query->Params().Clear();
    return *query;
}

auto TKeptStatementsScope::makePlain(const QString &sql) -> std::unique_ptr<TPlainStatement>
{
    // The false means the connection is not opened here if it is closed.
    const QSqlDatabase db = QSqlDatabase::database(requireDU().Connection(), false);
    // As the datasets read: the file database's rows streamed, the server's decimals exact.
    const bool fileDatabase = DbKindOf(db) == TDBKind::SQLite;
    QSqlQuery query(db);
    // Forward-only mode and the precision policy affect how the statement is prepared and read, so
    // both are set before the query is moved into the kept statement.
    query.setForwardOnly(fileDatabase);
    if (!fileDatabase)
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    auto made = std::make_unique<TPlainStatement>(TPlainStatement{
        db, TKeptStatement(std::move(query), sql), StatementPlaceholders(sql), {}, {}, {}, {}});
    for (qsizetype i = 0; i < made->Names.size(); ++i) {
        made->Placeholders.append(u':' + made->Names.at(i));
        made->NameOrder.push_back(i);
    }
    // Sorts indexes and not the names, because Values must stay in the order of the text for
    // binding.
    std::sort(made->NameOrder.begin(), made->NameOrder.end(), [&](qsizetype a, qsizetype b) {
        return made->Names.at(a) < made->Names.at(b);
    });
    made->Converters.resize(size_t(made->Names.size()));
    made->Values.resize(made->Names.size());
    return made;
}

auto TKeptStatementsScope::plain(const QString &sql) -> TPlainStatement &
{
    // Keyed by the connection current at the call, so the same text on two connections gets two
    // statements.
    std::unique_ptr<TPlainStatements> &statements = m_plain[requireDU().Connection()];
    if (!statements)
        statements = std::make_unique<TPlainStatements>();
    return *statements->ByText.Find(sql, [&] { return makePlain(sql); });
}

// Fills Values by walking two sorted sequences together. With names a, c, d and args a, b, d: a
// matches; for c the walk skips b and stops at d, so c gets an empty value; d then matches without
// a move. Args the text does not name are skipped.
auto TKeptStatementsScope::plain(const QString &sql, const QVariantMap &args) -> TPlainStatement &
{
    TPlainStatement &statement = plain(sql);
    // The map's keys and the names, both in order: a name is found by walking the keys once,
    // and mostly is the very next key.
    auto given = args.cbegin();
    const auto end = args.cend();
    for (const qsizetype i : statement.NameOrder) {
        const QString &name = statement.Names.at(i);
        if (given == end || given.key() != name) {
            while (given != end && given.key() < name)
                ++given;
        }
        const bool found = given != end && given.key() == name;
        statement.Values[i] =
            statement.Converters[size_t(i)](statement.Db, found ? given.value() : QVariant());
    }
    return statement;
}

auto TKeptStatementsScope::plain(const QString &sql, const QVariantList &values)
    -> TPlainStatement &
{
    TPlainStatement &statement = plain(sql);
    // Goes by the placeholders, not the values: a short list leaves the rest empty and surplus
    // values are ignored. A placeholder used twice in the text takes one value.
    for (qsizetype i = 0; i < statement.Names.size(); ++i) {
        statement.Values[i] = statement.Converters[size_t(i)](
            statement.Db, i < values.size() ? values.at(i) : QVariant());
    }
    return statement;
}

template <typename Values>
QSqlQuery &TKeptStatementsScope::run(const QString &sql, const Values &values)
{
    // The type of values picks the overload of plain: a map is matched by name, a list by
    // position. Running the same text again uses the same statement, so read the result before
    // that.
    TPlainStatement &statement = plain(sql, values);
    TBindList bound(statement.Values);
    return statement.Statement.Run(sql, statement.Placeholders, bound);
}

template <typename Values>
QVariantList TKeptStatementsScope::column(const QString &sql, const Values &values)
{
    TPlainStatement &statement = plain(sql, values);
    TBindList bound(statement.Values);
    return statement.Statement.Column(sql, statement.Placeholders, bound);
}

QSqlQuery &TKeptStatementsScope::Run(const QString &sql, const QVariantMap &args)
{
    return run(sql, args);
}

QSqlQuery &TKeptStatementsScope::RunInOrder(const QString &sql, const QVariantList &values)
{
    return run(sql, values);
}

QVariantList TKeptStatementsScope::Column(const QString &sql, const QVariantMap &args)
{
    return column(sql, args);
}

QVariantList TKeptStatementsScope::ColumnInOrder(const QString &sql, const QVariantList &values)
{
    return column(sql, values);
}

template <typename Values>
void TKeptStatementsScope::exec(const QString &sql, const Values &values)
{
    // Without values this goes to the thread's command query, because oneShotQuery does not turn
    // to the scope when args is empty.
    if (values.isEmpty()) {
        ExecSQLFmt(sql, {});
        return;
    }
    const QString connection = requireDU().Connection();
    LogQueryStart(kKeptQueryName, sql);
    try {
        // Finished at once, so the statement does not hold up a commit. On an Exception the error
        // is logged and passed on, and the closing trace is not written.
        run(sql, values).finish();
    } catch (const Exception &error) {
        LogQueryError(kKeptQueryName, connection, sql, error);
        throw;
    }
    TraceSqlDone(connection, sql, {}, nullptr);
}

void TKeptStatementsScope::Exec(const QString &sql, const QVariantMap &args)
{
    exec(sql, args);
}

void TKeptStatementsScope::ExecInOrder(const QString &sql, const QVariantList &values)
{
    exec(sql, values);
}

// The query a one-shot helper runs sql on, set up with the text and values: one kept by the
// thread's scope for a statement with parameters (when mayKeep), else fallback.
static TQVTQuery &oneShotQuery(TQVTQuery &fallback, const QString &sql, const QVariantMap &args,
                               bool mayKeep = true)
{
    // Statements without args stay on the fallback, since the scope would otherwise keep one more
    // query for every distinct text until it ends.
    TKeptStatementsScope *kept =
        mayKeep && !args.isEmpty() ? TKeptStatementsScope::Current() : nullptr;
    TQVTQuery &query = kept ? kept->Query(sql) : fallback;
    // A kept query comes from Query already closed, with its connection and text set; only the
    // fallback needs that here.
    if (!kept) {
        query.Close();
        query.SetConnectionName(requireDU().Connection());
        query.SetSQL(sql);
    }
    setQueryArgs(query, args);
    return query;
}

int ExecSQLFmt(const QString &sql, const QVariantMap &args, const QString &)
{
    TThreadDataState &state = threadDataState();
    // Made on first use and kept outside the slots, so running a command does not close a result
    // the caller has open in a slot.
    if (!state.commandQuery) {
        state.commandQuery = std::make_unique<TQVTQuery>();
        state.commandQuery->setObjectName(u"CommandQuery"_s);
    }
    return ExecQuery(oneShotQuery(*state.commandQuery, sql, args));
}

static TQVTQuery &valueQuery()
{
    TThreadDataState &state = threadDataState();
    // The slot is taken at the first value query and held until FreeThreadDU, so a caller's own
    // first slot may be 12 and not 11.
    if (state.valueQuerySlot < 0)
        state.valueQuerySlot = requireDU().FirstUnusedQuery();
    return requireDU().GetSQLs(state.valueQuerySlot);
}

QVariant GetSQLValue(const QString &sql, const QString &connectionName, bool closeAfter,
                     bool raiseIfMany)
{
    return GetSQLValueFmtEx(sql, {}, connectionName, closeAfter, raiseIfMany);
}

QVariant GetSQLValueFmt(const QString &sql, const QVariantMap &args, const QString &connectionName)
{
    return GetSQLValueFmtEx(sql, args, connectionName, true, false);
}

QVariant GetSQLValueFmtEx(const QString &sql, const QVariantMap &args, const QString &,
                          bool closeAfter, bool raiseIfMany)
{
    // A value left open for the caller stays on the thread's value query.
    TQVTQuery &query = oneShotQuery(valueQuery(), sql, args, closeAfter);
    query.Open();
    // The answer for no row, and for several when raiseIfMany is off. A stored -1 looks the same
    // to the caller.
    QVariant value = -1;
    if (query.RecordCount() == 1) {
        const TField *id = query.FindField(u"id"_s);
        value = query.GetValue(id ? id->FieldName() : query.Field(0)->FieldName());
    } else if (raiseIfMany && query.RecordCount() > 1) {
        // Closed even when closeAfter is false, since the caller gets an exception and no value to
        // read on from.
        query.Close();
        throw EMoreThanOneRecord(u"Более одной записи в запросе "_s + sql);
    }
    if (closeAfter)
        query.Close();
    return value;
}

// Per connection, then per statement and values; shared by the threads.
namespace {
struct TCachedValues
{
    QMutex mutex;
    QHash<QString, QHash<QString, QString>> values;
};
} // namespace

static TCachedValues &cachedValues()
{
    static TCachedValues cache;
    return cache;
}

QString GetCachedSQLValue(const QString &sql, const QVariantMap &args,
                          const QString &connectionName)
{
    TCachedValues &cache = cachedValues();
    const QString connection = requireDU().Connection();
    // The key is the text followed by each name and value, such as the statement, a separator and
    // id=5. A QVariantMap iterates in key order, so the order in which the caller filled args does
    // not matter.
    QString key = sql;
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        key += u'\x1f' + it.key() + u'=' + it.value().toString();
    {
        // Held for the lookup alone. The statement runs unlocked, so a slow query does not block
        // other threads; two threads may both run the same one, and the later insert replaces the
        // earlier.
        const QMutexLocker lock(&cache.mutex);
        const auto found = cache.values.constFind(connection);
        if (found != cache.values.cend()) {
            if (const auto it = found->constFind(key); it != found->cend())
                return *it;
        }
    }
    // An exception leaves here before the insert, so a failed statement is not cached and runs
    // again next time.
    const QString value = GetSQLValueFmt(sql, args, connectionName).toString();
    const QMutexLocker lock(&cache.mutex);
    cache.values[connection].insert(key, value);
    return value;
}

// Unlike the helpers that run SQL, this one uses the name it is given, which must be the real
// connection name the values were stored under.
void ForgetCachedSQLValues(const QString &connectionName)
{
    TCachedValues &cache = cachedValues();
    const QMutexLocker lock(&cache.mutex);
    cache.values.remove(connectionName);
}

void PreScan(TDataSet *dataSet)
{
    TThreadDataState &state = threadDataState();
    // Makes the next Scan stay on the first row. A null dataset leaves scanDataSet null, which
    // turns off the check in Scan.
    state.scanStarted = false;
    if (dataSet)
        dataSet->First();
    state.scanDataSet = dataSet;
}

bool Scan(TDataSet &dataSet)
{
    TThreadDataState &state = threadDataState();
    // With three rows, the first call stays on row 1, the next two move to rows 2 and 3, and the
    // fourth moves past the end and gives false. The flag is one for the whole thread: a nested
    // loop leaves it true after its own first Scan, so the outer loop carries on with Next.
    if (state.scanStarted) {
        dataSet.Next();
    } else {
        state.scanStarted = true;
        if (state.scanDataSet && state.scanDataSet != &dataSet)
            AbortWithMessage(u"PreScan и Scan вызваны с разными DS!"_s);
    }
    return !dataSet.Eof();
}

bool IsEmptyDS(const TDataSet &dataSet)
{
    return dataSet.Bof() && dataSet.Eof();
}

// m_slot is declared before m_query and so is set first, which the lookup by number relies on.
TQuerySlot::TQuerySlot()
    : m_slot(requireDU().FirstUnusedQuery())
    , m_query(&requireDU().GetSQLs(m_slot))
{}

TQuerySlot::~TQuerySlot()
{
    // The module may have been freed earlier, and the query with it; then there is nothing to give
    // back.
    if (TDU *du = DU())
        du->FreeQuery(m_query);
}

TQVTQuery &TQuerySlot::Open(const QString &sql, const QVariantMap &args)
{
    // Opening again on the same object closes its previous result, so nested loops need a
    // TQuerySlot each.
    OpenSQLFmt(sql, args, {}, m_slot);
    return Query();
}

} // namespace tarn
