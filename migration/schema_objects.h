#pragma once

#include "owner_role.h"

#include <QList>
#include <QSqlDatabase>
#include <limits>
#include <optional>
#include <QString>
#include <QStringList>

namespace tarn {

// The objects of a server database that are the workstation's, and everything else found there.
// The workstation's are what its schema's server form leaves behind once run (tables, views,
// sequences made by name), not a list kept by hand: what that form adds later is known here at
// once.

enum class TSchemaObjectKind { Table, View, Sequence };

struct TSchemaObject
{
    TSchemaObjectKind kind = TSchemaObjectKind::Table;
    QString name; // as the server names it (unquoted names in lower case)

    friend bool operator==(const TSchemaObject &, const TSchemaObject &) = default;
};

// What the server form of the schema makes, in the order it makes them; a table or view that
// the form drops or renames later counts by its last name only.
const QList<TSchemaObject> &ProgramSchemaObjects();

// Whether the server form makes an object of that kind and name.
bool IsProgramObject(TSchemaObjectKind kind, const QString &name);

// The statements that drop the workstation's tables, views and sequences from its schema, if
// they are there: views, then tables, then sequences, each kind in one statement and
// without CASCADE, so that an object of another program that depends on one of them makes the
// server refuse (SQLSTATE 2BP01) instead of being dropped with it. No routine: the one the move
// makes (user_login_function.h) is dropped only where the database's mark makes it the
// workstation's.
QStringList ProgramObjectDrops();

// Everything in the database that is not the workstation's, as the user reads it ("таблица
// precious", "схема other", "функция other.f"): schemas besides public, extensions, tables,
// views, sequences, routines and types of any schema but the server's own. Parts of other
// objects (indexes, a table's row type, an identity column's sequence, an extension's members)
// go with their object and are not named. Names outside the workstation's schema are qualified.
QStringList OtherObjects(const QSqlDatabase &db);

// How the migration runs a statement of the schema's server form: tables and views are made
// first, indexes and added constraints after the copy; seed rows never run (the rows come from
// the file database).
enum class TSchemaStatementKind { Create, Index, Constraint, Seed };
TSchemaStatementKind SchemaStatementKind(const QString &statement);

// What the workstation's schema holds under the workstation's names.
struct TProgramObjectSurvey
{
    // The database bears the mark, or (filled before the mark existed) holds the workstation's
    // version table with its version row.
    bool workstationDatabase = false;
    std::optional<TDatabaseMark> mark;
    // Objects whose name the workstation uses that are not the workstation's, as the user
    // reads them ("таблица orders"): every such object of a database that is not the
    // workstation's, and in one that is, those whose kind or columns are not what the schema's
    // server form makes; the move's routine in a database without the mark.
    QStringList clashes;
};
// Compares the workstation's schema's objects with what the server form of the schema makes, made
// for the comparison in the session's temporary schema and always rolled back (inside a
// savepoint when a transaction is open, else in a transaction of its own). Throws Exception
// when the server cannot be asked or refuses the temporary objects (the TEMPORARY right).
TProgramObjectSurvey SurveyProgramObjects(QSqlDatabase &db);
// The refusal naming the clashes of survey in database (its caption), the first limit of them
// (a box has room for some dozens; the log takes all): nothing is dropped, and the move cannot
// go into this database until they are gone or another database is chosen.
QString ClashRefusal(const TProgramObjectSurvey &survey, const QString &database,
                     int limit = std::numeric_limits<int>::max());

// A read of the workstation's table table (its name in WorkstationSchema) by a session with more
// rights than the database's users, who own it: for a database whose facts nothing else records.
// The table is locked (ACCESS SHARE, without waiting: nobody may change it until the transaction
// open on db ends) before the catalog is asked, and the read may go only when it is a plain table
// whose columns are all of the catalog's own types, with no rule and no row security that would
// apply: a view, a rule, a type's functions or a cast of its users', and the operators they bring,
// would run as whoever reads. The refusal in words naming the table and what was found; empty
// when the read may go. Needs an open transaction; the lock stays to its end.
QString UserTableReadRefusal(QSqlDatabase &db, const QString &table);

// items joined by ", ", the first limit of them, then "и еще N".
QString ShortList(const QStringList &items, int limit = 12);

} // namespace tarn
