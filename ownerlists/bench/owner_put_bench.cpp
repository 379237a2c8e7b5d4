// Putting an owner list of 100,000 new shareholders into an owner directory of 100,000 owners,
// half of them directory owners renamed and half owners the directory lacks: PutOwnersToDirectory
// (the directory's data object opened over every owner, each shareholder found by code through
// its index, copied, one ApplyUpdates) against a bare loop reading the directory's eight tables
// and the list, and writing the same rows with prepared inserts and updates in one transaction.
// Both sides are timed by the wall clock (the work of every thread and every wait counts, see
// tests/bench/bench_ratio.h); prints both figures and fails above 3x.

#include "owner_bench_world.h"

#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/model/order62_model.h>

#include <tests/bench/bench_ratio.h>

#include <QCoreApplication>
#include <QHash>
#include <QSqlRecord>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using tarn::bench::OwnerBenchPrepared;
using tarn::bench::OwnerBenchRun;
using tarn::bench::TOwnerBenchWorld;

// Made on the first call and freed by main through the returned reference. The static pointer is
// not cleared then, so that delete must be the last use.
TOwnerBenchWorld &putWorld()
{
    static auto *world = new TOwnerBenchWorld;
    return *world;
}

// A table's rows by the value of one column, each row its values by column name.
using TRows = QHash<QString, QList<QVariantMap>>;

// Groups the rows by the key column, keeping all rows that share a key in the order read. Keys are
// trimmed and put in lower case, so a lookup must bring its own key to the same form; ids turned
// to text, such as 42, are the same either way.
TRows readTable(const QSqlDatabase &db, const QString &sql, const QString &keyColumn)
{
    QSqlQuery query(db);
    // The rows are walked once from first to last, so the driver need not keep the ones already
    // passed.
    query.setForwardOnly(true);
    tarn::bench::OwnerBenchExec(query, sql);
    TRows rows;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        // operator[] makes an empty list for a key seen for the first time, so the first row and
        // later ones are added alike.
        rows[row.value(keyColumn).toString().trimmed().toLower()].append(row);
    }
    return rows;
}

