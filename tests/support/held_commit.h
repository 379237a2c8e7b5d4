#pragma once

#include <QString>
#include <QtGlobal>

namespace tarn::test {

// A server that takes long to commit, as one whose synchronous standby does not answer or whose
// disk hangs at the flush: while the object lives, every transaction of the named connection's
// database that wrote table waits at its COMMIT (a deferred trigger of the test) until Release()
// lets it go on, and stored, or Refuse() makes it fail, and stores nothing. The hold is a lock
// of a session of the object's own, cloned from the connection; the commit's wait for it bears
// no lock_timeout. With deafToCancel, a cancel request does not end the wait either, as at a
// disk that hangs at the flush. PostgreSQL only. For the thread that made it.
class THeldCommit final
{
public:
    THeldCommit(const QString &connectionName, const QString &table, bool deafToCancel = false);
    // Lets any commit still held go on, drops the trigger and ends the holding session.
    ~THeldCommit();
    Q_DISABLE_COPY_MOVE(THeldCommit)

    // Why the hold could not be set up; empty when it stands.
    const QString &Error() const { return m_error; }
    // Whether a commit waits at the hold now.
    bool Holding() const;
    // The held commits go on (Release) or fail (Refuse); both return once each has ended on the
    // server, whatever its client knows of it. Later commits pass without a wait. The error
    // text, empty on success.
    QString Release();
    QString Refuse();

private:
    QString letGo(bool refuse);

    QString m_holder;     // the holding session's connection
    QString m_connection; // the connection whose database holds the trigger
    QString m_table;
    QString m_error;
    bool m_held = false;
};

} // namespace tarn::test
