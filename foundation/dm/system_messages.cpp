#include "system_messages.h"

#include "data_module.h"
#include "transaction.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kInsertSystemMessage[] =
    uR"(insert into system_messages (create_date, sm_type, user_id, computer_name, description)
values (:create_date, :sm_type, :user_id, :computer_name, :description))";

static constexpr char16_t kLastSystemMessageId[] =
    u"select max(sm_id) from system_messages where sm_type = :sm_type";

QString SystemMessageKindCode(SystemMessageKind kind)
{
    switch (kind) {
    case SystemMessageKind::Error:
        return u"E"_s;
    case SystemMessageKind::Warning:
        return u"W"_s;
    case SystemMessageKind::Message:
        break;
    }
    return u"M"_s;
}

QString SystemMessageStoredText(const QString &text)
{
    QString stored = text;
    stored.replace(u"\r\n"_s, u":&"_s);
    stored.replace(u'\r', u":&"_s);
    return stored;
}

// One message as the journal stores it, made when it happened.
struct TSystemMessageRow
{
    QVariantMap values; // the insert's
    QString database;   // smDatabaseKey of the connection it was meant for
};

// The database a connection works on, so that a message waiting for its connection is written
// into the database it was meant for, whichever connection of it comes back first.
static QString smDatabaseKey(const QSqlDatabase &db)
{
    return QStringList{db.driverName(), db.hostName(), QString::number(db.port()),
                       db.databaseName()}
        .join(u'|');
}

static TSystemMessageRow smRow(const QString &text, SystemMessageKind kind, int userId,
                               const QString &computerName)
{
    const TTARNParamStore *settings = SettingsStore();
    if (userId == -1)
        userId = settings ? settings->GetInt(u"UserID"_s) : 0;
    const QString computer =
        !computerName.isEmpty() || !settings ? computerName : settings->GetStr(u"ComputerName"_s);
    // The column holds 30 characters: a longer host name would otherwise lose every message on
    // the server.
    static constexpr qsizetype kComputerNameWidth = 30;
    TSystemMessageRow row;
    row.values = {{u"create_date"_s, QDateTime::currentDateTime()},
                  {u"sm_type"_s, SystemMessageKindCode(kind)},
                  {u"user_id"_s, userId},
                  {u"computer_name"_s, computer.left(kComputerNameWidth)},
                  {u"description"_s, SystemMessageStoredText(text)}};
    if (const TDU *du = DU(); du && QSqlDatabase::contains(du->Connection()))
        row.database = smDatabaseKey(QSqlDatabase::database(du->Connection(), false));
    return row;
}

// Messages that could not be written because the server was away, oldest first.
struct TPendingSystemMessages
{
    QMutex lock;
    std::vector<TSystemMessageRow> rows;
};

static TPendingSystemMessages &smPending()
{
    // Never destroyed: a message may be added by a late destructor at exit.
    static auto *pending = new TPendingSystemMessages;
    return *pending;
}

void WritePendingSystemMessages(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const QString database = smDatabaseKey(db);
    std::vector<TSystemMessageRow> rows;
    {
        TPendingSystemMessages &pending = smPending();
        const QMutexLocker lock(&pending.lock);
        const auto theirs = std::stable_partition(
            pending.rows.begin(), pending.rows.end(),
            [&](const TSystemMessageRow &row) { return row.database != database; });
        std::move(theirs, pending.rows.end(), std::back_inserter(rows));
        pending.rows.erase(theirs, pending.rows.end());
    }
    std::vector<TSystemMessageRow> failed;
    for (TSystemMessageRow &row : rows) {
        // A query of its own: this runs in the middle of another statement's start.
        QSqlQuery query(db);
        try {
            RunStatement(query, QString::fromUtf16(kInsertSystemMessage), row.values);
        } catch (const Exception &e) {
            WriteLog(u"Системное сообщение не записано: "_s + e.Message());
            // One whose answer was lost may stand already: never written a second time.
            if (IsLostConnection(e) && !IsLostCommitText(e.Message()))
                failed.push_back(std::move(row));
        }
    }
    if (failed.empty())
        return;
    TPendingSystemMessages &pending = smPending();
    const QMutexLocker lock(&pending.lock);
    pending.rows.insert(pending.rows.begin(), std::make_move_iterator(failed.begin()),
                        std::make_move_iterator(failed.end()));
}

void AddSystemMessage(const QString &text, SystemMessageKind kind, int userId,
                      const QString &computerName) noexcept
{
    // The journal is where failures end up: a failure to write it has nowhere else to go but
    // the program log, unless the server is only away: then it is written once it is back.
    try {
        TSystemMessageRow row = smRow(text, kind, userId, computerName);
        try {
            TSavepointScope tolerated;
            ExecSQLFmt(QString::fromUtf16(kInsertSystemMessage), row.values);
            tolerated.Release();
        } catch (const Exception &e) {
            // One whose answer was lost may stand already: never written a second time.
            if (!IsLostConnection(e) || IsLostCommitText(e.Message()) || row.database.isEmpty())
                throw;
            WriteLog(u"Системное сообщение будет записано, когда соединение с сервером "
                     u"восстановится: "_s +
                     text);
            // However long the server stays away, what waits stays small: the oldest go.
            static constexpr size_t kMaxPending = 1000;
            TPendingSystemMessages &pending = smPending();
            const QMutexLocker lock(&pending.lock);
            if (pending.rows.size() >= kMaxPending) {
                WriteLog(
                    u"Системное сообщение не записано: ждущих записи больше %1"_s.arg(kMaxPending));
                pending.rows.erase(pending.rows.begin());
            }
            pending.rows.push_back(std::move(row));
        }
    } catch (const Exception &e) {
        WriteLog(u"Системное сообщение не записано: "_s + e.Message());
    } catch (const std::exception &e) {
        WriteLog(u"Системное сообщение не записано: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        WriteLog(u"Системное сообщение не записано"_s);
    }
}

int GetLastSystemMessageId()
{
    return GetSQLValueFmt(QString::fromUtf16(kLastSystemMessageId),
                          {{u"sm_type"_s, SystemMessageKindCode(SystemMessageKind::Error)}})
        .toInt();
}

} // namespace tarn
