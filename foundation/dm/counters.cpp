#include "counters.h"

#include <foundation/db/db_connection.h>

#include "connection_registry.h"
#include "data_module.h"
#include "sql_dialect.h"
#include "transaction.h"
#include "value_helpers.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/column_info.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The list's thread

// Runs jobs one at a time, in order of arrival, on a thread of its own; the caller of Call
// waits for its job. A QtSql connection may be used only by the thread that opened it, and the
// list is called from the GUI and from background threads alike: so the list's connection
// lives here, and the queue is what makes every draw atomic inside the program.
//
// The GUI thread waits for this thread's jobs: the thread's waits for the server are bound as
// the GUI thread's own are (TServerWaitBound), rows another workstation holds are waited for
// within the bound on row waits, and a caller with patience gives its job up when it has not
// ended in time (the job is then skipped if it has not begun, and its result dropped if it has).
class TCounterThread final
{
public:
    TCounterThread()
        : m_thread([this] { run(); })
    {}
    // Finishes the jobs already queued, then stops.
    ~TCounterThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(TCounterThread)

    // Runs job on the thread and gives its result; rethrows what it threw. Never from a job.
    // With patience, a job not ended within it is given up and the lost words thrown: a job
    // that may outlive its caller so holds nothing of the caller's by reference.
    template <class F>
    auto Call(F job, std::optional<std::chrono::milliseconds> patience = {}) -> decltype(job())
    {
        Q_ASSERT(std::this_thread::get_id() != m_thread.get_id());
        using R = decltype(job());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        auto givenUp = std::make_shared<std::atomic<bool>>(false);
        std::future<R> result = task->get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.emplace_back([task, givenUp] {
                if (!givenUp->load())
                    (*task)();
            });
        }
        m_wake.notify_one();
        if (patience && result.wait_for(*patience) != std::future_status::ready) {
            givenUp->store(true);
            WriteLog(u"Счетчики не ответили за %1 мс: ожидание прервано"_s.arg(patience->count()));
            EDatabaseError error(
                ConnectionLostText(u"Действие не выполнено."_s, TServerWaitBound::CutText()));
            error.SetConnectionLost(true);
            error.SetDetail(u"Поток счетчиков не ответил за %1 мс"_s.arg(patience->count()));
            throw error;
        }
        return result.get();
    }

private:
    void run()
    {
        TServerWaitBound::BindThisThread();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job(); // a packaged task: what it throws goes to its caller
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the queue exists
};

// ---------------------------------------------------------------------------------------------
// Helpers

static constexpr int kCounterDrawAttempts = 6;
static constexpr qint32 kCounterIdBlockSize = 50;

// Id counters draw with the date zero of the old date arithmetic: no period start lies after
// it, so an id counter never starts again at 1.
static QDate counterDayZero()
{
    return QDate(1899, 12, 30);
}

// The start of the period date lies in: day ("0", empty, or another digit), month ("1"),
// quarter ("2"), year ("3"). Throws EConvertError for a period that is no number.
static QDate counterPeriodStart(const QString &period, const QDate &date)
{
    if (period.isEmpty())
        return date;
    bool ok = false;
    const int kind = period.toInt(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(period));
    switch (kind) {
    case 1:
        return FirstDayOfMonth(date);
    case 2:
        return FirstDayOfQuarter(date);
    case 3:
        return FirstDayOfYear(date);
    default:
        return date;
    }
}

// A drawn text as an id; a prefix or suffix makes it no number (EConvertError).
static qint32 counterIdOf(const QString &drawn)
{
    bool ok = false;
    const qint32 id = drawn.toInt(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(drawn));
    return id;
}

static QString counterQuoted(const QSqlDatabase &db, const QString &name,
                             QSqlDriver::IdentifierType type)
{
    return db.driver()->escapeIdentifier(name, type);
}

// ---------------------------------------------------------------------------------------------
// Creation and end

