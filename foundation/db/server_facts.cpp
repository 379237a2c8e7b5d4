#include "server_facts.h"

#include "statement.h"

#include <platform/core/exceptions.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QStringList>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr double FactsBytesPerMB = 1048576.0;

// The first row of statement, or empty when it gives none; a failure throws.
static std::optional<QSqlRecord> FactsFirstRow(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    RunStatement(query, statement);
    if (!query.next())
        return std::nullopt;
    return query.record();
}

static qint64 FactsRoundMB(double bytes)
{
    return std::llround(bytes / FactsBytesPerMB);
}

int GetSQLServerEngineEdition(const QSqlDatabase &db)
{
    static constexpr QStringView sql = u"select version() as t";
    const std::optional<QSqlRecord> row = FactsFirstRow(db, sql.toString());
    if (!row || !row->value(u"t"_s).toString().startsWith(u"PostgreSQL "_s))
        throw Exception(u"Не удалось определить версию PostgreSQL."_s);
    return PgEngineEdition;
}

int SQLServerEditionClass(int engineEdition)
{
    switch (engineEdition) {
    case 1:
        return 0;
    case 4:
        return 1;
    default:
        return 2;
    }
}

int GetSQLServerEdition(const QSqlDatabase &db)
{
    return SQLServerEditionClass(GetSQLServerEngineEdition(db));
}

bool IsSQLServerExpress(const QSqlDatabase &db)
{
    return GetSQLServerEdition(db) == 1;
}

qint64 GetSQLServerDataSizeMB(const QSqlDatabase &db)
{
    static constexpr QStringView sql = u"select pg_database_size(current_database()) as t";
    const std::optional<QSqlRecord> row = FactsFirstRow(db, sql.toString());
    return row ? FactsRoundMB(row->value(u"t"_s).toDouble()) : 0;
}

std::optional<qint64> GetDataDriveFreeMB(const QSqlDatabase &db)
{
    // pg_settings leaves out, without an error, the settings a role may not read; show or
    // current_setting would fail instead and abort the caller's transaction. A server
    // reached through a socket has no server address; the folder of a server on another
    // computer may exist here by chance (same installation layout), so it is not measured.
    static constexpr QStringView sql = uR"(select setting as data_directory,
       coalesce(inet_server_addr() <<= inet '127.0.0.0/8'
                or inet_server_addr() = inet '::1', true) as local_server
  from pg_settings
 where name = 'data_directory')";
    const std::optional<QSqlRecord> row = FactsFirstRow(db, sql.toString());
    if (!row || !row->value(u"local_server"_s).toBool())
        return std::nullopt;
    const QString folder = row->value(u"data_directory"_s).toString();
    if (folder.isEmpty() || !QDir(folder).exists())
        return std::nullopt;
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return FactsRoundMB(static_cast<double>(storage.bytesAvailable()));
}

TServerVersion PgServerVersionFromNumber(int versionNum)
{
    // Since 10 the number is major * 10000 + minor; before, x * 10000 + y * 100 + z.
    if (versionNum >= 100000)
        return {versionNum / 10000, versionNum % 10000, 0};
    return {versionNum / 10000, versionNum / 100 % 100, versionNum % 100};
}

std::optional<TServerVersion> GetSQLServerVersion(const QSqlDatabase &db)
{
    static constexpr QStringView sql = u"select current_setting('server_version_num') as t";
    try {
        const std::optional<QSqlRecord> row = FactsFirstRow(db, sql.toString());
        bool ok = false;
        const int number = row ? row->value(u"t"_s).toString().toInt(&ok) : 0;
        if (!ok || number <= 0)
            return std::nullopt;
        return PgServerVersionFromNumber(number);
    } catch (const EDatabaseError &) {
        return std::nullopt;
    }
}

std::optional<TServerVersion> ParseSQLServerProductVersion(const QString &productVersion)
{
    const QStringList parts = productVersion.split(u'.');
    if (parts.size() < 3)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return TServerVersion{numbers[0], numbers[1], numbers[2]};
}

int SQLServerReleaseOf(const QString &productVersion)
{
    const std::optional<TServerVersion> version = ParseSQLServerProductVersion(productVersion);
    if (!version)
        return 0;
    switch (version->majorNumber) {
    case 8:
        return 1;
    case 9:
        return 2;
    case 10:
        return version->minorNumber < 50 ? 3 : 4;
    default:
        return 0;
    }
}

int GetSQLServerRelease(const QSqlDatabase &db)
{
    // PostgreSQL's 9.x and 10 would fall into SQL Server's classes by number alone.
    Q_UNUSED(db);
    return 0;
}

} // namespace tarn
