#include "sqlite_statement.h"

#include "sqlite_library.h"

#include <foundation/db/statement.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <bit>

#include <sqlite3.h>

namespace tarn {

sqlite3_stmt *SqliteStatement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    // A handle of another SQLite library than ours is not ours to step.
    const QSqlDriver *driver = query.driver();
    if (driver == nullptr || !SqliteStraightPathUsable(*driver))
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

template <typename T>
static const T &sqliteHeld(const QVariant &value)
{
    return *static_cast<const T *>(value.constData());
}

bool DriverBindsNull(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return sqliteHeld<QString>(value).isNull();
    case QMetaType::QByteArray:
        return sqliteHeld<QByteArray>(value).isNull();
    case QMetaType::QDateTime:
        return !sqliteHeld<QDateTime>(value).isValid();
    case QMetaType::QDate:
        return sqliteHeld<QDate>(value).isNull();
    case QMetaType::QTime:
        return !sqliteHeld<QTime>(value).isValid();
    default:
        return false;
    }
}

// The UTF-8 bytes of text into bytes, in the room bytes already has when it is big enough: a
// row binds a text per column, and a new array for each is most of the cost of a short one.
// The room only grows (a text is bound with its length). Characters of one and two bytes
// (Latin, Cyrillic) are encoded here, a text with any other as Qt encodes it. The length.
static qsizetype utf8Into(QStringView text, QByteArray &bytes)
{
    if (bytes.size() < text.size() * 2)
        bytes.resize(text.size() * 2);
    char *const start = bytes.data();
    char *out = start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            bytes = text.toUtf8();
            return bytes.size();
        }
    }
    return out - start;
}

int BindSqliteValue(sqlite3_stmt *statement, int index, const QVariant &value, QByteArray *kept)
{
    if (DriverBindsNull(value))
        return sqlite3_bind_null(statement, index);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray &body = sqliteHeld<QByteArray>(value);
        return sqlite3_bind_blob64(statement, index, body.constData(), sqlite3_uint64(body.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        // The driver binds UTF-16, which SQLite converts into the file's UTF-8 as it binds:
        // Qt's conversion stores the same text for less.
        if (kept && value.metaType().id() == QMetaType::QString) {
            const qsizetype size = utf8Into(sqliteHeld<QString>(value), *kept);
            return sqlite3_bind_text64(statement, index, kept->constData(), sqlite3_uint64(size),
                                       SQLITE_STATIC, SQLITE_UTF8);
        }
        QByteArray text = value.metaType().id() == QMetaType::QString
                              ? sqliteHeld<QString>(value).toUtf8()
                              : value.toString().toUtf8();
        const int bound =
            sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                kept ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
        if (kept)
            *kept = std::move(text); // the same bytes: a moved array keeps its data
        return bound;
    }
    }
}

bool SameBoundSetValue(const QVariant &bound, const QVariant &value)
{
    const QMetaType type = bound.metaType();
    if (type != value.metaType())
        return false;
    // The forms a row is made of compared as they are: a comparison through the variant costs
    // more than binding most of them.
    switch (type.id()) {
    case QMetaType::QString: {
        const QString &text = sqliteHeld<QString>(bound);
        const QString &other = sqliteHeld<QString>(value);
        // An empty text and a null one compare equal but bind differently. One shared text (a
        // constant put into every row) needs no look at its characters.
        return text.isNull() == other.isNull() &&
               ((text.constData() == other.constData() && text.size() == other.size()) ||
                text == other);
    }
    case QMetaType::Int:
        return sqliteHeld<int>(bound) == sqliteHeld<int>(value);
    case QMetaType::LongLong:
        return sqliteHeld<qlonglong>(bound) == sqliteHeld<qlonglong>(value);
    case QMetaType::Double:
        // Bit for bit: never takes two values for one (0.0 and -0.0 are bound anew).
        return std::bit_cast<quint64>(sqliteHeld<double>(bound)) ==
               std::bit_cast<quint64>(sqliteHeld<double>(value));
    default: {
        const bool null = DriverBindsNull(bound);
        return null == DriverBindsNull(value) && (null || bound == value);
    }
    }
}