TCounterList::TCounterList(const QString &connectionName)
    : m_thread(std::make_unique<TCounterThread>())
    , m_today([] { return QDate::currentDate(); })
{
    for (const QString &name :
         {u"ol_register_id"_s, u"ol_shareholder_id"_s, u"ol_sec_balance_id"_s, u"ol_blocked_id"_s,
          u"ol_tax_exempt_id"_s, u"ol_order62_rest_id"_s, u"ol_codes_id"_s, u"bank_prop_id"_s,
          u"person_reg_doc_id"_s, u"phone_id"_s, u"owner_list_id"_s, u"owner_account_id"_s,
          u"tax_exemption_id"_s, u"bank_prop_acc_id"_s})
        m_cached.push_back(TCachedCounterInfo{name.toUpper(), 0, 0, kCounterIdBlockSize});
    m_source = connectionName;
    m_server = QSqlDatabase::database(connectionName, false).driverName() == u"QPSQL"_s;
    try {
        m_thread->Call([this] { open(); });
    } catch (...) {
        m_thread->Call([this] { close(); });
        throw;
    }
}

TCounterList::~TCounterList()
{
    m_thread->Call([this] { close(); });
}

void TCounterList::open()
{
    const QString name =
        m_source + u"-counters-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    try {
        // Handed back when the database is to be used exclusively (a compaction replaces the
        // file); the next operation opens it again on the new file.
        ConnectionRegistry().OpenClone(m_source, name, TConnectionPurpose::Counters,
                                       [this] { m_thread->Call([this] { close(); }); });
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(u"Не удается открыть соединение для счетчиков: "_s + e.Message());
    }
    m_connection = name;
    InitThreadDU(m_connection);
    // Repaired before the counters are read, so the first draw sees the repaired values.
    RepairCounter(u"ol_register_id"_s, u"ol_register_list"_s);
    RepairCounter(u"ol_shareholder_id"_s, u"ol_shareholders"_s);
    RepairCounter(u"ol_sec_balance_id"_s, u"ol_sec_balances"_s);
    RepairCounter(u"ol_blocked_id"_s, u"ol_blocked"_s);
    RepairCounter(u"ol_tax_exempt_id"_s, u"ol_tax_exempts"_s);
    RepairCounter(u"ol_order62_rest_id"_s, u"ol_order62_rest"_s);
    RepairCounter(u"ol_codes_id"_s, u"ol_codes"_s);
    // The owner directory's requisites draw from the same counter as the lists' ones.
    RepairCounter(u"bank_prop_id"_s, u"bank_props"_s);
    RepairCounter(u"bank_prop_id"_s, u"rd_bank_prop"_s);
    RepairCounter(u"phone_id"_s, u"phones"_s);
    RepairCounter(u"person_reg_doc_id"_s, u"person_reg_docs"_s);
    RepairCounter(u"owner_list_id"_s, u"rd_owner_list"_s);
    RepairCounter(u"owner_account_id"_s, u"rd_owner_account"_s);
    RepairCounter(u"tax_exemption_id"_s, u"rd_tax_exemption"_s);
    RepairCounter(u"bank_prop_acc_id"_s, u"rd_bank_prop_acc"_s);
    RepairCounter(u"transform_id"_s, u"transforms"_s);

    m_counters = std::make_unique<TQVTADOClientDataSet>();
    m_counters->setObjectName(u"cdsCounters"_s);
    // Another workstation's draw since the row was read makes the update touch no row.
    m_counters->UpdateCriteria = TSqlDataSet::TUpdateCriteria::KeyAndChanged;
    m_counters->OnReconcileError = [this](TDataSet &, const Exception &e, const TRowChange &) {
        m_lastApplyError = e.Message();
        return TReconcileAction::Abort;
    };
    m_counters->OpenSQL(u"select * from s_counters"_s, m_connection, {u"counter_id"_s});
}

