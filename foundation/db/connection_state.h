#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QSqlDriver;

namespace tarn {

// True when the server has dropped the connection of driver: its client library found the
// connection broken (the server restarted or stopped, an administrator ended the session, the
// network failed), as far as the server has said so: a non-blocking read takes in what it sent
// (never waiting for it). The file database's connections are never lost so. On the thread that
// owns the connection.
bool ServerConnectionLost(const QSqlDriver *driver);
// For a statement that has just failed on driver: whether its connection is lost (broken, or
// closed by Qt's driver on finding it broken); such a connection is then opened again by
// ReopenIfLost. On the thread that owns the connection.
bool StatementFailedOnLostConnection(const QSqlDriver *driver);

// Before a statement runs on the named connection, on the thread that owns it: a connection
// the server dropped is opened again, unless MayReopen of the hooks refuses (a transaction was
// open on it: its work is gone, and the caller's rollback must end it first). A failed open
// throws EDatabaseError with ConnectionLost() set and the words of ConnectionLostText.
void ReopenIfLost(const QString &connectionName);

// What ReopenIfLost asks and tells, installed once by the data module: whether the connection
// may be opened again, and what to do once it was (forget what belonged to the old session,
// finish what failed while the server was away). Either may be empty.
struct TReopenHooks
{
    std::function<bool(const QString &connectionName)> MayReopen;
    std::function<void(const QString &connectionName)> Reopened;
};
void SetReopenHooks(TReopenHooks hooks);

// Counts the connections opened again: statements prepared before a change of it belong to a
// session that is gone.
quint64 ConnectionReopenCount();

// The words of a lost connection to the server: that it was lost, what was not done (a
// sentence, e.g. "Документы не отправлены."), and that the next action connects again.
QString ConnectionLostText(const QString &notDone);
// Whether a message is already in those words.
bool IsConnectionLostText(const QString &message);

} // namespace tarn
