// Importing 2,000 exchange agreements of a day (an ODBC source over a SQLite file):
// ImportAgreementsFromRTS (the agreements read, each one's duplicate, seller, buyer and security
// looked up, the order written with its number drawn, one transaction per agreement) against a
// bare QSqlQuery loop doing the same reads, lookups and inserts in one run. Prints both figures
// and fails when the import takes more than twice as long.

#include <documents/manager/rts_import.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times two ways of turning the same exchange rows into orders and compares them. One lazily built
// fixture holds the target database and writes a SQLite source that both benchmarks reach over
// ODBC, one through a UDL file, the other by a connection string. Before each timed pass the
// fixture clears the order tables and resets the number counter, so neither benchmark meets the
// other's rows. A pass that makes fewer or more orders than the source has rows ends the process.
// The application object has to exist before the fixture is built and outlive it.
constexpr int kAgreements = 2000;
// Has to match the agrtime literal in writeSource, 2024-03-05 00:00:00; otherwise the bare select
// returns no row and its count check fails.
const QDate kDay(2024, 3, 5);

// For SQL without bound values. qFatal ends the process, so a failed setup step cannot leave a
// benchmark timing half-filled tables.
void execOrDie(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
}

// Preparing once leaves only binding and executing to be paid per row. The query belongs to the
// connection passed in and has to be destroyed before that connection is removed.
QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s not prepared", qPrintable(sql));
    return query;
}

// Runs a query filled with addBindValue. Exec also sets the positional bind counter back to the
// start, so the next row's values overwrite the old ones from the first placeholder on and nothing
// needs clearing.
void execPrepared(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("%s failed", qPrintable(query.lastQuery()));
}

