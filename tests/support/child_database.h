#pragma once

#include <foundation/dm/sql_dialect.h>

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace tarn::test {

// A test's child process working on its parent's database, file or server: the parent hands
// the connection over in the child's environment (PassDatabaseToChild), the child opens it as
// the parent reached it (OpenParentDatabase).

inline const std::array<const char *, 7> &ParentDatabaseVariables()
{
    static const std::array<const char *, 7> names = {
        "TARN_PARENT_DB_DRIVER", "TARN_PARENT_DB_NAME",     "TARN_PARENT_DB_HOST",
        "TARN_PARENT_DB_PORT",   "TARN_PARENT_DB_USER",     "TARN_PARENT_DB_PASSWORD",
        "TARN_PARENT_DB_OPTIONS"};
    return names;
}

inline void PassDatabaseToChild(const QSqlDatabase &db, QProcessEnvironment &environment)
{
    const QString values[] = {db.driverName(), db.databaseName(),
                              db.hostName(),   db.port() > 0 ? QString::number(db.port()) : QString(),
                              db.userName(),   db.password(),
                              db.connectOptions()};
    for (size_t i = 0; i < ParentDatabaseVariables().size(); ++i)
        environment.insert(QString::fromLatin1(ParentDatabaseVariables()[i]), values[i]);
}

// True when the process was started with a parent's database.
inline bool HasParentDatabase()
{
    return !qEnvironmentVariableIsEmpty(ParentDatabaseVariables()[0]);
}

// Opens the parent's database under connectionName, with the file database's own functions;
// false when it does not open.
inline bool OpenParentDatabase(const QString &connectionName)
{
    const auto value = [](size_t i) { return qEnvironmentVariable(ParentDatabaseVariables()[i]); };
    QSqlDatabase db = QSqlDatabase::addDatabase(value(0), connectionName);
    db.setDatabaseName(value(1));
    db.setHostName(value(2));
    if (!value(3).isEmpty())
        db.setPort(value(3).toInt());
    db.setUserName(value(4));
    db.setPassword(value(5));
    db.setConnectOptions(value(6));
    if (!db.open())
        return false;
    if (db.driverName() == QStringLiteral("QSQLITE"))
        RegisterSqliteFunctions(db);
    return true;
}

} // namespace tarn::test
