#include "statement.h"

#include "connection_state.h"

#include <platform/core/exceptions.h>

#include <QSqlError>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static bool stIsPlaceholderChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QStringList StatementPlaceholders(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            ++i;
        } else if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < n && stIsPlaceholderChar(sql.at(end)))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = end - 1;
        }
    }
    return names;
}

// The server repeats offending values in its messages ("Key (code)=(...) already exists" in
// the detail line, the text of a value that is no number in the first): only the first line is
// kept, and bound texts that still show in it are masked.
static QString stDriverText(const QSqlError &error, const QVariantMap &binds)
{
    QString text = error.databaseText().section(u'\n', 0, 0).trimmed();
    if (text.isEmpty())
        text = error.driverText();
    for (const QVariant &value : binds) {
        // Shorter texts would mask words of the message itself.
        if (value.metaType().id() == QMetaType::QString && value.toString().size() >= 3)
            text.replace(value.toString(), u"***"_s);
    }
    return text;
}

[[noreturn]] static void stFail(const QSqlError &error, const QString &sql,
                                const QVariantMap &binds, const QSqlDriver *driver = nullptr)
{
    QString text = u"Ошибка базы данных: "_s + stDriverText(error, binds) + u"\nЗапрос: "_s + sql;
    if (!binds.isEmpty())
        text += u"\nПараметры: :"_s + binds.keys().join(u", :"_s);
    EDatabaseError failure(text, sql);
    failure.SetNativeCode(error.nativeErrorCode());
    failure.SetConnectionLost(error.type() == QSqlError::ConnectionError ||
                              StatementFailedOnLostConnection(driver));
    throw failure;
}

[[noreturn]] static void stFail(const QSqlQuery &query, const QString &sql,
                                const QVariantMap &binds)
{
    stFail(query.lastError(), sql, binds, query.driver());
}

void RunStatement(QSqlQuery &query, const QString &sql, const QVariantMap &binds)
{
    if (binds.isEmpty()) {
        if (!query.exec(sql))
            stFail(query, sql, binds);
        return;
    }
    PrepareStatement(query, sql);
    RunPrepared(query, sql, binds);
}

void PrepareStatement(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        stFail(query, sql, {});
}

void RunPrepared(QSqlQuery &query, const QString &sql, const QVariantMap &binds)
{
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!query.exec())
        stFail(query, sql, binds);
}

void RunPreparedWith(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                     const QVariantList &values)
{
    // By name: binding by position makes Qt format a name for every value.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(placeholders.at(i), values.at(i));
    RunBoundStatement(query, sql, placeholders, values);
}

void RunBoundStatement(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                       const QVariantList &values)
{
    if (!query.exec())
        FailStatement(query.lastError(), sql, placeholders, values);
}

void FailStatement(const QSqlError &error, const QString &sql, const QStringList &placeholders,
                   const QVariantList &values)
{
    QVariantMap binds;
    for (qsizetype i = 0; i < values.size(); ++i)
        binds.insert(placeholders.at(i).mid(1), values.at(i));
    stFail(error, sql, binds);
}

} // namespace tarn