void TCounterList::close() noexcept
{
    try {
        m_counters.reset();
        if (DU())
            FreeThreadDU();
        if (!m_connection.isEmpty())
            ConnectionRegistry().Remove(std::exchange(m_connection, QString()));
    } catch (const std::exception &e) {
        GetTarnLogFile().LogException(u"Закрытие списка счетчиков"_s, e);
    }
}

// A key counter that lags behind the highest id of its table (ids written past the counter, by
// an import for instance) would hand out ids that exist: it is raised past that id. A table
// that does not exist yet, or holds no row, has nothing to lag behind.
void TCounterList::RepairCounter(const QString &column, const QString &table)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (TableColumns(db, table).isEmpty())
        return;
    TQuerySlot highest;
    highest.Open(u"select max("_s + counterQuoted(db, column, QSqlDriver::FieldName) +
                 u") as max_id from "_s + counterQuoted(db, table, QSqlDriver::TableName));
    if (highest->FieldByName(u"max_id"_s).IsNull())
        return;
    const qint32 maxId = highest->FieldByName(u"max_id"_s).AsInteger();

    TQuerySlot counter;
    counter.Open(u"select counter_value from s_counters where upper(counter_id) = upper(:name)"_s,
                 {{u"name"_s, column}});
    if (IsEmptyDS(counter.Query()))
        return;
    const qint32 value = counter->GetInt(u"counter_value"_s);
    if (value >= maxId)
        return;
    // Only ever raised: a workstation that drew past the table meanwhile keeps its value.
    const int rows = ExecSQLFmt(
        u"update s_counters set counter_value = :value where upper(counter_id) = upper(:name)"
        " and coalesce(counter_value, 0) < :highest"_s,
        {{u"value"_s, maxId + 1}, {u"name"_s, column}, {u"highest"_s, maxId}});
    // The file database and the server have no one-row table for a marker statement in the
    // SQL trace: the correction goes to the program log itself, which the trace writes into.
    if (rows > 0)
        WriteLogFmt(u"Были поправлен счетчик :%1 %2 -> %3 "_s, column, value, maxId + 1);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TCounterList::ensureOpen()
{
    if (!m_connection.isEmpty())
        return;
    try {
        open();
    } catch (...) {
        close();
        throw;
    }
}

// On the server a draw is one statement: the update locks the counter's row, so a second
// workstation drawing the same counter waits for the first one's commit and then counts on from
// its value. Nothing is read before and nothing is retried. The new value follows the rules of
// takeValue: the row's period chooses one of the four period starts of date; a start after the
// stored date starts again at 1 and is stored, otherwise the step is added and the date stays.
// A period that is no number matches no row.
static std::optional<QString> counterUpdateOnServer(const QSqlDatabase &db, const QString &name,
                                                    int step, const QDate &date)
{
    const QString startOfPeriod = u"case trim(c.period) when '1' then p.month_start "
                                  "when '2' then p.quarter_start when '3' then p.year_start "
                                  "else p.day_start end"_s;
    const QString restarts = startOfPeriod + u" > cast(coalesce(c.counter_date, timestamp '"_s
        + counterDayZero().toString(Qt::ISODate) + u"') as date)"_s;
    QSqlQuery query(db);
    try {
        RunStatement(query,
                     u"update s_counters c set counter_value = case when "_s + restarts
                         + u" then 1 else coalesce(c.counter_value, 0) + :step end, "
                           "counter_date = case when "_s + restarts + u" then cast("_s
                         + startOfPeriod + u" as timestamp) else c.counter_date end "
                           "from (select cast(:day as date) as day_start, "
                           "cast(:month as date) as month_start, "
                           "cast(:quarter as date) as quarter_start, "
                           "cast(:year as date) as year_start) p "
                           "where upper(c.counter_id) = :name "
                           "and coalesce(trim(c.period), '') ~ '^[0-9]?$' "
                           "returning c.counter_value, c.prefix, c.suffix"_s,
                     {{u"step"_s, step},
                      {u"day"_s, date},
                      {u"month"_s, FirstDayOfMonth(date)},
                      {u"quarter"_s, FirstDayOfQuarter(date)},
                      {u"year"_s, FirstDayOfYear(date)},
                      {u"name"_s, name.toUpper()}});
    } catch (const EDatabaseError &e) {
        if (!e.Message().contains(WriteNotKnownText()))
            throw;
        // A draw whose answer was lost may have used its number: a gap in the numbers, never
        // a number given twice. The work that wanted the number was not done.
        EDatabaseError notDone(
            ConnectionLostText(u"Действие не выполнено."_s, ConnectionLossCause(e.Message())));
        notDone.SetConnectionLost(true);
        notDone.SetDetail(e.Detail());
        throw notDone;
    }
    if (!query.next())
        return std::nullopt;
    return query.value(1).toString() + QString::number(query.value(0).toInt())
        + query.value(2).toString();
}

