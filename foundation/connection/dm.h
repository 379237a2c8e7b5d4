#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tarn {

class TConnectionCollection;
class TFileDatabaseShare;
class TLock;

// The connection data module: the workstation's main database connection "Prior" (the GUI
// thread's connection), the start-up login with its session lock, the additional connections
// of background threads, the user's properties and the SQL trace of its connections.
//
// The file database ("ACCESS") is the SQLite file of setting DatabaseFile; the server database
// ("SQLSERVER") is the PostgreSQL database that the connection file beside the program names
// (GetUDLFileName). Setting CurrentDB chooses.
//
// Owner: the program entry, which creates it after the GUI thread's data module and before the
// main window, calls DataModuleCreate, and destroys it after the main window. One instance at a
// time (Dm()). GUI thread only, except GetAdditionalConnections().
class TDm final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDm)

public:
    explicit TDm(QObject *parent = nullptr);
    // Records the logout, frees the counter list, drops this workstation's lock rows and closes
    // every connection. Failures go to the log. The program's own clean-up (settings, log,
    // temporary files) is the program entry's next step, not this one's.
    ~TDm() override;

    // The QtSql name of the main connection.
    static QString PriorConnectionName();

    // The start-up: settings, log, the main connection with the login dialog, the user check,
    // the session row, the schema check and the session lock, then the counter list. False
    // when any of it failed (the user has been told); the main connection is then closed.
    bool DataModuleCreate();

    // Builds and opens the named connection from the settings (for the main connection also
    // the program-wide database kind); askLogin allows the login dialog. Failures are shown
    // as a logged warning and answered false; a missing file database is refused, never
    // created.
    bool OpenConnection(const QString &connectionName, bool askLogin);
    // Closes everything and opens the main connection again, mode 0 shared, 1 exclusive (the
    // file database only: no other connection may read or write it meanwhile, the program's
    // own connections of other threads included, see TConnectionRegistry::CloseAll). True when
    // the mode was granted and the session lock taken again. An exclusive mode that cannot be
    // had, another program having the file open among them (TFileDatabaseShare), falls back
    // to shared (false); a failure of that fallback is thrown. While another thread holds a
    // connection open, mode 1 throws Exception naming it and changes nothing.
    bool ReopenDatabase(int mode);
    // Drops this workstation's lock rows when the session lock is held, frees it, closes the
    // main connection and this thread's additional connections. Failures go to the log.
    void CloseConnections();
    // True when the session lock is held or has now been taken (stale rows of this
    // workstation removed first, unless another copy of the program runs for this user on
    // this computer: refused then); a refusal has been shown. Throws the database errors.
    bool TakeSessionLock();

    bool Connected() const;
    // What the main connection opens, for the log: "Data Source=<file>;Mode=<mode>;" for the
    // file database, "FILE NAME=<connection file>" for the server. Never a password.
    QString ConnectionString() const;

    // The current user's own property (group_id null, user_id = setting UserID), name matched
    // without regard to case; '' when there is none. Throws the database errors.
    QString GetUserProp(const QString &name);
    // Updates that row, or adds it with the name in upper case.
    void SetUserProp(const QString &name, const QString &value);

    // Any thread.
    TConnectionCollection &GetAdditionalConnections() { return *m_additionalConnections; }
    // "" for the main connection, "$<number>" for an additional one.
    QString ConnectionTag(const QString &connectionName) const;

private:
    bool openFileDatabase(const QString &connectionName, bool askLogin);
    bool openServerDatabase(const QString &connectionName, bool askLogin);
    bool loginGoesOn(bool askLogin, const QString &databaseName);
    void openSharedOrExclusive(int mode);
    // Takes the main connection's lock on the file database in the share mode, giving up the
    // one it held; throws EDatabaseError when another program's excludes it.
    void holdFileShare(const QString &databaseFile, int mode);
    // holdFileShare for the shared start, asking the user to wait while another program has
    // the file to itself; false when he gave up.
    bool shareFileAfterCompaction(const QString &databaseFile);
    bool finishStartup();
    void initCounterList();

    std::unique_ptr<TConnectionCollection> m_additionalConnections;
    std::unique_ptr<TLock> m_sessionLock;
    // Held while the main connection has the file database open.
    std::unique_ptr<TFileDatabaseShare> m_fileShare;
    int m_shareMode = 0;     // of the file database: 0 shared, 1 exclusive
    QString m_connectString; // as ConnectionString answers it
};

// The connection data module, or null when there is none.
TDm *Dm();

// The connection file of the server database: the program file with the extension ".udl".
QString GetUDLFileName();

} // namespace tarn