// Loads the directory and the list's details into hashes first, then walks the shareholders once
// and finds everything by key in memory. The database gets no further reads during the walk, just
// the inserts and updates.
void BareLoop(benchmark::State &state)
{
    TOwnerBenchWorld &world = putWorld();
    const QSqlDatabase db = world.Db();
    for (auto _ : state) {
        state.PauseTiming();
        world.Restore();
        state.ResumeTiming();
        QSqlDatabase(db).transaction();
        // The directory's eight tables, as its data object reads them.
        TRows owners = readTable(db, u"select * from rd_owner_list"_s, u"person_code"_s);
        // The requisites are reached in two steps: by the owner's id here, then by bank_prop_id in
        // the table of the accounts they serve. These hashes are not changed later, unlike that of
        // the owners.
        const TRows props = readTable(db, u"select * from rd_bank_prop"_s, u"owner_list_id"_s);
        const TRows propAccounts =
            readTable(db, u"select * from rd_bank_prop_acc"_s, u"bank_prop_id"_s);
        const TRows accounts =
            readTable(db, u"select * from rd_owner_account"_s, u"owner_list_id"_s);
        const TRows documents = readTable(
            db, u"select * from person_reg_docs where person_type = 'DO'"_s, u"person_id"_s);
        const TRows phones =
            readTable(db, u"select * from phones where person_type = 'DO'"_s, u"person_id"_s);
        // The results of these two reads are dropped. They are made for their cost, since the
        // directory's data object opens these tables too.
        readTable(db, u"select * from rd_tax_exemption"_s, u"owner_account_id"_s);
        readTable(db, u"select * from ol_codes where person_type = 'DO'"_s, u"person_id"_s);
        // The list.
        QSqlQuery holders(db);
        holders.setForwardOnly(true);
        // Takes new shareholders from the lists that add or replace, and orders them by id so that
        // the walk and the ids it gives out are the same in each pass.
        tarn::bench::OwnerBenchExec(
            holders, u"select sh.* from ol_shareholders sh inner join ol_register_list rl on "
                     "sh.ol_register_id = rl.ol_register_id where rl.doc_id = 2 and "
                     "rl.register_list_category in ('ADD', 'REP') and sh.shareholder_category = "
                     "'ADD' order by sh.ol_shareholder_id"_s);
        // Not limited to this document: the rows of every list are loaded, and the lookup by
        // shareholder id picks out the ones needed.
        const TRows listDocuments = readTable(
            db, u"select * from person_reg_docs where person_type = 'O2'"_s, u"person_id"_s);
        const TRows listPhones =
            readTable(db, u"select * from phones where person_type = 'O2'"_s, u"person_id"_s);

        QSqlQuery updateOwner = OwnerBenchPrepared(
            db, u"update rd_owner_list set name = ?, short_name = ?, inn = ?, person_type = ?, "
                "tax_category = ? where owner_list_id = ?"_s);
        QSqlQuery insertOwner = OwnerBenchPrepared(
            db, u"insert into rd_owner_list (owner_list_id, person_code, name, short_name, inn, "
                "person_type, tax_category) values (?, ?, ?, ?, ?, ?, ?)"_s);
        QSqlQuery insertDocument = OwnerBenchPrepared(
            db, u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser) values (?, ?, 'DO', ?, ?, ?)"_s);
        QSqlQuery insertPhone = OwnerBenchPrepared(
            db, u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
                "values (?, ?, 'DO', ?, ?)"_s);
        QSqlQuery updateAccount = OwnerBenchPrepared(
            db, u"update rd_owner_account set transfer_income = ?, tax_concession = ? where "
                "owner_account_id = ?"_s);
        QSqlQuery insertAccount = OwnerBenchPrepared(
            db, u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
                "account_code, transfer_income, tax_concession) values (?, ?, ?, ?, ?, ?)"_s);
        QSqlQuery updateProp = OwnerBenchPrepared(
            db, u"update rd_bank_prop set pay_accoun = ?, pay_name = ?, bank_name = ?, "
                "bank_bic = ? where bank_prop_id = ?"_s);
        QSqlQuery insertProp = OwnerBenchPrepared(
            db, u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, "
                "pay_accoun, pay_name, bank_name, bank_bic) values (?, ?, 'R', ?, ?, ?, ?)"_s);
        QSqlQuery insertPropAccount = OwnerBenchPrepared(
            db, u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
                "account_code) values (?, ?, ?, ?)"_s);
        const auto run = [](QSqlQuery &query, const QVariantList &values) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            OwnerBenchRun(query);
        };
        // Compares row by row in the order read, and as text, so a null equals an empty string.
        // Lists of different length differ at once; two empty lists are the same, and then nothing
        // is inserted.
        const auto sameRows = [](const QList<QVariantMap> &a, const QList<QVariantMap> &b,
                                 const QStringList &columns) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                for (const QString &column : columns)
                    if (a[i].value(column).toString() != b[i].value(column).toString())
                        return false;
            return true;
        };
        // One counter for the new rows of all the tables; the first id given out is 3000001.
        int nextId = 3000000;
        int put = 0;
        while (holders.next()) {
            ++put;
            const QString code = holders.value(u"sh_dtl_code"_s).toString();
            const QString holderId = holders.value(u"ol_shareholder_id"_s).toString();
            const QVariant name = holders.value(u"name"_s);
            const QVariant shortName = holders.value(u"short_name"_s);
            const QVariant personType = holders.value(u"individual_or_entity"_s);
            const QVariant tax = holders.value(u"tax_status_code"_s);
            const QString accountType = holders.value(u"account_type"_s).toString();
            const QString accountCode = holders.value(u"account_code"_s).toString();
            // The code is brought to the form of the keys in readTable, so case and outer spaces
            // do not make a second owner.
            const auto found = owners.constFind(code.trimmed().toLower());
            int ownerId = 0;
            if (found != owners.constEnd()) {
                // Read through the iterator before anything is added to the hash, as an insertion
                // may make the iterator invalid.
                ownerId = found->first().value(u"owner_list_id"_s).toInt();
                run(updateOwner, {name, shortName, holders.value(u"inn"_s), personType, tax,
                                  ownerId});
            } else {
                ownerId = ++nextId;
                run(insertOwner, {ownerId, code, name, shortName, holders.value(u"inn"_s),
                                  personType, tax});
                // Remembers the new owner, so that a second shareholder with the same code would
                // update it and not insert it again. The id is enough, being the one value this
                // loop takes from an owner's row.
                owners[code.trimmed().toLower()].append({{u"owner_list_id"_s, ownerId}});
            }
            // The other hashes are keyed by ids as text. A new owner's id is in none of them, so
            // its lookups give empty lists and lead to the inserts.
            const QString owner = QString::number(ownerId);
            const QList<QVariantMap> listDocs = listDocuments.value(holderId);
            // Documents already equal to the directory's cost no statement; otherwise those of the
            // list are inserted under the owner's id with type DO.
            if (!sameRows(listDocs, documents.value(owner),
                          {u"doc_type"_s, u"doc_num"_s, u"doc_ser"_s}))
                for (const QVariantMap &row : listDocs)
                    run(insertDocument, {++nextId, ownerId, row.value(u"doc_type"_s),
                                         row.value(u"doc_num"_s), row.value(u"doc_ser"_s)});
            const QList<QVariantMap> listPhoneRows = listPhones.value(holderId);
            if (!sameRows(listPhoneRows, phones.value(owner), {u"phone_type"_s, u"phone_num"_s}))
                for (const QVariantMap &row : listPhoneRows)
                    run(insertPhone, {++nextId, ownerId, row.value(u"phone_type"_s),
                                      row.value(u"phone_num"_s)});
            // Zero stands for no such account. Type and code must both match, here as exact text
            // without trimming or change of case, and with several matches the last one is taken.
            int accountId = 0;
            for (const QVariantMap &row : accounts.value(owner))
                if (row.value(u"account_type"_s).toString() == accountType &&
                    row.value(u"account_code"_s).toString() == accountCode)
                    accountId = row.value(u"owner_account_id"_s).toInt();
            if (accountId != 0)
                run(updateAccount, {u"N"_s, u"N"_s, accountId});
            else
                run(insertAccount, {++nextId, ownerId, accountType, accountCode, u"N"_s, u"N"_s});
            // Looks through each of the owner's requisites for one that serves this account. Zero
            // again means none was found.
            int propId = 0;
            for (const QVariantMap &row : props.value(owner))
                for (const QVariantMap &served :
                     propAccounts.value(row.value(u"bank_prop_id"_s).toString()))
                    if (served.value(u"account_type"_s).toString() == accountType &&
                        served.value(u"account_code"_s).toString() == accountCode)
                        propId = row.value(u"bank_prop_id"_s).toInt();
            // Four values in the order that both statements share. The update wants its key after
            // them and the insert wants the two ids before them, hence the joining on different
            // sides.
            const QVariantList requisites{holders.value(u"pay_account_code"_s),
                                          holders.value(u"pay_name"_s),
                                          holders.value(u"bank_name"_s), holders.value(u"ruic"_s)};
            if (propId != 0) {
                run(updateProp, requisites + QVariantList{propId});
            } else {
                // The id is fixed before the two inserts, because the second row has to name the
                // first: requisites numbered 3000005 would get the account row 3000006 pointing
                // back to them.
                propId = ++nextId;
                run(insertProp, QVariantList{propId, ownerId} + requisites);
                run(insertPropAccount, {++nextId, propId, accountType, accountCode});
            }
        }
        if (!QSqlDatabase(db).commit())
            qFatal("not committed");
        // Guards against a fast time for a short list: a join or filter that lost shareholders
        // would show here.
        if (put != TOwnerBenchWorld::kOwners)
            qFatal("%d shareholders put", put);
    }
}

