#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <source_location>

class QSqlError;
class QSqlQuery;

namespace tarn {

// The ":name" placeholders of a statement in order of first use; quoted texts, quoted names,
// comments and PostgreSQL's "::" casts are skipped.
QStringList StatementPlaceholders(const QString &sql);

// The one way a statement runs outside the datasets' reading loops. With binds, the statement
// is prepared and each value bound to ":<key>"; without, it runs unprepared (the server cannot
// prepare DDL). The query is then positioned before its first row.
// Throws EDatabaseError whose text holds the driver's message, the statement and the names of
// the bound parameters; bound values never reach the text (they may be passwords).
// The error also carries the driver's native code (EDatabaseError::NativeCode).
// where: the caller, named in the log when the statement runs in a transaction block begun
// around the connection's object (a program fault; see TDbConnection). So for every runner.
void RunStatement(QSqlQuery &query, const QString &sql, const QVariantMap &binds = {},
                  std::source_location where = std::source_location::current());

// The same in two steps, for a statement run many times: prepared once, then run with each
// set of values. sql is the prepared text again, for the error. Both throw as RunStatement.
void PrepareStatement(QSqlQuery &query, const QString &sql,
                      std::source_location where = std::source_location::current());
void RunPrepared(QSqlQuery &query, const QString &sql, const QVariantMap &binds,
                 std::source_location where = std::source_location::current());
// RunPrepared for a statement run thousands of times: values[i] bound to placeholders[i]
// (":name" as the text has it, made once by the caller). The error is RunPrepared's; no map of
// the values is made unless it fails.
void RunPreparedWith(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                     const QVariantList &values,
                     std::source_location where = std::source_location::current());
// Runs a prepared statement whose values the caller has bound already: placeholders and values
// serve its error only, as RunPreparedWith's.
void RunBoundStatement(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                       const QVariantList &values,
                       std::source_location where = std::source_location::current());
// A statement that waited for a row another session holds longer than the bound on such waits
// (TServerWaitBound::RowWaitLimit) fails with these words (and the server's code 55P03, the
// driver's text in the error's detail): another workstation's work holds the data.
QString RowWaitText();
// Whether error is such a wait (an EDatabaseError with the server's code 55P03).
bool IsRowWaitEnded(const std::exception &error);

// Whether sql may change what is stored: anything but a read (a select, a with of selects, a
// values or table, a show, a session's setting). A write outside a transaction commits by
// itself, so one whose answer was lost may have been applied, and is never run again on a guess.
bool StatementMayWrite(const QString &sql);

// Throws error of a statement run without the query (straight on the driver's library) as
// RunBoundStatement throws the query's.
[[noreturn]] void FailStatement(const QSqlError &error, const QString &sql,
                                const QStringList &placeholders, const QVariantList &values);

} // namespace tarn