void TSqliteStraight::Arm(const QSqlQuery &query, const QStringList &placeholders, bool rows)
{
    Disarm();
    sqlite3_stmt *statement = SqliteStatement(query);
    const QSql::NumericalPrecisionPolicy policy = query.numericalPrecisionPolicy();
    if (statement == nullptr || (sqlite3_column_count(statement) != 0) != rows ||
        (rows && policy != QSql::LowPrecisionDouble && policy != QSql::HighPrecision) ||
        sqlite3_bind_parameter_count(statement) != int(placeholders.size()))
        return;
    for (int i = 0; i < int(placeholders.size()); ++i) {
        const char *name = sqlite3_bind_parameter_name(statement, i + 1);
        if (name == nullptr || placeholders.at(i) != QLatin1StringView(name))
            return;
    }
    // Qt's run has just bound every parameter from its own values: none refers to a text kept
    // here any more.
    m_texts.assign(placeholders.size(), QByteArray());
    m_armed = true;
    m_rows = rows;
}

void TSqliteStraight::Disarm()
{
    m_armed = false;
    m_bound.clear();
}

QVariantList TBindValues::List()
{
    QVariantList values;
    values.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        values.append(At(i));
    return values;
}

// The first column of the statement's current row as Qt's driver reads it, in a floating-point
// policy that keeps REAL values as doubles.
static QVariant sqliteDriverValue(sqlite3_stmt *statement)
{
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                          sqlite3_column_bytes(statement, 0));
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, 0));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, 0);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, 0));
        return QString(text, sqlite3_column_bytes16(statement, 0) / qsizetype(sizeof(QChar)));
    }
    }
}

TSqliteStraight::TOutcome TSqliteStraight::run(const QSqlQuery &query, TBindValues &values,
                                               QVariantList *column)
{
    // Asked every run: the driver lets its statement go when the connection closes.
    sqlite3_stmt *statement = m_armed ? SqliteStatement(query) : nullptr;
    if (statement == nullptr) {
        Disarm();
        return TOutcome::ThroughQt;
    }
    const bool bound = BindChangedValues(m_bound, values, [&](qsizetype i, const QVariant &value) {
        return BindSqliteValue(statement, int(i) + 1, value, &m_texts[size_t(i)]) == SQLITE_OK;
    });
    if (!bound) {
        // Qt's driver binds the same values and fails as it always did.
        m_bound.clear();
        return TOutcome::ThroughQt;
    }
    sqlite3 *db = sqlite3_db_handle(statement);
    const bool inTransaction = sqlite3_get_autocommit(db) == 0;
    const qsizetype read = column ? column->size() : 0;
    int step = sqlite3_step(statement);
    if (column) {
        for (; step == SQLITE_ROW; step = sqlite3_step(statement))
            column->append(sqliteDriverValue(statement));
    }
    // The driver resets the statement once its run is done: a later run, and the read lock of
    // the file, must not find it stepped.
    sqlite3_reset(statement);
    if (step == SQLITE_DONE || step == SQLITE_ROW)
        return TOutcome::Done;
    if (column)
        column->resize(read);
    // A failed statement undoes its own changes, so running it again through Qt writes nothing
    // twice and fails as it always did. A failure that rolled the whole transaction back (a full
    // disk, an I/O error) must not be run again: it would write outside the transaction.
    m_bound.clear();
    if (!inTransaction || sqlite3_get_autocommit(db) == 0)
        return TOutcome::ThroughQt;
    m_error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                        QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db))),
                        QSqlError::ConnectionError, QString::number(step));
    return TOutcome::Failed;
}

bool TSqliteStraight::ranStraight(TOutcome outcome, const QString &sql,
                                  const QStringList &placeholders, TBindValues &values)
{
    switch (outcome) {
    case TOutcome::Done:
        return true;
    case TOutcome::Failed:
        FailStatement(m_error, sql, placeholders, values.List());
    case TOutcome::ThroughQt:
        break;
    }
    return false;
}

bool TSqliteStraight::Wrote(const QSqlQuery &query, const QString &sql,
                            const QStringList &placeholders, TBindValues &values)
{
    if (m_rows)
        return false;
    return ranStraight(run(query, values, nullptr), sql, placeholders, values);
}

bool TSqliteStraight::Read(const QSqlQuery &query, const QString &sql,
                           const QStringList &placeholders, TBindValues &values,
                           QVariantList &column)
{
    if (!m_rows)
        return false;
    return ranStraight(run(query, values, &column), sql, placeholders, values);
}

} // namespace tarn