static QString counterDrawOnServer(const QSqlDatabase &db, const QString &name, int step,
                                   const QDate &date, const QDate &today)
{
    if (std::optional<QString> drawn = counterUpdateOnServer(db, name, step, date))
        return *drawn;
    // No row touched: an unknown name, a period that is no number, or a trigger refused it.
    QVariantMap key{{u"name"_s, name.toUpper()}};
    QSqlQuery row(db);
    RunStatement(row, u"select period from s_counters where upper(counter_id) = :name"_s, key);
    if (row.next()) {
        // The statement's period rules, to throw for a period as the file database does.
        counterPeriodStart(row.value(0).toString().trimmed(), date);
    } else {
        // Another workstation may make the same row meanwhile: either insert does, the other
        // does nothing, and both draw from it.
        QSqlQuery insert(db);
        key.insert(u"id"_s, name);
        key.insert(u"date"_s, QDateTime(today, QTime(0, 0)));
        RunStatement(insert,
                     u"insert into s_counters (counter_id, system, period, counter_value, "
                     "counter_date) select :id, 'Y', '0', 0, :date where not exists (select 1 "
                     "from s_counters where upper(counter_id) = :name) on conflict do nothing"_s,
                     key);
        if (std::optional<QString> drawn = counterUpdateOnServer(db, name, step, date))
            return *drawn;
    }
    const QString message = u"Счетчик %1 не изменен"_s.arg(name);
    WriteLog(message);
    throw EDatabaseError(message);
}

// Gives the number back in one guarded update: only while the text handed out is still the
// counter's last value.
static void counterGiveBackOnServer(const QSqlDatabase &db, const QString &name, int step,
                                    const QString &returned)
{
    QSqlQuery query(db);
    RunStatement(query,
                 u"update s_counters set counter_value = counter_value - :step "
                 "where upper(counter_id) = :name and coalesce(prefix, '') "
                 "|| cast(counter_value as varchar(12)) || coalesce(suffix, '') = :returned"_s,
                 {{u"step"_s, step}, {u"name"_s, name.toUpper()}, {u"returned"_s, returned}});
}

