#include "connection_state.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <atomic>

#include <libpq-fe.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kLostPrefix[] = u"Соединение с сервером базы данных потеряно.";

static bool isServerDriver(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

static QMutex &lostDriversLock()
{
    static QMutex lock;
    return lock;
}

// The drivers of connections found lost: Qt's driver closes itself once it has found its
// connection broken, and closed it looks like one the program closed on purpose.
static QSet<const QSqlDriver *> &lostDrivers()
{
    static QSet<const QSqlDriver *> drivers;
    return drivers;
}

static bool isRecordedLost(const QSqlDriver *driver)
{
    const QMutexLocker lock(&lostDriversLock());
    return lostDrivers().contains(driver);
}

static void recordLost(const QSqlDriver *driver, bool lost)
{
    const QMutexLocker lock(&lostDriversLock());
    if (lost)
        lostDrivers().insert(driver);
    else
        lostDrivers().remove(driver);
}

// Whether the open connection of a server driver is broken, as far as the server has said so.
static bool brokenNow(const QSqlDriver *driver)
{
    // Qt names the server's handle after libpq's struct ("pg_conn*"), older versions after its
    // typedef ("PGconn*").
    const QVariant handle = driver->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 &&
                              qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    if (!connection)
        return false;
    if (PQstatus(connection) == CONNECTION_BAD)
        return true;
    // A session the server ended sends its last word and closes; the client library marks the
    // connection broken only once it reads the close, which this non-blocking read does.
    PQconsumeInput(connection);
    return PQstatus(connection) == CONNECTION_BAD;
}

bool ServerConnectionLost(const QSqlDriver *driver)
{
    if (!isServerDriver(driver))
        return false;
    if (!driver->isOpen())
        return isRecordedLost(driver);
    if (!brokenNow(driver))
        return false;
    recordLost(driver, true);
    return true;
}

bool StatementFailedOnLostConnection(const QSqlDriver *driver)
{
    if (!isServerDriver(driver))
        return false;
    // Closed right after its statement failed: the driver closed itself on a broken connection.
    if (driver->isOpen() && !brokenNow(driver))
        return false;
    recordLost(driver, true);
    return true;
}

static QMutex &reopenHooksLock()
{
    static QMutex lock;
    return lock;
}

static TReopenHooks &reopenHooks()
{
    static TReopenHooks hooks;
    return hooks;
}

// The connections whose opening again failed: closed now, they are tried again at their next
// statement.
static QSet<QString> &closedAsLost()
{
    static QSet<QString> names;
    return names;
}

static bool wasClosedAsLost(const QString &connectionName, bool forget)
{
    const QMutexLocker lock(&reopenHooksLock());
    return forget ? closedAsLost().remove(connectionName) : closedAsLost().contains(connectionName);
}

static void keepClosedAsLost(const QString &connectionName)
{
    const QMutexLocker lock(&reopenHooksLock());
    closedAsLost().insert(connectionName);
}

static std::atomic<quint64> &reopenCount()
{
    static std::atomic<quint64> count = 0;
    return count;
}

void SetReopenHooks(TReopenHooks hooks)
{
    const QMutexLocker lock(&reopenHooksLock());
    reopenHooks() = std::move(hooks);
}

static TReopenHooks currentHooks()
{
    const QMutexLocker lock(&reopenHooksLock());
    return reopenHooks();
}

quint64 ConnectionReopenCount()
{
    return reopenCount().load();
}

void ReopenIfLost(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid())
        return;
    // Closed here after a failed reopen, or by Qt's driver once it found the connection broken.
    const bool closed =
        !db.isOpen() && (wasClosedAsLost(connectionName, false) || isRecordedLost(db.driver()));
    if (!closed && !ServerConnectionLost(db.driver()))
        return;
    const TReopenHooks hooks = currentHooks();
    if (!closed && hooks.MayReopen && !hooks.MayReopen(connectionName))
        return;
    db.close();
    ++reopenCount();
    if (!db.open()) {
        keepClosedAsLost(connectionName);
        WriteLog(u"Соединение «%1» с сервером не восстановлено: %2"_s.arg(
            connectionName, db.lastError().text()));
        EDatabaseError error(ConnectionLostText(u"Действие не выполнено."_s) + u"\r\r"_s +
                             db.lastError().text().trimmed());
        error.SetConnectionLost(true);
        throw error;
    }
    wasClosedAsLost(connectionName, true);
    recordLost(db.driver(), false);
    WriteLog(u"Соединение «%1» с сервером восстановлено"_s.arg(connectionName));
    if (hooks.Reopened)
        hooks.Reopened(connectionName);
}

QString ConnectionLostText(const QString &notDone)
{
    return QString::fromUtf16(kLostPrefix) + u' ' + notDone +
           u"\rСоединение будет восстановлено при следующем действии."_s;
}

bool IsConnectionLostText(const QString &message)
{
    return message.startsWith(QStringView(kLostPrefix));
}

} // namespace tarn
