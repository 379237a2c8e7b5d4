/*
 * Carries PostgreSQL login settings between a connection file's items, a plain parameter value and
 * a QSqlDatabase. Reading splits Data Source into host and port, and writing joins them again, so
 * what is written reads back the same way. A missing port stays an empty optional until the
 * settings are applied to the database object. With osAuthentication the login name is taken from
 * the process's user, and the file's password is neither read nor written.
 */
#include "pg_connection_params.h"

#include "udl_file.h"

#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString PgUdlProviderName()
{
    return u"PostgreSQL"_s;
}

QString PgServerDescription(const TPgConnectionParams &params)
{
    const QString database = u'"' + params.database + u'"';
    if (params.host.isEmpty())
        return database + u" на локальном сервере"_s;
    const QString port = params.port ? u":"_s + QString::number(*params.port) : QString();
    return database + u" на сервере "_s + params.host + port;
}

// host[,port]: the port follows the last comma, as in SQL Server's own form.
static void PgParamsReadDataSource(const QString &dataSource, TPgConnectionParams &params)
{
    const qsizetype comma = dataSource.lastIndexOf(u',');
    // Without a comma the port stays empty. "db1,5433" gives host "db1" and port 5433, ",5433" an
    // empty host with that port, and "db1," throws because empty text is no number.
    if (comma < 0) {
        params.host = dataSource.trimmed();
        return;
    }
    params.host = dataSource.first(comma).trimmed();
    bool ok = false;
    const int port = dataSource.sliced(comma + 1).trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw EConvertError(
            u"Неверный порт сервера в параметре Data Source файла подключения: %1"_s.arg(
                dataSource));
    params.port = port;
}

TPgConnectionParams PgConnectionParamsFromUDL(const TUDLFile &udl)
{
    TPgConnectionParams params;
    PgParamsReadDataSource(udl.FindValue(u"Data Source"_s).value_or(QString()), params);
    params.database = udl.FindValue(u"Initial Catalog"_s).value_or(QString());
    // A missing item is an empty optional, which compares unequal to the text, so the login then
    // goes by user and password.
    params.osAuthentication = udl.FindValue(u"Integrated Security"_s) == u"SSPI"_s;
    if (params.osAuthentication) {
        params.user = GetWindowsUserName();
    } else {
        params.user = udl.FindValue(u"User ID"_s).value_or(QString());
        params.password = udl.FindValue(u"Password"_s).value_or(QString());
    }
    return params;
}

static void PgParamsAddItem(QStringList &items, const QString &name, const QString &value)
{
    // Leaving an empty value out loses nothing: the reader turns a missing item back into an empty
    // string.
    if (!value.isEmpty())
        items.append(name + u'=' + QuoteConnectionValue(value));
}

TUDLFile UDLFileFromPgConnectionParams(const TPgConnectionParams &params, const QString &provider)
{
    // The reader takes everything after the last comma for the port.
    if (params.host.contains(u','))
        throw EArgumentError(u"Имя сервера не может содержать запятую: %1"_s.arg(params.host));
    QStringList items{u"Provider="_s + provider};
    if (params.osAuthentication) {
        items.append(u"Integrated Security=SSPI"_s);
        items.append(u"Persist Security Info=False"_s);
    } else {
        PgParamsAddItem(items, u"Password"_s, params.password);
        items.append(params.password.isEmpty() ? u"Persist Security Info=False"_s
                                               : u"Persist Security Info=True"_s);
        PgParamsAddItem(items, u"User ID"_s, params.user);
    }
    PgParamsAddItem(items, u"Initial Catalog"_s, params.database);
    const QString port = params.port ? u","_s + QString::number(*params.port) : QString();
    // An empty host with port 5433 is still written, as ",5433"; the item is dropped only when
    // both are empty.
    PgParamsAddItem(items, u"Data Source"_s, params.host + port);
    return TUDLFile::FromItems(items);
}

void ApplyPgConnectionParams(QSqlDatabase &db, const TPgConnectionParams &params)
{
    // Checked before the first setter, so a refused db keeps its settings.
    if (db.driverName() != u"QPSQL")
        throw EArgumentError(
            u"Соединение %1 не использует драйвер PostgreSQL"_s.arg(db.connectionName()));
    db.setHostName(params.host);
    // -1 is Qt's value for the driver's default port; setting it also clears a port set earlier.
    db.setPort(params.port.value_or(-1));
    db.setDatabaseName(params.database);
    if (params.osAuthentication) {
        db.setUserName(params.user.isEmpty() ? GetWindowsUserName() : params.user);
        db.setPassword(QString());
    } else {
        db.setUserName(params.user);
        db.setPassword(params.password);
    }
}

} // namespace tarn