QString TCounterList::Draw(const QString &name, int step, const QString &returned, bool take,
                           const QDate &date, bool mayPause)
{
    // The list's own connection, dropped by the server (or idle and not answering), is opened
    // again before the draw.
    DU()->Db().BeforeWork();
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.driverName() == u"QPSQL"_s) {
        try {
            if (!take) {
                counterGiveBackOnServer(db, name, step, returned);
                return u"-1"_s;
            }
            return counterDrawOnServer(db, name, step, date, m_today());
        } catch (const EDatabaseError &e) {
            if (!IsRowWaitEnded(e))
                throw;
            // Another workstation's session holds the counter's row (its draw is one statement,
            // so it hangs or works in a transaction of its own): said as what it is.
            WriteLog(u"Счетчик %1 занят другим сеансом: %2"_s.arg(name, e.Detail()));
            EDatabaseError busy(u"Номер документа сейчас выдает другое рабочее место: оно не "
                                "закончило за %1 с. Действие не выполнено, повторите его "
                                "позже."_s.arg(TServerWaitBound::RowWaitSeconds()));
            busy.SetNativeCode(e.NativeCode());
            busy.SetDetail(e.Detail());
            throw busy;
        }
    }
    for (int attempt = 1; attempt <= kCounterDrawAttempts; ++attempt) {
        std::optional<QString> result;
        try {
            result = TryDraw(name, step, returned, take, date);
        } catch (...) {
            // Not a refused update (a lost connection, a period that is no number): nothing of
            // this attempt may stay pending for the next draw to write.
            if (m_counters->Active())
                m_counters->CancelUpdates();
            throw;
        }
        if (result)
            return *result;
        // The pause spreads contending workstations apart; a caller on the GUI thread must not
        // be kept waiting, so its draw tries again at once after the reload.
        if (mayPause && attempt < kCounterDrawAttempts) {
            const int pause = QRandomGenerator::global()->bounded(int(m_maxRetryPause.count()) + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
        m_counters->Reload();
    }
    WriteLogFmt(u"Счетчик %1: изменение не записано за %2 попыток: %3"_s, name,
                kCounterDrawAttempts, m_lastApplyError);
    throw Exception(u"Заблокирована база данных. Попробуйте еще раз."_s);
}

std::optional<QString> TCounterList::TryDraw(const QString &name, int step, const QString &returned,
                                             bool take, const QDate &date)
{
    // A reload that failed earlier (a lost connection) left the counters closed.
    if (!m_counters->Active())
        m_counters->OpenData();
    else if (!take)
        m_counters->Reload();
    locateOrAppend(name);
    QString result = u"-1"_s;
    if (take)
        result = takeValue(step, date);
    else
        giveBack(step, returned);
    if (m_counters->ApplyUpdates(0) != 0)
        return std::nullopt;
    return result;
}

void TCounterList::locateOrAppend(const QString &name)
{
    TQVTADOClientDataSet &counters = *m_counters;
    if (counters.Locate(u"counter_id"_s, name, TLocateOptions{.CaseInsensitive = true}))
        return;
    counters.Append();
    counters.FieldByName(u"counter_id"_s).SetValue(name);
    counters.FieldByName(u"system"_s).SetValue(u"Y"_s);
    counters.FieldByName(u"period"_s).SetValue(u"0"_s);
    counters.FieldByName(u"counter_value"_s).SetValue(0);
    counters.FieldByName(u"counter_date"_s).SetValue(QDateTime(m_today(), QTime(0, 0)));
    counters.Post();
}

QString TCounterList::takeValue(int step, const QDate &date)
{
    TQVTADOClientDataSet &counters = *m_counters;
    const QDate start = counterPeriodStart(GetFieldStr(counters, u"period"_s), date);
    TField &lastDate = counters.FieldByName(u"counter_date"_s);
    const QDate last = lastDate.IsNull() ? counterDayZero() : lastDate.AsDateTime().date();
    counters.Edit();
    qint32 number = 0;
    if (start > last) {
        number = 1;
        lastDate.SetValue(QDateTime(start, QTime(0, 0)));
    } else {
        // A period start before the stored one comes from a workstation whose clock is behind.
        // Moving the stored date back to it would let the next draw of a workstation with the
        // right date see a new period and hand out 1, 2, ... a second time: the date stays, and
        // the count goes on.
        number = GetFieldInt(counters, u"counter_value"_s) + step;
    }
    counters.FieldByName(u"counter_value"_s).SetValue(number);
    counters.Post();
    return GetFieldStr(counters, u"prefix"_s) + QString::number(number) +
           GetFieldStr(counters, u"suffix"_s);
}

void TCounterList::giveBack(int step, const QString &returned)
{
    TQVTADOClientDataSet &counters = *m_counters;
    QString rest = returned;
    for (const QString &affix :
         {GetFieldStr(counters, u"prefix"_s), GetFieldStr(counters, u"suffix"_s)}) {
        if (!affix.isEmpty())
            rest.remove(affix);
    }
    const qint32 value = GetFieldInt(counters, u"counter_value"_s);
    if (rest != QString::number(value))
        return;
    counters.Edit();
    counters.FieldByName(u"counter_value"_s).SetValue(value - step);
    counters.Post();
}

qint32 TCounterList::nextCachedId(TCachedCounterInfo &counter, const QString &name, bool mayPause)
{
    if (counter.LastId < counter.BlockEnd)
        return ++counter.LastId;
    const qint32 end =
        counterIdOf(Draw(name, counter.BlockSize, {}, true, counterDayZero(), mayPause));
    counter.BlockEnd = end;
    counter.LastId = end - counter.BlockSize + 1;
    return counter.LastId;
}

// ---------------------------------------------------------------------------------------------
// Operations

// The file database lets one connection write at a time: inside a transaction of the caller's
// connection (the receive run imports in one, the loader and the archive importer draw keys in
// theirs) the list's own connection would wait for that transaction to end, which waits for
// the draw. There the number is drawn on the caller's connection, inside its transaction,
// which already excludes every other writer; a rollback gives the number back. The list's rows
// are stale then: its next draw is refused and reloads. byPeriod: a number that starts again
// in a later period; an id (false) only ever goes on, and its date stays as stored.
static bool counterDrawsInCallerTransaction()
{
    return CurrentDBKind() == TDBKind::SQLite && GetTarnTransaction().Depth() > 0;
}

// step: the count drawn at once (an id block's size); the drawn text carries the last of them.
static QString counterDrawInCallerTransaction(const QString &name, const QDate &today,
                                              bool byPeriod, int step = 1)
{
    const QVariantMap key{{u"name"_s, name.toUpper()}};
    const QString select = u"select counter_id, counter_date, counter_value, prefix, suffix, "
                           "period from s_counters where upper(counter_id) = :name"_s;
    TQuerySlot slot;
    TQVTQuery *row = &slot.Open(select, key);
    if (row->IsEmpty()) {
        ExecSQLFmt(u"insert into s_counters (counter_id, system, period, counter_value, "
                   "counter_date) values (:id, 'Y', '0', 0, :date)"_s,
                   {{u"id"_s, name}, {u"date"_s, today.toString(u"yyyy-MM-dd 00:00:00"_s)}});
        row = &slot.Open(select, key);
    }
    const QString lastText = row->GetValue(u"counter_date"_s).toString();
    const QDate last = lastText.isEmpty()
        ? counterDayZero()
        : QDate::fromString(lastText.left(10), u"yyyy-MM-dd"_s);
    const QDate start = byPeriod
        ? counterPeriodStart(row->GetValue(u"period"_s).toString().trimmed(), today)
        : counterDayZero();
    QVariant stored = lastText.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                         : QVariant(last.toString(u"yyyy-MM-dd 00:00:00"_s));
    qint32 number = 0;
    if (start > last) {
        number = 1;
        stored = start.toString(u"yyyy-MM-dd 00:00:00"_s);
    } else {
        number = row->GetValue(u"counter_value"_s).toInt() + step;
    }
    const QString id = row->GetValue(u"counter_id"_s).toString();
    const QString drawn = row->GetValue(u"prefix"_s).toString() + QString::number(number)
        + row->GetValue(u"suffix"_s).toString();
    row->Close();
    ExecSQLFmt(u"update s_counters set counter_value = :value, counter_date = :date "
               "where counter_id = :id"_s,
               {{u"value"_s, number}, {u"date"_s, stored}, {u"id"_s, id}});
    return drawn;
}

// The patience of a caller on the GUI thread with a server's counters: the bound on its own
// waits, and a little for the list's thread to hand the job over.
std::optional<std::chrono::milliseconds> TCounterList::patience() const
{
    if (!m_server || !IsGuiThread())
        return std::nullopt;
    return TServerWaitBound::Limit() + std::chrono::milliseconds(500);
}

QString TCounterList::NextValue(const QString &name)
{
    if (counterDrawsInCallerTransaction())
        return counterDrawInCallerTransaction(name, m_today(), true);
    const bool mayPause = !IsGuiThread();
    return m_thread->Call(
        [this, name, mayPause] {
            ensureOpen();
            return Draw(name, 1, {}, true, m_today(), mayPause);
        },
        patience());
}

void TCounterList::ReturnValue(const QString &name, const QString &value)
{
    const bool mayPause = !IsGuiThread();
    m_thread->Call(
        [this, name, value, mayPause] {
            ensureOpen();
            Draw(name, 1, value, false, m_today(), mayPause);
        },
        patience());
}

qint32 TCounterList::NextId(const QString &name)
{
    TIdBlockScope *scope = TIdBlockScope::Current();
    // One id, not a block: a block reserved inside the caller's transaction would be undone by
    // its rollback while the list kept handing out its ids. A block the list reserved before
    // stays its own; this id lies past it. A scope bound to the transaction forgets its blocks
    // at a rollback, so it may draw them there.
    if (counterDrawsInCallerTransaction()
        && (scope == nullptr || !TIdBlockScope::DrawsInCallerTransaction()))
        return counterIdOf(counterDrawInCallerTransaction(name, m_today(), false));
    if (scope)
        return nextIdOfBlock(*scope, name);
    const bool mayPause = !IsGuiThread();
    return m_thread->Call(
        [this, name, mayPause] {
            ensureOpen();
            const QString upper = name.toUpper();
            for (TCachedCounterInfo &counter : m_cached) {
                if (counter.Name == upper)
                    return nextCachedId(counter, name, mayPause);
            }
            return counterIdOf(Draw(name, 1, {}, true, counterDayZero(), mayPause));
        },
        patience());
}

qint32 TCounterList::nextIdOfBlock(TIdBlockScope &scope, const QString &name)
{
    constexpr int kFirstBlock = 16;
    constexpr int kLargestBlock = 1024;
    // Ids a block wastes when the work ends early stay bounded by this.
    constexpr qint64 kLargestExpectedBlock = 1 << 20;
    TIdBlockScope::TBlock &block = scope.m_blocks->ByCounter[{this, name}];
    if (block.Next == block.End) {
        int size = kFirstBlock;
        if (block.Size != 0 || scope.m_blocks->PerRow.contains(name, Qt::CaseInsensitive)) {
            const qint64 expectedRest =
                std::min(scope.m_blocks->Expected - block.Drawn, kLargestExpectedBlock);
            size = int(std::max<qint64>(
                {std::min(block.Size * 2, kLargestBlock), expectedRest, qint64(kFirstBlock)}));
        }
        const bool inTransaction = counterDrawsInCallerTransaction();
        qint32 last = 0;
        if (inTransaction) {
            last = counterIdOf(counterDrawInCallerTransaction(name, m_today(), false, size));
            scope.watchCallerTransaction();
        } else {
            const bool mayPause = !IsGuiThread();
            // Drawn straight from the row, past any block the list caches for itself.
            last = m_thread->Call(
                [this, name, size, mayPause] {
                    ensureOpen();
                    return counterIdOf(Draw(name, size, {}, true, counterDayZero(), mayPause));
                },
                patience());
        }
        block = {last - size + 1, last + 1, size, block.Drawn + size, inTransaction};
    }
    return block.Next++;
}

// ---------------------------------------------------------------------------------------------
// Id blocks

namespace {
thread_local TIdBlockScope *t_idBlockScope = nullptr;
thread_local int t_transactionBoundScopes = 0;
}

bool TIdBlockScope::TBlocks::TKeyLess::operator()(
    const std::pair<const TCounterList *, QString> &a,
    const std::pair<const TCounterList *, QString> &b) const
{
    if (a.first != b.first)
        return std::less<const TCounterList *>()(a.first, b.first);
    return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
}

TIdBlockScope::TIdBlockScope(TKind kind)
    : m_outermost(t_idBlockScope == nullptr)
    , m_kind(kind)
{
    if (m_outermost) {
        m_blocks = std::make_shared<TBlocks>();
        t_idBlockScope = this;
    }
    if (m_kind == TKind::InCallerTransaction)
        ++t_transactionBoundScopes;
}

TIdBlockScope::~TIdBlockScope()
{
    if (m_kind == TKind::InCallerTransaction)
        --t_transactionBoundScopes;
    if (m_outermost)
        t_idBlockScope = nullptr;
}

TIdBlockScope *TIdBlockScope::Current()
{
    return t_idBlockScope;
}

void TIdBlockScope::ExpectIds(qsizetype count, const QStringList &perRow)
{
    TIdBlockScope *outermost = Current(); // this scope or one it is nested in
    outermost->m_blocks->Expected = std::max<qint64>(outermost->m_blocks->Expected, count);
    outermost->m_blocks->PerRow << perRow;
}

bool TIdBlockScope::DrawsInCallerTransaction()
{
    return t_transactionBoundScopes > 0;
}

void TIdBlockScope::watchCallerTransaction()
{
    if (m_blocks->Watching)
        return;
    m_blocks->Watching = true;
    // The action may outlive the scope: it holds the blocks weakly.
    AfterTransactionEnds([weak = std::weak_ptr<TBlocks>(m_blocks)](bool committed) {
        const std::shared_ptr<TBlocks> blocks = weak.lock();
        if (!blocks)
            return;
        blocks->Watching = false;
        for (auto it = blocks->ByCounter.begin(); it != blocks->ByCounter.end();) {
            if (!it->second.InTransaction) {
                ++it;
            } else if (committed) {
                it->second.InTransaction = false;
                ++it;
            } else {
                it = blocks->ByCounter.erase(it); // its ids were given back
            }
        }
    });
}

void TCounterList::ResetCache()
{
    m_thread->Call(
        [this] {
            for (TCachedCounterInfo &counter : m_cached) {
                counter.LastId = 0;
                counter.BlockEnd = 0;
            }
        },
        patience());
}

void TCounterList::Reload()
{
    m_thread->Call(
        [this] {
            // A list whose connection was handed back, or whose rows are closed, reads them
            // anew on its next draw anyway.
            if (!m_connection.isEmpty() && m_counters && m_counters->Active())
                m_counters->Reload();
        },
        patience());
}

void TCounterList::SetClock(std::function<QDate()> today)
{
    m_thread->Call([this, today = std::move(today)]() mutable { m_today = std::move(today); });
}

void TCounterList::SetMaxRetryPause(std::chrono::milliseconds pause)
{
    m_thread->Call([this, pause] { m_maxRetryPause = pause; });
}

// ---------------------------------------------------------------------------------------------
// The program's list

static std::mutex &programCounterListMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed at exit: by then the database layer may be gone. The shell frees the list
// with FreeCounterList while it still stands.
static std::unique_ptr<TCounterList> &programCounterList()
{
    static auto *list = new std::unique_ptr<TCounterList>;
    return *list;
}

TCounterList &GetCounterList(const QString &connectionName)
{
    const std::lock_guard lock(programCounterListMutex());
    std::unique_ptr<TCounterList> &list = programCounterList();
    if (!list)
        list = std::make_unique<TCounterList>(connectionName);
    return *list;
}

void FreeCounterList()
{
    std::unique_ptr<TCounterList> list;
    {
        const std::lock_guard lock(programCounterListMutex());
        list = std::move(programCounterList());
    }
}

} // namespace tarn
