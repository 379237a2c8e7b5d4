#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tarn {

// Where the move makes the workstation's tables and views, and what they may be bound to.
//
// A definition binds the functions, operators and types its names resolve to when it is made,
// and keeps them (a view, a default, a key by their oids). An exact match wins whatever the
// path: in the workstation's schema a user's `=(varchar, varchar)` would be bound into a view
// over the catalog's `text = text`, and run as whoever reads the view. So the move makes its
// definitions in a schema of its own, made empty in its transaction and searched alone after
// pg_catalog: only the catalog's functions and operators, and the move's own tables, can be
// found. Then the objects move into the workstation's schema, their bindings unchanged.

// While it lives, the transaction open on db makes its unqualified definitions in a new schema
// of the move's own, which alone is searched after pg_catalog (pg_temp last, for relations).
// MoveIntoWorkstationSchema ends it; otherwise the caller's transaction is to be rolled back.
class TDefinitionSchema final
{
public:
    // Throws EDatabaseError when the login may not create a schema in the database.
    explicit TDefinitionSchema(QSqlDatabase &db);
    ~TDefinitionSchema();
    Q_DISABLE_COPY_MOVE(TDefinitionSchema)

    const QString &Name() const { return m_name; }
    // Moves every table, view and sequence made here into the workstation's schema (a table's
    // indexes, keys, sequences and row type go with it), drops the schema and pins the path
    // again. Throws EDatabaseError (42P07: an object of the same name stands there).
    void MoveIntoWorkstationSchema();

private:
    QSqlDatabase &m_db;
    QString m_name;
    bool m_open = false;
};

// What the move's objects in the workstation's schema (its tables, views and sequences with
// their parts: columns, defaults, keys, indexes, rules, row types; and its routines) depend on
// besides the server's catalog and one another: a function, operator, cast, type, collation,
// aggregate, relation or anything else of the database's users, each as "представление
// q_deponents: operator public.=(character varying,character varying)". Empty when nothing.
// Reads the catalog only.
QStringList ForeignBindings(const QSqlDatabase &db);

// The refusal of a move whose objects ForeignBindings found bound (database is its caption):
// nothing is committed.
QString ForeignBindingsRefusal(const QString &database, const QStringList &bindings);

} // namespace tarn
