// The owner register reader: a file read as an owner list (order 62) into a scratch SQLite
// database built from the schema, through the kind's real load (header, register lists,
// removed and added owners with every block, the trailer, the rests of the list). Every input
// runs in a transaction that is rolled back, so each starts from the same database.
#include "fuzz_support.h"

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <ownerlists/register/order62_unloader.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDocId = 1;

// The database and the thread's data module, made once for the process.
void prepareDatabase()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    const QString file = tarn::fuzz::WorkDir() + u"/register.db"_s;
    tarn::CreateSqliteDatabaseFile(file);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fuzz"_s);
    db.setDatabaseName(file);
    if (!db.open())
        qFatal("the scratch database does not open");
    tarn::RegisterSqliteFunctions(db);
    QSqlQuery(db).exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, "
                       "keep_status, doc_num, doc_read) values (1, '2024-03-01 00:00:00', 'ORDER', "
                       "'EDIT', 'WORK', 'F-1', 'N')"_s);
    tarn::InitThreadDU(u"fuzz"_s);
    tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
    // Made before the first transaction: it opens a connection of its own.
    tarn::GetCounterList(u"fuzz"_s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    prepareDatabase();
    const QString path =
        tarn::fuzz::WriteInputFile(u"register.xml"_s, tarn::fuzz::InputBytes(data, size));
    static const tarn::TORDER62v1Unloader kind;
    tarn::TTransactionScope transaction; // never committed: every input is taken back
    try {
        kind.LoadDoc(path, kDocId, 0);
    } catch (const tarn::Exception &) {
    }
    return 0;
}
