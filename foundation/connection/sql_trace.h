#pragma once

#include <QString>

#include <optional>

namespace tarn {

class TDataSet;

// The SQL trace: every statement run on a traced connection, as one line of the program log
// while its LogLevel is at least 1, with its result rows at level 2 and above. A connection is
// traced once the connection data module binds it: the main connection under the tag "" and
// each additional connection under "$<number>".
//
// What is written: the statement's text (bound values appear in it only as ":name"), how long
// it ran, the error of a failed one and, at level 2, the rows it gave. Values bound to a
// statement are never passed here, so they cannot reach the log; and the rows of any
// statement that names table s_users (password hashes) are replaced by "<HIDDEN>". A stored
// file's content never reaches the log either: a binary value is written as its size
// ("<двоичные данные, 31 457 280 байт>"), a text longer than 255 characters as its length
// ("<текст, 1 024 символов>").
//
// All functions are thread-safe; the trace of a statement is written by the thread that ran
// it, through the program log's lock. A failure to write the log is swallowed: tracing never
// makes a statement fail.

// Traces connectionName under tag from now on (rebinding replaces the tag).
void BindSqlTrace(const QString &connectionName, const QString &tag);
void UnbindSqlTrace(const QString &connectionName);
// The tag of a traced connection; nothing for one that is not traced.
std::optional<QString> SqlTraceTag(const QString &connectionName);

// Notes that the calling thread starts a statement now.
void TraceSqlStart();
// After the statement ran on connectionName. error: the failure's text, empty on success.
// result: the rows it gave (any cursor position; not moved), null for a statement without rows
// or a failure. One line "|<X or blank> <whole seconds since TraceSqlStart>\t|<tag> <sql>";
// after a failure the continuation "^-^ERROR: <error>"; at level 2 after a success
// "^-^RESULT: " followed by "<NOT ASSIGNED>" (no rows object), "<EMPTY>" or the rows
// (columns joined by " | ", rows by CR LF, nulls "<NULL>", contents by their size).
void TraceSqlDone(const QString &connectionName, const QString &sql, const QString &error,
                  const TDataSet *result);

enum class TTraceTransaction { Begin, Commit, Rollback };
// "|<tag> Begin transaction" (Commit, Rollback) for a traced connection at level 1 and above.
void TraceTransaction(const QString &connectionName, TTraceTransaction event);

} // namespace tarn