void PutOwners(benchmark::State &state)
{
    TOwnerBenchWorld &world = putWorld();
    // Declared outside the loop so that the order can be destroyed while the clock is stopped; as
    // a local of the loop body it would be freed in timed code.
    std::unique_ptr<tarn::TDBOrder62> order;
    for (auto _ : state) {
        state.PauseTiming();
        // The order of the previous pass goes before the tables are restored, so no open model
        // outlives the rows it was read from.
        order.reset();
        world.Restore();
        // The list is the caller's, open before the put.
        order = std::make_unique<tarn::TDBOrder62>(TOwnerBenchWorld::kPutDoc);
        state.ResumeTiming();
        // The whole put is this one call, its own reading of the directory included. A false
        // result means that nothing was put, so the time would be worthless.
        if (!tarn::PutOwnersToDirectory(*order))
            qFatal("the directory lock was refused");
    }
    order.reset();
    QSqlQuery check(world.Db());
    // The names in the list end in this word, so every owner that was put must now bear it: 50,000
    // renamed and 50,000 added make 100,000. The directory owners outside the list do not count.
    check.exec(u"select count(*) from rd_owner_list where name like '%новый'"_s);
    if (!check.next() || check.value(0).toInt() != TOwnerBenchWorld::kOwners)
        qFatal("not every owner was put");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Building both the directory and the list takes place here, ahead of the first timed run.
    putWorld();
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 2, 0, 1);
    tarn::bench::RegisterFastestOf("PutOwners", PutOwners, 2, 0, 1);
    // The first two names repeat those registered above, the next two texts describe the sides in
    // the output, and 3.0 is the highest ratio that passes.
    const int code = tarn::bench::RunRatio(
        argc, argv,
        {"BareLoop", "PutOwners", "eight tables read, prepared inserts and updates",
         "PutOwnersToDirectory of 100,000 shareholders", 3.0});
    // Comes after the last benchmark has run and before the application object goes out of scope;
    // the result is already held in code.
    delete &putWorld();
    return code;
}
