// Filling an owner list of 100,000 shareholders from an owner directory of 100,000 owners:
// through the owner-list model (a shareholder appended per owner and given its balance, its
// questionnaire, documents, phones and codes, its account with tax exemptions and its rouble
// requisites copied from the directory, the rests recounted, ApplyUpdates in one transaction)
// against a bare QSqlQuery loop doing the same reads by bound code and the same rows with
// prepared inserts in one transaction. Both sides are timed by the wall clock (the work of every
// thread and every wait counts, see tests/bench/bench_ratio.h); prints both figures and fails
// above 3x.

#include "owner_bench_world.h"

#include <ownerlists/model/order62_model.h>

#include <foundation/data/client_dataset.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

using tarn::bench::TOwnerBenchWorld;

// The world is built on the first call and held through a plain pointer, so no static destructor
// touches the database after main has returned. main deletes it itself; the pointer is not
// cleared, so nothing may call this function after that.
TOwnerBenchWorld &fillWorld()
{
    static auto *world = new TOwnerBenchWorld;
    return *world;
}

// One pass is the whole fill: the statements are prepared once, then bound and run again for every
// owner, so preparing costs next to nothing per shareholder.
void BareLoop(benchmark::State &state)
{
    TOwnerBenchWorld &world = fillWorld();
    const QSqlDatabase db = world.Db();
    using tarn::bench::OwnerBenchPrepared;
    using tarn::bench::OwnerBenchRun;
    for (auto _ : state) {
        // Restoring is kept out of the measured time. It has to come before every pass, because
        // the ids below start from the same number each time and would otherwise meet the rows of
        // the pass before.
        state.PauseTiming();
        world.Restore();
        state.ResumeTiming();
        // transaction() is not const, so it is called on a copy; a copied QSqlDatabase is a handle
        // to the same connection, and the transaction covers all the queries made from db. Without
        // it each insert would be committed by itself.
        QSqlDatabase(db).transaction();
        QSqlQuery owner = OwnerBenchPrepared(db, u"select * from rd_owner_list where person_code = ?"_s);
        QSqlQuery documents = OwnerBenchPrepared(
            db, u"select * from person_reg_docs where person_type = 'DO' and person_id = ?"_s);
        QSqlQuery phones = OwnerBenchPrepared(
            db, u"select * from phones where person_type = 'DO' and person_id = ?"_s);
        QSqlQuery codes = OwnerBenchPrepared(
            db, u"select * from ol_codes where person_type = 'DO' and person_id = ?"_s);
        QSqlQuery account = OwnerBenchPrepared(
            db, u"select a.*, (select o.name from rd_owner_list o where o.owner_list_id = "
                "a.owner_list_id) as name from rd_owner_account a where a.owner_list_id = ? and "
                "a.account_type = ? and a.account_code = ?"_s);
        QSqlQuery exemptions = OwnerBenchPrepared(
            db, u"select * from rd_tax_exemption where owner_account_id = ?"_s);
        // The join through rd_bank_prop_acc picks the rouble requisites that serve this very
        // account, not just any requisites of the owner.
        QSqlQuery props = OwnerBenchPrepared(
            db, u"select ol.tax_category, ol.person_type, bp.* from (rd_owner_list ol inner join "
                "rd_bank_prop bp on ol.owner_list_id = bp.owner_list_id) inner join "
                "rd_bank_prop_acc bpa on bp.bank_prop_id = bpa.bank_prop_id where "
                "ol.person_code = ? and bpa.account_type = ? and bpa.account_code = ? and "
                "bp.bank_prop_type = 'R'"_s);
        QSqlQuery list = OwnerBenchPrepared(
            db, u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
                "values (?, ?, 'ADD')"_s);
        // Nineteen columns but eighteen placeholders, as the category is a literal. The values are
        // bound by position, so a column added here needs its value at the same place in the list
        // bound in the loop.
        QSqlQuery holder = OwnerBenchPrepared(
            db, u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
                "shareholder_category, individual_or_entity, tax_status_code, name, short_name, "
                "inn, country, address, account_type, account_code, tax_exempt_indicator, "
                "payment_from_nominee, pay_name, bank_name, ruic, pay_account_code) values "
                "(?, ?, ?, 'ADD', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        QSqlQuery balance = OwnerBenchPrepared(
            db, u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
                "proprietary_security_code, short_name, ps_issuer, total_quantity) values "
                "(?, ?, 'SEC1', 'Бумага', 'QAVT', 0)"_s);
        QSqlQuery document = OwnerBenchPrepared(
            db, u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser) values (?, ?, 'O2', ?, ?, ?)"_s);
        QSqlQuery phone = OwnerBenchPrepared(
            db, u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
                "values (?, ?, 'O2', ?, ?)"_s);
        QSqlQuery rest = OwnerBenchPrepared(
            db, u"update ol_order62_rest set added = ?, deleted = ?, total = ? where "
                "ol_order62_rest_id = 1"_s);
        // One counter numbers the rows of all the tables. The list row gets 2000001, the first
        // shareholder 2000002 and its balance 2000003; its documents and phones take the numbers
        // after that.
        int nextId = 2000000;
        list.addBindValue(++nextId);
        list.addBindValue(TOwnerBenchWorld::kFillDoc);
        OwnerBenchRun(list);
        const int listId = nextId;
        for (int n = 1; n <= TOwnerBenchWorld::kOwners; ++n) {
            const QString code = tarn::bench::OwnerCode(n);
            const QString accountCode = tarn::bench::AccountCode(n);
            owner.addBindValue(code);
            OwnerBenchRun(owner);
            // After exec a query stands before its first row, so next() has to run before value()
            // can give the owner's id, which the following reads are bound to.
            owner.next();
            const int ownerId = owner.value(u"owner_list_id"_s).toInt();
            // Documents and phones are queried here but walked after the shareholder is inserted,
            // since their new rows carry its id.
            documents.addBindValue(ownerId);
            OwnerBenchRun(documents);
            phones.addBindValue(ownerId);
            OwnerBenchRun(phones);
            // The codes are queried to match the reads of the model's side; no insert is made from
            // their rows.
            codes.addBindValue(ownerId);
            OwnerBenchRun(codes);
            account.addBindValue(ownerId);
            account.addBindValue(u"01"_s);
            account.addBindValue(accountCode);
            OwnerBenchRun(account);
            account.next();
            // The exemptions hang on the account and not on the owner, so the account query must
            // already stand on its row.
            exemptions.addBindValue(account.value(u"owner_account_id"_s));
            OwnerBenchRun(exemptions);
            props.addBindValue(code);
            props.addBindValue(u"01"_s);
            props.addBindValue(accountCode);
            OwnerBenchRun(props);
            props.next();
            const int holderId = ++nextId;
            // The order follows the placeholders of the shareholder insert. The two flags are
            // rewritten on the way: a tax_concession of Y becomes Yes and anything else, null
            // included, becomes No, while transfer_income is brought to Y or N.
            for (const QVariant &value :
                 {QVariant(holderId), QVariant(listId), QVariant(code),
                  owner.value(u"person_type"_s), owner.value(u"tax_category"_s),
                  owner.value(u"name"_s), owner.value(u"short_name"_s), owner.value(u"inn"_s),
                  owner.value(u"reg_country"_s), owner.value(u"reg_address"_s),
                  QVariant(u"01"_s), QVariant(accountCode),
                  QVariant(account.value(u"tax_concession"_s).toString() == u"Y"_s ? u"Yes"_s
                                                                                  : u"No"_s),
                  QVariant(account.value(u"transfer_income"_s).toString() == u"Y"_s ? u"Y"_s
                                                                                   : u"N"_s),
                  props.value(u"pay_name"_s), props.value(u"bank_name"_s),
                  props.value(u"bank_bic"_s), props.value(u"pay_accoun"_s)})
                holder.addBindValue(value);
            OwnerBenchRun(holder);
            balance.addBindValue(++nextId);
            balance.addBindValue(holderId);
            OwnerBenchRun(balance);
            // Each directory row becomes a list row: person type DO with the owner's id turns into
            // O2 with the shareholder's id, under a new key.
            while (documents.next()) {
                for (const QVariant &value :
                     {QVariant(++nextId), QVariant(holderId), documents.value(u"doc_type"_s),
                      documents.value(u"doc_num"_s), documents.value(u"doc_ser"_s)})
                    document.addBindValue(value);
                OwnerBenchRun(document);
            }
            while (phones.next()) {
                for (const QVariant &value : {QVariant(++nextId), QVariant(holderId),
                                              phones.value(u"phone_type"_s),
                                              phones.value(u"phone_num"_s)})
                    phone.addBindValue(value);
                OwnerBenchRun(phone);
            }
            // finish() lets go of the result of each read but keeps the statement prepared, ready
            // for the next owner's values.
            for (QSqlQuery *done : {&owner, &documents, &phones, &codes, &account, &exemptions,
                                    &props})
                done->finish();
        }
        // Every balance above was inserted with a quantity of 0, so the sums need no counting here
        // and are written as constants.
        rest.addBindValue(u"0"_s);
        rest.addBindValue(u"0"_s);
        rest.addBindValue(u"1000000"_s);
        OwnerBenchRun(rest);
        // The commit is inside the timed span, so the cost of making the rows durable counts. A
        // failed one ends the process rather than giving a time for work that was not kept.
        if (!QSqlDatabase(db).commit())
            qFatal("not committed");
    }
}

