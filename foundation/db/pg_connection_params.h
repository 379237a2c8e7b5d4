#pragma once

#include <QString>

#include <optional>

class QSqlDatabase;

namespace tarn {

class TUDLFile;

// Where and as whom a PostgreSQL connection logs in: what a ".udl" connection file says,
// read for the QPSQL driver. A plain value; the password is never logged or shown.
struct TPgConnectionParams
{
    // Host name, address or the folder of the server's Unix socket; empty: the driver's default
    // (the local socket).
    QString host;
    // Empty: the driver's default port.
    std::optional<int> port;
    QString database;
    QString user;
    QString password;
    // The operating-system user logs in (PostgreSQL peer or GSSAPI authentication): user is
    // that user's name and no password is sent.
    bool osAuthentication = false;

    bool operator==(const TPgConnectionParams &) const = default;
};

// The oldest server the programs work with, as PQserverVersion numbers it: PostgreSQL 14, the
// first that takes client_connection_check_interval, which every session of theirs sets.
inline constexpr int kMinimumPgServerVersion = 140000;

// The provider name written into the connection files this program makes. Files made
// elsewhere keep the provider they hold; nothing reads it.
QString PgUdlProviderName();

// Where params lead, for the user (a caption, a failure message): the database in double
// quotes, " на сервере " and host[:port], or " на локальном сервере" without a host. Never the
// login or password.
QString PgServerDescription(const TPgConnectionParams &params);

// "Data Source" is host[,port], "Initial Catalog" the database, "User ID" and "Password" the
// login; "Integrated Security" exactly "SSPI" means osAuthentication, with user the process's
// user and no password whatever the file says. Missing items give empty values. Throws
// EConvertError naming the Data Source when its port is not a number from 1 to 65535.
TPgConnectionParams PgConnectionParamsFromUDL(const TUDLFile &udl);

// The items of a connection file for params, in the order the Windows data-link tool writes
// them: Provider, then Integrated Security=SSPI or Password and User ID, then Initial Catalog
// and Data Source. Empty values are left out; values are quoted where needed. With
// osAuthentication neither user nor password is written. Throws EArgumentError when the host
// holds a comma (it would read back as a port).
TUDLFile UDLFileFromPgConnectionParams(const TPgConnectionParams &params,
                                       const QString &provider = PgUdlProviderName());

// Sets host, port, database, user and password of db, which must use the driver "QPSQL";
// does not open it. With osAuthentication the password is cleared and an empty user becomes
// GetWindowsUserName() (the effective operating-system user). Throws EArgumentError for another
// driver.
void ApplyPgConnectionParams(QSqlDatabase &db, const TPgConnectionParams &params);

} // namespace tarn
