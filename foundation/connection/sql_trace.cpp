#include "sql_trace.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {
struct TSqlTraceTags
{
    QMutex mutex;
    QHash<QString, QString> tags; // connection name -> tag
};
} // namespace

static TSqlTraceTags &trcTags()
{
    static TSqlTraceTags tags;
    return tags;
}

void BindSqlTrace(const QString &connectionName, const QString &tag)
{
    TSqlTraceTags &state = trcTags();
    const QMutexLocker lock(&state.mutex);
    state.tags.insert(connectionName, tag);
}

void UnbindSqlTrace(const QString &connectionName)
{
    TSqlTraceTags &state = trcTags();
    const QMutexLocker lock(&state.mutex);
    state.tags.remove(connectionName);
}

std::optional<QString> SqlTraceTag(const QString &connectionName)
{
    TSqlTraceTags &state = trcTags();
    const QMutexLocker lock(&state.mutex);
    const auto it = state.tags.constFind(connectionName);
    if (it == state.tags.cend())
        return std::nullopt;
    return *it;
}

// Kept per thread: statements of different threads overlap, and one program-wide start time
// would make each thread's durations wrong.
static QElapsedTimer &trcStartTimer()
{
    thread_local QElapsedTimer timer;
    return timer;
}

void TraceSqlStart()
{
    trcStartTimer().start();
}

// The rows of s_users hold the users' password hashes: never in the log, whatever the level.
static bool trcNamesUserTable(const QString &sql)
{
    static const QRegularExpression userTable(u"\\bs_users\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    return userTable.match(sql).hasMatch();
}

// "31 457 280": the size read at a glance.
static QString trcGroupedNumber(qsizetype n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits;
}

// A stored file's body or a long text is what a user keeps, not what support needs: its kind
// and size stand in for it, whatever the table. Short texts (codes, names, numbers) are kept.
static QString trcValueText(const TField &field, const QVariant &value)
{
    static constexpr qsizetype kLongText = 255;
    if (value.isNull())
        return u"<NULL>"_s;
    if (value.typeId() == QMetaType::QByteArray || field.DataType() == TFieldType::Blob)
        return u"<двоичные данные, %1 байт>"_s.arg(trcGroupedNumber(value.toByteArray().size()));
    const QString text = value.toString();
    if (text.size() > kLongText)
        return u"<текст, %1 символов>"_s.arg(trcGroupedNumber(text.size()));
    return text;
}

static QString trcRowsText(const TDataSet &rows)
{
    QStringList lines;
    lines.reserve(rows.RecordCount());
    for (int row = 0; row < rows.RecordCount(); ++row) {
        QStringList values;
        values.reserve(rows.FieldCount());
        for (int field = 0; field < rows.FieldCount(); ++field)
            values.append(trcValueText(*rows.Field(field), rows.RowValue(row, field)));
        lines.append(values.join(u" | "_s));
    }
    return lines.join(u"\r\n"_s);
}

static QString trcResultText(const QString &sql, const TDataSet *result)
{
    if (!result)
        return u"<NOT ASSIGNED>"_s;
    if (result->RecordCount() == 0)
        return u"<EMPTY>"_s;
    if (trcNamesUserTable(sql))
        return u"<HIDDEN>"_s;
    return trcRowsText(*result);
}

void TraceSqlDone(const QString &connectionName, const QString &sql, const QString &error,
                  const TDataSet *result)
{
    TTarnLogFile &log = GetTarnLogFile();
    const int level = log.LogLevel();
    if (level < 1)
        return;
    const std::optional<QString> tag = SqlTraceTag(connectionName);
    if (!tag)
        return;
    const QElapsedTimer &timer = trcStartTimer();
    const qint64 seconds = timer.isValid() ? timer.elapsed() / 1000 : 0;
    const bool failed = !error.isEmpty();
    try {
        log.WriteFmt(u"|%1 %2\t|%3 %4"_s, failed ? u"X"_s : u" "_s, seconds, *tag, sql);
        // The continuation lines go straight to the file; without a name there is none.
        if (log.FileName().isEmpty())
            return;
        if (failed)
            log.WriteLine(u"^-^ERROR: "_s + error);
        else if (level >= 2)
            log.WriteLine(u"^-^RESULT: "_s + trcResultText(sql, result));
    } catch (const Exception &) {
        // The log cannot report its own failure, and the statement itself went well or has
        // its own error on the way to the caller.
    }
}

void TraceTransaction(const QString &connectionName, TTraceTransaction event)
{
    TTarnLogFile &log = GetTarnLogFile();
    if (log.LogLevel() < 1)
        return;
    const std::optional<QString> tag = SqlTraceTag(connectionName);
    if (!tag)
        return;
    static constexpr const char16_t *kWhat[] = {u"Begin", u"Commit", u"Rollback"};
    try {
        log.WriteFmt(u"|%1 %2 transaction"_s, *tag,
                     QString::fromUtf16(kWhat[static_cast<int>(event)]));
    } catch (const Exception &) {
        // As above: the trace never fails the transaction.
    }
}

} // namespace tarn
