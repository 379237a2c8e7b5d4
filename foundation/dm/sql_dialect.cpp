#include "sql_dialect.h"
#include "sqlite_handle.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>
#include <foundation/data/sqlite_library.h>
#include <foundation/text/bcd.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <atomic>
#include <utility>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::atomic<int> &currentDBKindStore()
{
    static std::atomic<int> kind{int(TDBKind::SQLite)};
    return kind;
}

TDBKind CurrentDBKind()
{
    return TDBKind(currentDBKindStore().load());
}

void SetCurrentDBKind(TDBKind kind)
{
    currentDBKindStore().store(int(kind));
}

std::optional<TDBKind> DBKindFromSetting(const QString &currentDB)
{
    if (currentDB == u"ACCESS")
        return TDBKind::SQLite;
    if (currentDB == u"SQLSERVER")
        return TDBKind::PostgreSQL;
    return std::nullopt;
}

// The current kind when a dialect has a form for it; the caller's name otherwise goes out as
// the message, which is all the log needs to find the statement that asked.
static TDBKind dialectKindFor(const char *function)
{
    const TDBKind kind = CurrentDBKind();
    if (kind != TDBKind::SQLite && kind != TDBKind::PostgreSQL)
        throw EDBSupportException(QString::fromLatin1(function));
    return kind;
}

QString GetCurrentDateForSQLStatement()
{
    // SQLite's 'now' holds for the whole statement, in whole seconds, as the stored text form.
    // On the server the statement's start is taken too (localtimestamp would be the start of
    // the transaction, the same for every row of a long import) in the session's local time
    // and cut, not rounded, to the second: rounding could move 23:59:59.6 into the next day.
    if (dialectKindFor("GetCurrentDateForSQLStatement") == TDBKind::SQLite)
        return u"datetime('now', 'localtime')"_s;
    return u"date_trunc('second', statement_timestamp()::timestamp)"_s;
}

QString GetSubstingFunctionForSQLStatement()
{
    dialectKindFor("GetSubstingFunctionForSQLStatement");
    return u"substr"_s;
}

QString GetDateToStrFunctionForSQLStatement(const QString &expression)
{
    if (dialectKindFor("GetDateToStrFunctionForSQLStatement") == TDBKind::SQLite)
        return u"strftime('%d.%m.%Y', "_s + expression + u')';
    return u"to_char("_s + expression + u", 'DD.MM.YYYY')"_s;
}

QString GetUpperFunctionForSQLStatement()
{
    dialectKindFor("GetUpperFunctionForSQLStatement");
    return u"upper"_s;
}

// The date-time a literal is written from; nothing for a null value. Qt's own "no date"
// (a null QDate or QDateTime, as null date columns arrive) counts as null.
static std::optional<QDateTime> dialectLiteralValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    QDateTime result;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        if (value.toDateTime().isNull())
            return std::nullopt;
        result = value.toDateTime();
        break;
    case QMetaType::QDate:
        if (value.toDate().isNull())
            return std::nullopt;
        result = QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QString:
        result = ProgramTextToDateTime(value.toString());
        break;
    default:
        break;
    }
    if (!result.isValid())
        throw EConvertError(u"Значение «%1» не является датой"_s.arg(value.toString()));
    return result;
}

// Both kinds compare a literal with their stored dates only in these forms: SQLite keeps dates
// as "yyyy-MM-dd HH:mm:ss" text and compares text; on the server a typed literal is a
// timestamp wherever it stands, not a text that only a column beside it would convert.
static QString dialectDateLiteral(TDBKind kind, const QString &isoText)
{
    if (kind == TDBKind::SQLite)
        return u'\'' + isoText + u'\'';
    return u"timestamp '"_s + isoText + u'\'';
}

