#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tarn::test {

class PrivatePgServer;

// What sessions did on a private server, from its own statement log: every statement, with the
// session, the transaction, the database, the application and the user the server logged it
// under. For the question whether the wizard's sessions read anything but the server's catalog
// and what their own transaction made: the answer comes from the server's words and a reading
// of each statement's names done here, not from the wizard's code.
class StatementLog
{
public:
    // Turns the server's log of every statement on (ALTER SYSTEM, reloaded): from the next
    // session on, each statement is logged with "session|transaction|database|application|user".
    // The error text, empty on success.
    static QString TurnOn();

    // One statement the log names a relation of a user schema in (public, or a schema made
    // meanwhile) that its transaction had not made before it.
    struct ForeignRead
    {
        QString session;
        QString application;
        QString relation;  // "schema.name"
        QString statement; // as logged (its first 300 characters)
    };

    // Reads the log of server: the statements of sessions whose application name starts with
    // applicationPrefix, on database.
    StatementLog(const PrivatePgServer &server, const QString &database,
                 const QString &applicationPrefix);

    // The number of statements read, and the applications that sent them.
    int StatementCount() const { return m_statements; }
    QSet<QString> Applications() const;
    // The statements that use a name of a user schema (public, or one made meanwhile) which
    // their own transaction had not made earlier: qualified with the schema, or unqualified
    // while their search path names public and public holds it. namesInPublic: every relation,
    // function and type the test knows to have stood in public (the catalog's at the end, and
    // what it put there meanwhile). Making, dropping, commenting on, granting and handing over
    // objects read nothing and are not counted; what is prepared is read when it is executed.
    // Operators are not told apart by their names here.
    QList<ForeignRead> ForeignReads(const QSet<QString> &namesInPublic) const;

private:
    struct Entry
    {
        QString session;
        QString transaction;
        QString application;
        QString text;
    };
    QList<Entry> m_entries;
    int m_statements = 0;
};

} // namespace tarn::test