void OwnerListModel(benchmark::State &state)
{
    TOwnerBenchWorld &world = fillWorld();
    using tarn::TDBOrder62;
    for (auto _ : state) {
        state.PauseTiming();
        world.Restore();
        state.ResumeTiming();
        // The order is made and destroyed inside the timed span, so opening it and freeing its
        // rows count as part of the model's cost.
        TDBOrder62 order(TOwnerBenchWorld::kFillDoc);
        order.AddRegisterList(tarn::TRegisterListCategory::Add);
        // This is the model's own data set, not a copy: AddShareholder appends the record there,
        // and the fields set below belong to that record.
        tarn::TDataSet &holders = order.GetDataSet(TDBOrder62::dsShareholders);
        order.BeginBlockRead();
        for (int n = 1; n <= TOwnerBenchWorld::kOwners; ++n) {
            const QString code = tarn::bench::OwnerCode(n);
            const QString accountCode = tarn::bench::AccountCode(n);
            order.AddShareholder(tarn::TShareholderCategory::Add, false);
            holders.FieldByName(u"sh_dtl_code"_s).SetValue(code);
            holders.FieldByName(u"account_type"_s).SetValue(u"01"_s);
            holders.FieldByName(u"account_code"_s).SetValue(accountCode);
            holders.Post();
            order.AddMissingSecBalances();
            order.CopyAnketFromDirectory(code);
            order.CopyAccountFromDirectory(code, u"01"_s, accountCode);
            // The two copies may leave the shareholder being edited. It is posted in that case,
            // before the requisites are copied.
            if (holders.State() != tarn::TDataSetState::Browse)
                holders.Post();
            order.CopyBankPropsFromDirectory(code, u"01"_s, {}, tarn::TBankPropType::Rouble,
                                             accountCode);
        }
        order.EndBlockRead();
        // The rests are recounted once after the loop and not per shareholder, and before
        // ApplyUpdates, so that they are saved together with the list.
        order.RecountRests();
        order.ApplyUpdates();
    }
    // The check runs after the timing and sees the last pass. ruic comes from the copied
    // requisites, so a shareholder whose requisites were missed drops out of the count and the run
    // fails.
    QSqlQuery check(world.Db());
    check.exec(u"select count(*) from ol_shareholders sh inner join ol_register_list rl on "
               "sh.ol_register_id = rl.ol_register_id where rl.doc_id = 1 and sh.ruic = "
               "'044525000' and sh.tax_exempt_indicator = 'No'"_s);
    if (!check.next() || check.value(0).toInt() != TOwnerBenchWorld::kOwners)
        qFatal("the model did not fill every shareholder");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Built before the benchmarks are registered, so that creating the directory does not fall
    // into the first timed run. It needs the application object first, as Qt loads its SQL drivers
    // as plugins.
    fillWorld();
    // Two runs a side, one whole fill each, of which the fastest counts.
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 2, 0, 1);
    tarn::bench::RegisterFastestOf("OwnerListModel", OwnerListModel, 2, 0, 1);
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareLoop", "OwnerListModel", "QSqlQuery reads by code and prepared inserts",
         "the model filling 100,000 shareholders", 3.0});
    // The benchmarks use the world until RunRatio returns, so it goes after that, but while the
    // application object still exists.
    delete &fillWorld();
    return code;
}
