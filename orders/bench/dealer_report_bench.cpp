// A dealer's report of 200 payments with 50 owners each: SaveReport (the version's former rows
// deleted, every row inserted through the statement runner in one transaction) followed by
// LoadReport (the joined rows read back into the collection), against a bare loop that deletes
// and inserts the same rows with two prepared QSqlQuery statements in one transaction and then
// selects them and reads every value. Prints both figures and fails above 2x.

#include <orders/pages/redempt_report_items.h>

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

using tarn::TBcd;
using tarn::redempt::TOwnerItem;
using tarn::redempt::TPaymentCollection;
using tarn::redempt::TPaymentItem;

// 200 payments of 50 owners make 10,000 owner rows per pass. The two ids are also written as
// literal 1 in the SQL texts below, so a change here has to be made there too.
constexpr int kPayments = 200;
constexpr int kOwners = 50;
constexpr int kDocId = 1;
constexpr int kTranzitDocId = 1;

// The one fixture both benchmarks share: a temporary database with its version row, the thread's
// data module, the settings store and the generated report. The destructor body frees the store
// and the module while the database member still exists, since members die after it.
class TDealerBenchWorld
{
public:
    TDealerBenchWorld()
    {
        QSqlQuery query(m_database.db());
        if (!query.exec(u"insert into tranzit_docs (tranzit_doc_id, doc_id, is_current) values "
                        "(1, 1, 'Y')"_s))
            qFatal("%s", qPrintable(query.lastError().text()));
        tarn::InitThreadDU(m_database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
        tarn::CreateSettingsStore();
        for (int p = 0; p < kPayments; ++p) {
            TPaymentItem payment;
            payment.CbDocDate = QDate(2024, 3, 15);
            payment.PaymentType = u"1"_s;
            payment.PaymentDate = QDate(2024, 3, 14);
            // Padded to five digits: payment 7 gets 4-01-00007-A, so each payment has its own
            // number.
            payment.StateRegNum = u"4-01-%1-A"_s.arg(p, 5, 10, QChar(u'0'));
            payment.PaymentPerBond = *TBcd::FromText(u"35.50");
            // Runs from 1 to 20 and starts over: payment 19 gets 20 and payment 20 gets 1 again.
            payment.CouponNumber = p % 20 + 1;
            payment.DealerName = u"ООО \"Дилер\""_s;
            payment.DealerCode = u"DLR01"_s;
            for (int o = 0; o < kOwners; ++o) {
                TOwnerItem owner;
                owner.OwnerName = u"Владелец облигаций номер %1"_s.arg(o);
                // Numbered across the whole report, so no code repeats: the last owner, p = 199
                // and o = 49, gets 199 * 50 + 49 = 9999, written OWN000009999. The two numbers
                // below depend on o alone and recur in every payment.
                owner.OwnerCode = u"OWN%1"_s.arg(p * kOwners + o, 9, 10, QChar(u'0'));
                owner.Inn = u"77%1"_s.arg(o, 10, 10, QChar(u'0'));
                owner.DepoAccount = u"MS%1"_s.arg(o, 10, 10, QChar(u'0'));
                owner.SecQuantity = 10 + o;
                // Goes from 100.50 for the first owner to 149.50 for the last.
                owner.PaymentAmount = *TBcd::FromText(QString(QString::number(100 + o) + u".50"_s));
                owner.Remark = u"1"_s;
                payment.Owners.append(owner);
            }
            m_items.append(payment);
        }
        // Comes before the Append calls because loading replaces what the collection holds.
        m_report.LoadReport(kDocId, nullptr); // the version's id; no rows yet
        for (const TPaymentItem &payment : m_items)
            m_report.Append(payment);
    }
    ~TDealerBenchWorld()
    {
        tarn::FreeSettingsStore();
        tarn::FreeThreadDU();
    }
    Q_DISABLE_COPY_MOVE(TDealerBenchWorld)

    QSqlDatabase Db() const { return m_database.db(); }
    TPaymentCollection &Report() { return m_report; }
    // The report as made, kept apart from the collection that loading replaces.
    const QList<TPaymentItem> &Items() const { return m_items; }

private:
    // Members are destroyed in reverse order, so the program directory outlasts the database and
    // the report.
    tarn::test::TempProgramDir m_home;
    tarn::test::TempSqliteDatabase m_database;
    TPaymentCollection m_report;
    QList<TPaymentItem> m_items;
};

// Built on the first call, which must come after the QCoreApplication exists because Qt's SQL
// drivers need it. Nothing frees it automatically: main deletes it, and the pointer is not reset,
// so world() must not be used after that.
TDealerBenchWorld &world()
{
    static auto *made = new TDealerBenchWorld;
    return *made;
}

// A failed statement ends the program, so a run that did less work cannot pass for a fast one.
void run(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("%s: %s", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

void BareLoop(benchmark::State &state)
{
    const QSqlDatabase db = world().Db();
    const QList<TPaymentItem> &items = world().Items();
    // Gives a date as text with a midnight time: 15 March 2024 becomes 2024-03-15 00:00:00.
    const auto date = [](const QDate &d) { return d.toString(u"yyyy-MM-dd 00:00:00"_s); };
    for (auto _ : state) {
        // transaction() is not const and db is, so a copy is used; copies of a QSqlDatabase share
        // one connection.
        QSqlDatabase(db).transaction();
        QSqlQuery query(db);
        query.exec(u"delete from rd_owners where tranzit_doc_id = 1"_s);
        query.exec(u"delete from rd_payments where tranzit_doc_id = 1"_s);
        // Preparing falls inside the timed loop, once per pass for each statement, and is then
        // spread over 200 payment and 10,000 owner inserts.
        QSqlQuery payment = prepared(
            db, u"insert into rd_payments (tranzit_doc_id, payment_id, cb_doc_date, "
                "payment_type, payment_date, state_reg_num, payment_per_bond, coupon_number, "
                "pnonpayment_amount, dealer_name, dealer_code) values (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)"_s);
        QSqlQuery owner = prepared(
            db, u"insert into rd_owners (tranzit_doc_id, payment_id, owner_id, owner_name, "
                "owner_code, inn, depo_account, sec_quantity, payment_amount, remark) values "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (int p = 0; p < items.size(); ++p) {
            const TPaymentItem &item = items.at(p);
            // The payment row stores the total of its owners. With amounts of 100.50 to 149.50
            // that is 6250.00 for every payment.
            TBcd sum;
            for (const TOwnerItem &o : item.Owners)
                sum += o.PaymentAmount;
            // Values are bound by position, so this list must keep the order of the column list
            // above. Payment and owner ids start at 1, hence p + 1 and o + 1.
            for (const QVariant &value :
                 {QVariant(kTranzitDocId), QVariant(p + 1), QVariant(date(item.CbDocDate)),
                  QVariant(item.PaymentType), QVariant(date(item.PaymentDate)),
                  QVariant(item.StateRegNum), QVariant(item.PaymentPerBond.RoundedTo(2).ToText()),
                  QVariant(item.CouponNumber), QVariant(sum.RoundedTo(2).ToText()),
                  QVariant(item.DealerName), QVariant(item.DealerCode)})
                payment.addBindValue(value);
            run(payment);
            for (int o = 0; o < item.Owners.size(); ++o) {
                const TOwnerItem &row = item.Owners.at(o);
                for (const QVariant &value :
                     {QVariant(kTranzitDocId), QVariant(p + 1), QVariant(o + 1),
                      QVariant(row.OwnerName), QVariant(row.OwnerCode), QVariant(row.Inn),
                      QVariant(row.DepoAccount), QVariant(row.SecQuantity),
                      QVariant(row.PaymentAmount.RoundedTo(2).ToText()), QVariant(row.Remark)})
                    owner.addBindValue(value);
                run(owner);
            }
        }
        // Committed before the select, so the read is timed outside the write transaction.
        if (!QSqlDatabase(db).commit())
            qFatal("not committed");
        QSqlQuery select(db);
        // Forward-only reading spares Qt from caching rows that are visited once.
        select.setForwardOnly(true);
        // The left join would still give one row for a payment without owners. Here each payment
        // has 50, which is why the row count below must be exactly 10,000.
        if (!select.exec(u"select p.*, o.* from rd_payments p left join rd_owners o on "
                         "o.tranzit_doc_id = p.tranzit_doc_id and o.payment_id = p.payment_id "
                         "where p.tranzit_doc_id = 1 order by p.payment_id, o.owner_id"_s))
            qFatal("%s", qPrintable(select.lastError().text()));
        const int columns = select.record().count();
        int rows = 0;
        while (select.next()) {
            // Fetching each value is part of the work compared, and DoNotOptimize keeps the
            // compiler from dropping the unused results.
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(select.value(i));
            ++rows;
        }
        if (rows != kPayments * kOwners)
            qFatal("%d rows read", rows);
    }
}

void SaveAndLoad(benchmark::State &state)
{
    TPaymentCollection &report = world().Report();
    for (auto _ : state) {
        // Saves what the collection holds now, which from the second pass on is what the previous
        // LoadReport read back. Anything lost on the way would carry into later passes; the test
        // below looks at the payment count and the last payment's owners.
        report.SaveReport();
        report.LoadReport(kDocId, nullptr);
        if (report.Count() != kPayments || report.Item(kPayments - 1).Owners.size() != kOwners)
            qFatal("the report did not come back whole");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the data before the benchmarks are registered, so its cost stays out of both figures.
    world();
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 4, 0.5);
    tarn::bench::RegisterFastestOf("SaveAndLoad", SaveAndLoad, 4, 0.5);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareLoop", "SaveAndLoad", "prepared inserts and a select",
         "SaveReport and LoadReport of 200 x 50", 2.0});
    // Done by hand while app is still alive, so the database closes before the application object
    // goes. The result is kept in code until then.
    delete &world();
    return code;
}
