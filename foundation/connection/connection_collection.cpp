#include "connection_collection.h"

#include "sql_trace.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TConnectionCollection::TConnectionCollection(QString sourceConnection)
    : m_source(std::move(sourceConnection))
{}

TConnectionCollection::~TConnectionCollection()
{
    const QMutexLocker lock(&m_lock);
    for (const TConnectionItem &item : m_items) {
        UnbindSqlTrace(item.Connection);
        QSqlDatabase::removeDatabase(item.Connection);
    }
}

// Opens the clone on the calling thread, which then owns it. Any failure removes it again.
static void ccOpenClone(const QString &source, const QString &name)
{
    QString failure;
    {
        // Cloning by name reads only the source's settings: safe off the source's thread.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
        if (!db.open()) {
            failure = db.lastError().text();
        } else if (DbKindOf(db) == TDBKind::SQLite) {
            try {
                RegisterSqliteFunctions(db);
            } catch (const Exception &e) {
                failure = e.Message();
                db.close();
            }
        }
    }
    if (failure.isEmpty())
        return;
    QSqlDatabase::removeDatabase(name);
    WriteLogFmt(u"Additional connection %1 not opened: %2"_s, name, failure);
    throw Exception(u"Не удалось создать дополнительный connection"_s);
}

QString TConnectionCollection::GetConnection()
{
    const QMutexLocker lock(&m_lock);
    const int number = m_nextNumber;
    const QString name = m_source + u'$' + QString::number(number);
    ccOpenClone(m_source, name);
    m_items.push_back({name, number, QThread::currentThread()});
    ++m_nextNumber;
    BindSqlTrace(name, u"$"_s + QString::number(number));
    WriteLogFmt(u"Get additional connection ($%1): total %2"_s, number, m_items.size());
    return name;
}

void TConnectionCollection::FreeConnection(const QString &connectionName)
{
    const QMutexLocker lock(&m_lock);
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const TConnectionItem &item) {
        return item.Connection == connectionName;
    });
    if (it == m_items.end())
        return;
    WriteLogFmt(u"Free additional connection ($%1): total %2"_s, it->Number, m_items.size() - 1);
    m_items.erase(it);
    UnbindSqlTrace(connectionName);
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

void TConnectionCollection::CloseAll()
{
    const QMutexLocker lock(&m_lock);
    for (const TConnectionItem &item : m_items) {
        if (item.Owner == QThread::currentThread()) {
            QSqlDatabase::database(item.Connection, false).close();
            WriteLogFmt(u"Close additional connection ($%1)"_s, item.Number);
        } else {
            WriteLogFmt(u"Additional connection ($%1) belongs to another thread: not closed"_s,
                        item.Number);
        }
    }
    WriteLogFmt(u"Close additional connections: total %1"_s, m_items.size());
}

int TConnectionCollection::NumberOf(const QString &connectionName) const
{
    const QMutexLocker lock(&m_lock);
    for (const TConnectionItem &item : m_items) {
        if (item.Connection == connectionName)
            return item.Number;
    }
    return 0;
}

int TConnectionCollection::Count() const
{
    const QMutexLocker lock(&m_lock);
    return int(m_items.size());
}

} // namespace tarn
