/*
 * Decides whether statement handles made by Qt's SQLite driver may be passed to the linked C
 * library. The answer sits in one process-wide atomic: the first open driver settles it by
 * comparing both libraries' identities, and later calls just read it until SetSqliteStraightPath
 * replaces it.
 */
#include "sqlite_library.h"

#include <foundation/log/tarn_log.h>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <atomic>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::atomic<TSqliteStraightPath> g_straightPath{TSqliteStraightPath::Unset};

TSqliteLibraryId LinkedSqliteLibrary()
{
    return {QString::fromLatin1(sqlite3_libversion()), QString::fromLatin1(sqlite3_sourceid())};
}

TSqliteLibraryId DriverSqliteLibrary(const QSqlDriver &driver)
{
    // The query takes ownership of the result, so no connection name is needed.
    QSqlQuery query(driver.createResult());
    if (!query.exec(u"select sqlite_version(), sqlite_source_id()"_s) || !query.next())
        return {};
    return {query.value(0).toString(), query.value(1).toString()};
}

TSqliteStraightPath SetSqliteStraightPath(TSqliteStraightPath path)
{
    return g_straightPath.exchange(path);
}

bool SqliteStraightPathUsable(const QSqlDriver &driver)
{
    // Relaxed is enough: the value guards no other data.
    const TSqliteStraightPath known = g_straightPath.load(std::memory_order_relaxed);
    if (known != TSqliteStraightPath::Unset)
        return known == TSqliteStraightPath::Usable;
    // Leaves the decision Unset, so a later call with an open driver still settles it.
    if (!driver.isOpen())
        return false;
    const TSqliteLibraryId own = LinkedSqliteLibrary();
    const TSqliteLibraryId drivers = DriverSqliteLibrary(driver);
    // A failed driver query gives empty strings, which never match, so ThroughQt is stored.
    const bool same = own == drivers;
    TSqliteStraightPath expected = TSqliteStraightPath::Unset;
    // Two threads may ask at once: the first answer stands, and is logged once.
    if (g_straightPath.compare_exchange_strong(
            expected, same ? TSqliteStraightPath::Usable : TSqliteStraightPath::ThroughQt) &&
        !same)
        WriteLog(u"SQLite: драйвер Qt использует другую библиотеку SQLite (%1 %2), чем программа "
                 "(%3 %4); запросы к файловой базе выполняются только через драйвер Qt"_s.arg(
                     drivers.Version, drivers.SourceId, own.Version, own.SourceId));
    // Read again, since another thread's answer may have won the exchange.
    return g_straightPath.load() == TSqliteStraightPath::Usable;
}

} // namespace tarn
