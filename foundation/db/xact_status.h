#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

class QSqlDatabase;

namespace tarn {

// What the server says of a transaction by its id (pg_xact_status).
enum class TXactStatus : quint8 {
    Committed,
    Aborted,
    InProgress,
    // The server cannot tell (an id from before a restore, or too old for it to keep).
    Untold,
};

// The status pg_xact_status answered (its text; empty or unknown: Untold).
TXactStatus XactStatusFromText(const QString &text);

// Asks the server db leads to (its host, port, database, login and connection options) on a
// session of its own what became of transaction xid: for a thread whose own session was cut and
// whose run wants the answer before it ends. The session is opened and asked within `within` in
// all, whatever the server does (its process for the run stopped, its network gone); while the
// transaction still runs there, it is asked again until that time has passed, and InProgress is
// the answer then. nullopt when the server could not be asked in time (not heard, the login
// refused). Never uses db itself: any thread.
std::optional<TXactStatus> AskXactStatusAfresh(const QSqlDatabase &db, const QString &xid,
                                               std::chrono::milliseconds within);

} // namespace tarn
