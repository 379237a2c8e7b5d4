/*
 * Clones a source connection for the threads that ask and lists each clone with the thread that
 * opened it. The connections themselves are held by ConnectionRegistry; the list and the SQL trace
 * bindings are kept in step with it under one lock. A thread takes a name from GetConnection,
 * works with it and returns it through FreeConnection, while CloseAll closes but leaves the items
 * listed.
 */
#include "connection_collection.h"

#include "sql_trace.h"

#include <foundation/dm/access_loss.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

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
        ConnectionRegistry().Remove(item.Connection);
    }
}

QString TConnectionCollection::GetConnection()
{
    const QMutexLocker lock(&m_lock);
    // The number is used up only after a successful open: a failure at 2 leaves 2 for the next
    // call. Freed numbers do not come back, so no two items share a name.
    const int number = m_nextNumber;
    const QString name = m_source + u'$' + QString::number(number);
    try {
        ConnectionRegistry().OpenClone(m_source, name, TConnectionPurpose::Additional);
    } catch (const EDatabaseError &e) {
        WriteLogFmt(u"Additional connection %1 not opened: %2"_s, name, e.Message());
        // A login whose user was deleted is refused: that is what the clerk must read.
        if (IsAccessRefusal(e))
            throw;
        throw Exception(u"Не удалось создать дополнительный connection"_s);
    }
    m_items.push_back({name, number, QThread::currentThread()});
    ++m_nextNumber;
    BindSqlTrace(name, u"$"_s + QString::number(number));
    // Reads the size directly: m_lock is not recursive, so calling Count() or NumberOf() here
    // would deadlock.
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
    // Logged before the erase, which invalidates the iterator; hence the total less one.
    WriteLogFmt(u"Free additional connection ($%1): total %2"_s, it->Number, m_items.size() - 1);
    m_items.erase(it);
    UnbindSqlTrace(connectionName);
    ConnectionRegistry().Remove(connectionName);
}

void TConnectionCollection::CloseAll()
{
    const QMutexLocker lock(&m_lock);
    for (const TConnectionItem &item : m_items) {
        // Owner is only compared, never dereferenced, as the item can outlast its thread.
        if (item.Owner == QThread::currentThread()) {
            ConnectionRegistry().Close(item.Connection);
            WriteLogFmt(u"Close additional connection ($%1)"_s, item.Number);
        } else {
            WriteLogFmt(u"Additional connection ($%1) belongs to another thread: not closed"_s,
                        item.Number);
        }
    }
    // The total includes the connections left open for other threads.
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
