#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <vector>

class QThread;

namespace tarn {

// The additional connections that background threads take from the connection data module:
// each a new QtSql connection cloned from the main one, opened on the thread that asks for it
// (a QtSql connection belongs to the thread that opened it) and numbered from 0 in the order
// they were handed out. Each is traced under the tag "$<number>".
//
// Owned by the connection data module. GetConnection, FreeConnection, CloseAll and NumberOf may
// be called from any thread; they serialise on the collection's lock.
class TConnectionCollection final
{
public:
    // sourceConnection: the QtSql name of the main connection the new ones are cloned from.
    explicit TConnectionCollection(QString sourceConnection);
    // Removes the connections still registered (their threads must have ended).
    ~TConnectionCollection();
    Q_DISABLE_COPY_MOVE(TConnectionCollection)

    // A new open connection for the calling thread; its QtSql name is returned. Throws Exception
    // "Не удалось создать дополнительный connection" when it does not open (the driver's reason
    // goes to the program log); a login the server refuses because its user's access was taken
    // (IsAccessRefusal) is thrown as the driver's EDatabaseError.
    QString GetConnection();
    // Closes and removes the connection; called on the thread that got it. An unknown name does
    // nothing.
    void FreeConnection(const QString &connectionName);
    // Closes every connection that belongs to the calling thread; the items stay until freed.
    // Connections of other threads cannot be closed from here: they are named in the log.
    void CloseAll();
    // The item's number, or 0 for a connection that is not in the collection.
    int NumberOf(const QString &connectionName) const;
    int Count() const;

private:
    struct TConnectionItem
    {
        QString Connection;
        int Number = 0;
        QThread *Owner = nullptr; // not owned: the thread that opened the connection
    };

    QString m_source;
    mutable QMutex m_lock;
    std::vector<TConnectionItem> m_items;
    int m_nextNumber = 0;
};

} // namespace tarn
