#pragma once

#include <QList>
#include <QSqlDatabase>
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

// The statements that drop the workstation's objects from the current schema, if they are
// there, and the function earlier server forms made: views, then tables, then sequences, each
// kind in one statement and without CASCADE, so that an object of another program that depends
// on one of them makes the server refuse (SQLSTATE 2BP01) instead of being dropped with it.
QStringList ProgramObjectDrops();

// Everything in the database that is not the workstation's, as the user reads it ("таблица
// precious", "схема other", "функция other.f"): schemas besides public, extensions, tables,
// views, sequences, routines and types of any schema but the server's own. Parts of other
// objects (indexes, a table's row type, an identity column's sequence, an extension's members)
// go with their object and are not named. Names outside the current schema are qualified.
QStringList OtherObjects(const QSqlDatabase &db);

// items joined by ", ", the first limit of them, then "и еще N".
QString ShortList(const QStringList &items, int limit = 12);

} // namespace tarn