QString DateToSQL(const QVariant &value)
{
    const TDBKind kind = dialectKindFor("DateToSQL");
    const std::optional<QDateTime> dateTime = dialectLiteralValue(value);
    if (!dateTime)
        return u"NULL"_s;
    return dialectDateLiteral(kind, dateTime->date().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
}

QString DateTimeToSQL(const QVariant &value)
{
    const TDBKind kind = dialectKindFor("DateTimeToSQL");
    const std::optional<QDateTime> dateTime = dialectLiteralValue(value);
    if (!dateTime)
        return u"NULL"_s;
    // The fields as given, like the dataset core when it binds a date-time; the format has no
    // milliseconds, so they are cut off.
    return dialectDateLiteral(kind, dateTime->toString(u"yyyy-MM-dd HH:mm:ss"_s));
}

// ---------------------------------------------------------------------------------------------
// Unicode-aware upper and lower for SQLite, whose own fold only ASCII letters.

static void sqliteFoldCase(sqlite3_context *context, sqlite3_value *argument, bool toUpper)
{
    if (sqlite3_value_type(argument) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // text16 first, then bytes16: the order SQLite documents for a converted value.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argument));
    const int bytes = sqlite3_value_bytes16(argument);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QString source = QString::fromUtf16(text, bytes / int(sizeof(char16_t)));
    const QString folded = toUpper ? source.toUpper() : source.toLower();
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * sizeof(char16_t)),
                          SQLITE_TRANSIENT);
}

static void sqliteUpperFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqliteFoldCase(context, arguments[0], true);
}

static void sqliteLowerFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqliteFoldCase(context, arguments[0], false);
}

// ---------------------------------------------------------------------------------------------
// Exact decimals on SQLite: columns declared decimal_text keep the decimal's text, compare
// through the "decimal" collation and are summed by decimal_sum, all through TBcd.

QString SqlDecimalSum(const QString &expression)
{
    if (dialectKindFor("SqlDecimalSum") == TDBKind::SQLite)
        return u"decimal_sum("_s + expression + u')';
    return u"sum("_s + expression + u')';
}

static std::optional<TBcd> sqliteDecimalOf(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int bytes = sqlite3_value_bytes(value);
    const QString string = QString::fromUtf8(text, bytes).trimmed();
    if (std::optional<TBcd> exact = TBcd::FromText(string))
        return exact;
    // A REAL written before the column kept texts reads as "1.5e+20".
    if (sqlite3_value_numeric_type(value) == SQLITE_FLOAT)
        return TBcd::FromDouble(sqlite3_value_double(value));
    return std::nullopt;
}

// The running sum of one group; SQLite hands out zeroed memory for it.
struct TSqliteDecimalSum
{
    TBcd *sum;
};