// The workstation's file database with the two order types, the codes and the settlement bank,
// and the exchange's database of kAgreements agreements of the day with its connection file.
class TRtsWorld
{
public:
    // The rows inserted here are the ones the lookups need: RTS_OWN leads to DEP000000001, RTS_BUY
    // to DEP000000002 and RTS_SEC to RU0001, the codes that every source row carries.
    TRtsWorld()
    {
        QSqlQuery query(m_database.db());
        for (const QString &sql :
             {u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
              "body_table) values (9162, '16/2', 'Y', 'order170'), (9163, '16/3', 'Y', "
              "'order170')"_s,
              u"insert into persons (person_code, short_name, rts_code) values "
              "('DEP000000001', 'Мы', 'RTS_OWN'), ('DEP000000002', 'Покупатель', 'RTS_BUY')"_s,
              u"insert into securities (security_c, short_name, rts_code) values "
              "('RU0001', 'Акция', 'RTS_SEC')"_s})
            execOrDie(query, sql);
        tarn::CreateSettingsStore();
        // The bare loop writes the same user, 1, as a literal in created_by and user_id.
        tarn::SettingsStore()->SetInt(u"UserID"_s, 1);
        tarn::InitThreadDU(m_database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
        // This is the person behind RTS_OWN, so the own side is the seller in every agreement.
        tarn::SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
        // Equals the cor_acc of bank B1, which both bank columns of every source row refer to.
        tarn::SetControlVar(u"SYS"_s, u"RTS_BANK_CORR_ACC"_s, u"30101810400000000225"_s);
        tarn::SetControlVar(u"SYS"_s, u"RTS_BANK_BIC"_s, u"044525225"_s);
        writeSource();
    }
    // Undoes the constructor in reverse, the settings store last. Members are destroyed after this
    // body, so the connection named to InitThreadDU still exists while these calls run.
    ~TRtsWorld()
    {
        tarn::FreeCounterList();
        tarn::FreeThreadDU();
        tarn::FreeSettingsStore();
    }
    Q_DISABLE_COPY_MOVE(TRtsWorld)

    QSqlDatabase Db() const { return m_database.db(); }
    const QString &Udl() const { return m_udl; }
    const QString &SourceFile() const { return m_source; }

    // Gives every pass the same empty start, so the duplicate check finds nothing. Callers pause
    // the timer around it. The tables that carry a doc_id are emptied before documents.
    void EmptyOrders()
    {
        QSqlQuery query(Db());
        // Comes before s_counters is rewritten, so the counter list is not kept across the change.
        tarn::FreeCounterList();
        for (const QString &table : {u"order_sec"_s, u"order170"_s, u"orders"_s,
                                     u"s_change_log"_s, u"documents"_s, u"s_counters"_s})
            execOrDie(query, u"delete from "_s + table);
        // The bare loop's draw is an update: without this row it would match nothing and still
        // report success. The date is the first of January of the current year, for example
        // 2025-01-01 00:00:00 in 2025.
        execOrDie(query, u"insert into s_counters (counter_id, counter_value, counter_date, "
                         "period) values ('ORDER_NUM', 0, '"_s +
                             QString::number(QDate::currentDate().year()) +
                             u"-01-01 00:00:00', '3')"_s);
    }

private:
    void writeSource()
    {
        m_source = m_home.filePath(u"rts.db"_s);
        {
            // The inner block destroys the connection object and its queries before removeDatabase
            // runs; Qt warns about a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rts-bench-source"_s);
            db.setDatabaseName(m_source);
            if (!db.open())
                qFatal("source not opened");
            QSqlQuery query(db);
            execOrDie(query, u"create table bank (code varchar(10), cor_acc varchar(20))"_s);
            execOrDie(query, u"insert into bank values ('B1', '30101810400000000225')"_s);
            execOrDie(query,
                      u"create table agr (agrnum varchar(30), sparnm_c varchar(12), bparnm_c "
                      "varchar(12), baccnb varchar(35), saccnb varchar(35), dealpr numeric(18, "
                      "2), paycur varchar(3), srgagr varchar(20), brgagr varchar(20), issuec "
                      "varchar(12), unitsn integer, srgacc varchar(40), brgacc varchar(40), "
                      "settyp integer, regist_n varchar(10), paydat_d timestamp, deldat_d "
                      "timestamp, status integer, agrtime timestamp, bbankn_c varchar(10), "
                      "sbankn_c varchar(10))"_s);
            // One transaction covers all the inserts; without it SQLite would commit every row
            // separately.
            execOrDie(query, u"begin"_s);
            QSqlQuery insert = prepared(
                db, u"insert into agr values (?, 'RTS_OWN', 'RTS_BUY', '40702810900000000001', "
                    "'40702810900000000002', ?, 'RUB', 'SRG', 'BRG', 'RTS_SEC', ?, "
                    "'MS1234567891/ 10000000000000001', 'MS9876543214/ 20000000000000002', 2, "
                    "'ЖВТ', '2024-03-05 00:00:00', '2024-03-05 00:00:00', 132120707, "
                    "'2024-03-05 00:00:00', 'B1', 'B1')"_s);
            for (int n = 1; n <= kAgreements; ++n) {
                // Pads n to 13 digits: 1 gives AGR-0000000000001. The last 13 characters differ
                // for every row, and the deal number is built from them.
                insert.addBindValue(u"AGR-%1"_s.arg(n, 13, 10, QChar(u'0')));
                // Sum and quantity follow n, so agreement 7 has dealpr 7.55 and unitsn 7.
                insert.addBindValue(u"%1.55"_s.arg(n));
                insert.addBindValue(n);
                execPrepared(insert);
            }
            execOrDie(query, u"commit"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"rts-bench-source"_s);
        m_udl = m_home.filePath(u"rts.udl"_s);
        // Names the same driver and file as the connection string in BareLoop, so both sides pay
        // for the same ODBC road.
        tarn::TUDLFile::FromItems({u"Provider=MSDASQL.1"_s,
                                   u"Extended Properties=\"DRIVER=SQLite3;Database="_s + m_source +
                                       u"\""_s})
            .SaveToFile(m_udl);
    }

    tarn::test::TempProgramDir m_home;
    tarn::test::TempSqliteDatabase m_database;
    QString m_source;
    QString m_udl;
};

TRtsWorld &world()
{
    // Built on the first call and held by pointer, so it is not torn down with the statics after
    // main; main deletes it while the application object is alive.
    static auto *instance = new TRtsWorld;
    return *instance;
}

// The baseline. For each agreement it checks for a duplicate, draws a number, then writes one row
// each to documents, orders, order170, order_sec and s_change_log in a single transaction. Opening
// the connections and preparing the statements count in the time.
void BareLoop(benchmark::State &state)
{
    TRtsWorld &w = world();
    const QSqlDatabase db = w.Db();
    for (auto _ : state) {
        state.PauseTiming();
        w.EmptyOrders();
        state.ResumeTiming();
        {
            QSqlDatabase source = QSqlDatabase::addDatabase(u"QODBC"_s, u"rts-bench-bare"_s);
            source.setDatabaseName(u"DRIVER=SQLite3;Database="_s + w.SourceFile());
            if (!source.open())
                qFatal("ODBC source not opened");
            QSqlQuery agreements(source);
            // Rows are read once in order, so the driver need not keep them for scrolling back.
            agreements.setForwardOnly(true);
            // Decimals arrive as text, so a sum such as 7.55 does not pass through a double.
            agreements.setNumericalPrecisionPolicy(QSql::HighPrecision);
            agreements.prepare(
                u"select a.agrnum, a.sparnm_c, a.bparnm_c, a.baccnb, a.saccnb, a.dealpr, "
                "a.paycur, a.srgagr, a.brgagr, b1.cor_acc, b2.cor_acc, a.issuec, a.unitsn, "
                "a.srgacc, a.brgacc, a.settyp, a.regist_n, a.paydat_d, a.deldat_d, a.status, "
                "a.agrtime from ((agr a left join bank b1 on b1.code = a.bbankn_c) left join "
                "bank b2 on b2.code = a.sbankn_c) where a.agrtime >= ? and a.agrtime < ?"_s);
            // A half-open range, from 2024-03-05 inclusive to 2024-03-06 exclusive, takes in any
            // time of the day.
            agreements.addBindValue(kDay);
            agreements.addBindValue(kDay.addDays(1));
            execPrepared(agreements);
            // The order's number is drawn as the import draws it: on a connection of its own,
            // committed before the order's transaction starts.
            QSqlDatabase counters = QSqlDatabase::cloneDatabase(db, u"rts-bench-counter"_s);
            // cloneDatabase copies the connection settings only, so the clone has to be opened
            // itself.
            if (!counters.open())
                qFatal("counter connection not opened");
            QSqlQuery draw = prepared(counters, u"update s_counters set counter_value = "
                                                "counter_value + 1 where counter_id = 'ORDER_NUM'"_s);
            QSqlQuery duplicate =
                prepared(db, u"select count(*) from order170 where deal_num = ?"_s);
            QSqlQuery person =
                prepared(db, u"select person_code from persons where rts_code = ?"_s);
            QSqlQuery security =
                prepared(db, u"select security_c from securities where rts_code = ?"_s);
            // The returning clause hands back the new doc_id, which the other four inserts need,
            // without a second query.
            QSqlQuery document = prepared(
                db, u"insert into documents (doc_type, doc_num, doc_status, keep_status, "
                    "doc_date, doc_read) values ('ORDER', ?, 'EDIT', 'WORK', ?, 'N') "
                    "returning doc_id"_s);
            QSqlQuery order = prepared(
                db, u"insert into orders (doc_id, contrag_c, deposit_c, contr_d_id, createdate, "
                    "execute_dt, expirat_dt, created_by, order_desc_id) values (?, ?, "
                    "'QVT000000000', ?, ?, ?, ?, 1, 9162)"_s);
            // add_info is a literal and takes no bound value, so the thirteenth value bound goes
            // to base_on.
            QSqlQuery body = prepared(
                db, u"insert into order170 (doc_id, con_code, pay_sum, deal_num, deal_date, "
                    "pay_curr, dep_acc_c, cor_acc_c, sec_c, cor_sec_c, deponent1, deponent2, "
                    "add_info, base_on, sen_acc, sen_bic, rec_acc, rec_bic) values (?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)"_s);
            QSqlQuery line = prepared(db, u"insert into order_sec (doc_id, sec_code, sec_dir, "
                                          "quantity) values (?, ?, 'N', ?)"_s);
            QSqlQuery log = prepared(db, u"insert into s_change_log (doc_id, user_id, event_id, "
                                         "event_time) values (?, 1, 'CREATEDOC', ?)"_s);
            // Returns the first column as text, or a null string when no row matches. finish()
            // releases the result, so the statement does not stay active into the commit and can
            // be bound again.
            const auto lookup = [](QSqlQuery &query, const QVariant &key) {
                query.addBindValue(key);
                execPrepared(query);
                const QString value = query.next() ? query.value(0).toString() : QString();
                query.finish();
                return value;
            };
            int made = 0;
            const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
            while (agreements.next()) {
                // AGR-0000000000001 becomes RTS0000000000001.
                const QString number = u"RTS"_s + agreements.value(0).toString().right(13);
                // count(*) yields a row even when nothing matches, so the text is "0" for a new
                // agreement. Checking before the draw means a skipped agreement uses up no number.
                if (lookup(duplicate, number) != u"0"_s)
                    continue;
                // SQLite admits one writer at a time, so a draw made after the order's transaction
                // had written would run into its lock.
                execPrepared(draw);
                // db is const and transaction() is not; the copy refers to the same connection, so
                // the prepared queries fall inside the transaction.
                QSqlDatabase(db).transaction();
                const QString seller = lookup(person, agreements.value(1));
                const QString buyer = lookup(person, agreements.value(2));
                const QString sec = lookup(security, agreements.value(11));
                // The document number comes from made and runs from 1000 to 2999. The drawn
                // counter value is not read back; the draw only adds its cost to the pass.
                document.addBindValue(QString::number(1000 + made));
                document.addBindValue(now);
                execPrepared(document);
                document.next();
                const int docId = document.value(0).toInt();
                // An unfinished returning statement would still be active at the commit, and
                // SQLite refuses to commit while a write statement is in progress.
                document.finish();
                for (const QVariant &value :
                     {QVariant(docId), QVariant(seller), QVariant(QString::number(1000 + made)),
                      QVariant(now), QVariant(now), QVariant(now)})
                    order.addBindValue(value);
                execPrepared(order);
                const QString sellerAcc = agreements.value(13).toString();
                const QString buyerAcc = agreements.value(14).toString();
                // The order follows the placeholders of body. Each account string is split in two:
                // from "MS1234567891/ 10000000000000001" section() takes MS1234567891, and mid(14,
                // 17) skips those 12 characters, the slash and the space and takes
                // 10000000000000001.
                for (const QVariant &value :
                     {QVariant(docId), QVariant(buyer), agreements.value(5), QVariant(number),
                      QVariant(agreements.value(20).toDate().toString(Qt::ISODate)),
                      agreements.value(6), QVariant(sellerAcc.section(u'/', 0, 0)),
                      QVariant(buyerAcc.section(u'/', 0, 0)), QVariant(sellerAcc.mid(14, 17)),
                      QVariant(buyerAcc.mid(14, 17)), QVariant(seller), QVariant(buyer),
                      QVariant(agreements.value(7).toString() + agreements.value(8).toString()),
                      agreements.value(3), agreements.value(9), agreements.value(4),
                      agreements.value(10)})
                    body.addBindValue(value);
                execPrepared(body);
                line.addBindValue(docId);
                line.addBindValue(sec);
                line.addBindValue(agreements.value(12));
                execPrepared(line);
                log.addBindValue(docId);
                log.addBindValue(now);
                execPrepared(log);
                if (!QSqlDatabase(db).commit())
                    qFatal("not committed");
                ++made;
            }
            // A pass that skipped agreements would look faster than it is, so a wrong count stops
            // the run.
            if (made != kAgreements)
                qFatal("%d orders made", made);
        }
        // Possible only now that the block above has destroyed the connections and queries. The
        // next iteration adds both names again.
        QSqlDatabase::removeDatabase(u"rts-bench-bare"_s);
        QSqlDatabase::removeDatabase(u"rts-bench-counter"_s);
    }
}

void RtsImport(benchmark::State &state)
{
    TRtsWorld &w = world();
    // Both callbacks do nothing, so no log output is timed.
    const tarn::TRtsImportLog silent{[] {}, [](const QString &) {}};
    for (auto _ : state) {
        state.PauseTiming();
        w.EmptyOrders();
        state.ResumeTiming();
        // Made anew inside the timed part, as BareLoop opens its source there too, and destroyed
        // at the end of each iteration.
        const tarn::TRtsConnection connection(w.Udl());
        if (tarn::ImportAgreementsFromRTS(connection.Name(), kDay, silent).size() != kAgreements)
            qFatal("not every agreement imported");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt loads its SQL drivers as plugins and needs the application object for that, so the
    // fixture comes after app.
    world();
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 3, 0, 1);
    tarn::bench::RegisterFastestOf("RtsImport", RtsImport, 3, 0, 1);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareLoop", "RtsImport", "QSqlQuery loop over the same lookups and inserts",
         "ImportAgreementsFromRTS of 2,000 agreements", 2.0});
    // Has to be the last use of world(): the static pointer is not reset, so a later call would
    // return a destroyed object.
    delete &world();
    return code;
}
