#pragma once

#include <QString>

namespace tarn {

// The journal of system messages (table system_messages): errors, warnings and notices the
// program produced without a user in front of a dialog. Rows are only ever added. Calling
// thread's data module and connection.

enum class SystemMessageKind { Error, Warning, Message };

// "E", "W" or "M": the kind as sm_type stores it.
QString SystemMessageKindCode(SystemMessageKind kind);

// text as the journal stores it: every CR LF, then every remaining CR, becomes ":&".
QString SystemMessageStoredText(const QString &text);

// Adds a message stamped with the current date and time. userId -1 means setting UserID, an
// empty computerName setting ComputerName (cut to the column's 30 characters). Never throws: a
// failure (no data module, a closed connection, a database error) is written to the program log
// and nothing else happens, except that a message the server could not take because the
// connection to it was lost waits, with its time, until a connection to the same database is
// opened again (WritePendingSystemMessages; the 1,000 latest wait). Inside an open transaction the
// insert runs under a savepoint, so its failure leaves the transaction usable.
void AddSystemMessage(const QString &text, SystemMessageKind kind, int userId = -1,
                      const QString &computerName = {}) noexcept;

// Writes, oldest first, the messages that waited for the server and were meant for the
// database of the named connection, which has just been opened again; run by the connection
// registry on the connection's own thread. One still refused by a lost connection waits on;
// any other failure is logged. Never throws.
void WritePendingSystemMessages(const QString &connectionName);

// The largest id of an error message (kind E); 0 when there is none. Database errors pass.
int GetLastSystemMessageId();

} // namespace tarn
