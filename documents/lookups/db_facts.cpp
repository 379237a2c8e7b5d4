/*
 * Classifies the database behind the calling thread's data module into the kind numbers that index
 * the size tables, gives that kind a display name, and measures and judges the size. Kind and size
 * are worked out afresh on each call; nothing is cached here.
 */
#include "db_facts.h"

#include <foundation/data/db_kind.h>
#include <foundation/db/server_facts.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <QFileInfo>
#include <QSqlDatabase>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QSqlDatabase dbFactsConnection()
{
    // Without a data module the name is empty. The false keeps Qt from opening a closed connection
    // during the lookup.
    const TDU *du = DU();
    return QSqlDatabase::database(du ? du->Connection() : QString(), false);
}

static int dbFactsKindOf(const QSqlDatabase &db)
{
    if (DbKindOf(db) != TDBKind::PostgreSQL)
        return kDBKindFile;
    switch (GetSQLServerEdition(db)) {
    case 0:
        return kDBKindDesktopEngine;
    case 1:
        // Only release 10.50 of the express edition has the larger limit.
        return GetSQLServerRelease(db) == 4 ? kDBKindExpress1050 : kDBKindExpress;
    case 2:
        return kDBKindUnlimited;
    default:
        return kDBKindFile;
    }
}

int GetDBServerKind()
{
    return dbFactsKindOf(dbFactsConnection());
}

QString GetDBKindName()
{
    // The names say what actually stores the data; the server kinds that this platform never
    // reports keep the names of the editions whose limits they carry.
    switch (GetDBServerKind()) {
    case kDBKindFile:
        return u"SQLite"_s;
    case kDBKindDesktopEngine:
        return u"MS SQL Server 2000 Desktop Engine (MSDE 2000)"_s;
    case kDBKindExpress:
    case kDBKindExpress1050:
        return u"MS SQL Server 2005 Express Edition"_s;
    case kDBKindUnlimited:
        return u"PostgreSQL"_s;
    default:
        return {};
    }
}

QString GetDBKindCaption()
{
    return u"СУБД - %1"_s.arg(GetDBKindName());
}

TDBSizeVerdict JudgeDatabaseSize(int kind, qint64 sizeMB)
{
    // The range test must come first, because the kind then indexes both tables. For kind 0, 724
    // MB is still Fine and 725 MB is NearLimit.
    if (kind < 0 || kind >= int(DBSizeLimitsMB.size()) || DBSizeLimitsMB[size_t(kind)] == 0)
        return TDBSizeVerdict::Fine;
    if (sizeMB > DBSizeWarningsMB[size_t(kind)])
        return TDBSizeVerdict::NearLimit;
    return TDBSizeVerdict::Fine;
}

qint64 GetDatabaseSizeMB(const QSqlDatabase &db)
{
    if (DbKindOf(db) == TDBKind::PostgreSQL)
        return GetSQLServerDataSizeMB(db);
    const TTARNParamStore *settings = SettingsStore();
    const QFileInfo file(settings ? settings->GetStr(u"DatabaseFile"_s) : QString());
    // An unset path and a missing file both count as size 0.
    if (file.filePath().isEmpty() || !file.isFile())
        return 0;
    // Halves round up: 1572864 bytes are 1.5 MB and give 2.
    return std::llround(double(file.size()) / 1048576.0);
}

} // namespace tarn
