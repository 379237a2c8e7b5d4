#pragma once

#include <QString>

namespace tarn {

// An outside schema-update library: a shared object in the program folder exporting
//
//     extern "C" bool UpdateVersion(int newVersion, int currentVersion,
//                                   const char *connectionName);
//
// connectionName is the QtSql connection name (UTF-8) of the calling thread's data module; the
// library reaches the database through QSqlDatabase::database(connectionName) in the same
// process, changes the schema and writes the new version to SYS/SCHEMA_VERSION. Loaded by
// absolute path only and unloaded after the call. One call; the thread of the connection.
class TSchemaUpdateLibrary final
{
public:
    enum class TState { NotFound, Loaded, Resolved, Failed };

    // path must be absolute; a relative one is refused (Failed) and never searched for.
    explicit TSchemaUpdateLibrary(QString path);
    Q_DISABLE_COPY_MOVE(TSchemaUpdateLibrary)

    // Loads, resolves UpdateVersion, calls it and unloads. False when the library is missing,
    // does not load, lacks the entry point or answers false; ErrorString then says why.
    bool UpdateVersion(int newVersion, int currentVersion, const QString &connectionName);

    TState State() const { return m_state; }
    const QString &ErrorString() const { return m_error; }

private:
    QString m_path;
    TState m_state = TState::NotFound;
    QString m_error;
};

} // namespace tarn