static void sqliteDecimalSumStep(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return;
    auto *state = static_cast<TSqliteDecimalSum *>(
        sqlite3_aggregate_context(context, sizeof(TSqliteDecimalSum)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const std::optional<TBcd> value = sqliteDecimalOf(arguments[0]);
    if (!value) {
        sqlite3_result_error(context, "decimal_sum: not a number", -1);
        return;
    }
    try {
        if (!state->sum)
            state->sum = new TBcd(*value);
        else
            *state->sum += *value;
    } catch (const Exception &) {
        sqlite3_result_error(context, "decimal_sum: too many digits", -1);
    }
}

static void sqliteDecimalSumFinal(sqlite3_context *context)
{
    auto *state = static_cast<TSqliteDecimalSum *>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->sum) {
        sqlite3_result_null(context); // no rows, or only nulls: as sum() answers
        return;
    }
    const QByteArray text = state->sum->ToText().toLatin1();
    delete std::exchange(state->sum, nullptr);
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Numbers in numeric order, before any text that is no number (those in byte order), so that
// the order stays total.
static int sqliteDecimalCollation(void *, int sizeA, const void *a, int sizeB, const void *b)
{
    const QString textA = QString::fromUtf8(static_cast<const char *>(a), sizeA);
    const QString textB = QString::fromUtf8(static_cast<const char *>(b), sizeB);
    const std::optional<TBcd> numberA = TBcd::FromText(textA);
    const std::optional<TBcd> numberB = TBcd::FromText(textB);
    if (numberA && numberB) {
        const std::weak_ordering order = *numberA <=> *numberB;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (numberA || numberB)
        return numberA ? -1 : 1;
    return textA.compare(textB) < 0 ? -1 : (textA == textB ? 0 : 1);
}

static void sqliteCheck(int rc, const char *name)
{
    if (rc != SQLITE_OK)
        throw EDatabaseError(u"Ошибка базы данных: функция %1 не зарегистрирована: %2"_s.arg(
            QString::fromLatin1(name), QString::fromUtf8(sqlite3_errstr(rc))));
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    // The handle is only usable with the C library the driver itself uses: the system SQLite,
    // which the Qt SQLite plugin of the distribution links and so do we.
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    sqlite3 *connection = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        throw EArgumentError(
            u"Соединение «%1» не является открытым соединением SQLite"_s.arg(db.connectionName()));
    return connection;
}

// The file is shared by the program's connections (the GUI thread's, the workers', the
// counters') and by other workstations. A write transaction lets readers in while it holds
// SQLite's reserved lock, but once its changed pages outgrow the page cache (2 MB) they spill
// into the file under the exclusive lock, kept until the commit. The receive run imports a
// whole run of packages in one transaction, so a package of some megabytes shut every other
// reader out for the rest of the run, and the GUI thread's reads of the settings failed with
// "database is locked". Changed pages stay in memory up to 256 MB (pages of SQLite's default
// 4 KB, which the schema keeps; no file access here, the file may be held by another); a
// larger transaction spills and its readers then wait as below. SQLite also reads the number
// as the pragma's on/off switch, by its lowest byte alone: a multiple of 256 (65536) turned
// spilling off, and a receive run kept every page of its packages in memory.
static constexpr int kSqliteSpillPages = 65535;
// What a reader still waits for is a commit writing such a transaction out (through the
// journal, on a shared folder perhaps) or a transaction past the spill size; a writer waits
// for another's transaction. Qt's default of 5 s gave up before either ended. A connection
// whose options name QSQLITE_BUSY_TIMEOUT keeps its own (the probes of exclusive use).
static constexpr int kSqliteBusyTimeoutMs = 120000;

static void sqliteShareFile(const QSqlDatabase &db, sqlite3 *connection)
{
    if (!db.connectOptions().contains(u"QSQLITE_BUSY_TIMEOUT"_s))
        sqliteCheck(sqlite3_busy_timeout(connection, kSqliteBusyTimeoutMs), "busy_timeout");
    const QByteArray spill = "pragma main.cache_spill = " + QByteArray::number(kSqliteSpillPages);
    sqliteCheck(sqlite3_exec(connection, spill.constData(), nullptr, nullptr, nullptr),
                "cache_spill");
}

void RegisterSqliteFunctions(const QSqlDatabase &db)
{
    sqlite3 *connection = SqliteHandle(db);
    sqliteShareFile(db, connection);
    // Decided here, on the first file database connection, rather than in a statement's run.
    SqliteStraightPathUsable(*db.driver());

    // Deterministic and innocuous like the built-ins they replace, so that indexes, views and
    // triggers may still use them.
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const struct
    {
        const char *name;
        void (*function)(sqlite3_context *, int, sqlite3_value **);
    } functions[] = {{"upper", sqliteUpperFunction}, {"lower", sqliteLowerFunction}};
    for (const auto &f : functions)
        sqliteCheck(sqlite3_create_function_v2(connection, f.name, 1, flags, nullptr, f.function,
                                               nullptr, nullptr, nullptr),
                    f.name);
    sqliteCheck(sqlite3_create_function_v2(connection, "decimal_sum", 1,
                                           SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                           nullptr, nullptr, sqliteDecimalSumStep,
                                           sqliteDecimalSumFinal, nullptr),
                "decimal_sum");
    sqliteCheck(sqlite3_create_collation_v2(connection, "decimal", SQLITE_UTF8, nullptr,
                                            sqliteDecimalCollation, nullptr),
                "decimal");
}

} // namespace tarn
