/*
 * Builds the data the benchmarks start from and keeps it alive while they run. Constructing
 * TOwnerBenchState creates the temporary folder and database, has fillOwnerList write the rows in
 * one transaction, and only then attaches the data module to the same connection. Row ids are
 * computed from the owner's number, so balances, documents and phones can name their owner without
 * reading anything back. A statement that fails to execute ends the process through qFatal, so no
 * benchmark goes on with a partly filled list.
 */
#pragma once

// The database both owner-register benchmarks work on: an owner list of 5,000 added owners,
// each with two balances, an identity document and a phone, in one register list, on a
// temporary SQLite database with the data module on it; and a corporate action whose registered
// list the reading benchmark loads.

#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tarn::bench {

inline constexpr int kOwners = 5000;
inline constexpr int kListDocId = 1;
inline constexpr int kCorpActionDocId = 2;

// Values are bound by position, so their order and number must match the question marks in the
// SQL. The result of prepare is not looked at separately: a statement that could not be prepared
// also fails in exec, which stops the process with the SQL text.
inline void ownerBenchExec(QSqlQuery &query, const QString &sql, const QVariantList &values = {})
{
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s failed", qPrintable(sql));
}

// Writes 25,000 rows for the owners, five for each, inside one transaction, because SQLite would
// otherwise commit every insert on its own and the setup would be far slower.
inline void fillOwnerList(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    ownerBenchExec(q, QStringLiteral("insert into documents (doc_id, doc_date, doc_type, "
                                     "doc_status, keep_status, doc_num, doc_read) values "
                                     "(?, '2024-03-01 00:00:00', 'ORDER', 'EDIT', 'WORK', ?, 'N')"),
                   {kListDocId, QStringLiteral("L-1")});
    ownerBenchExec(q, QStringLiteral("insert into documents (doc_id, doc_date, doc_type, "
                                     "doc_status, keep_status, doc_num, doc_read) values "
                                     "(?, '2024-03-01 00:00:00', 'REPORT', 'EDIT', 'WORK', ?, 'N')"),
                   {kCorpActionDocId, QStringLiteral("CA-1")});
    ownerBenchExec(q, QStringLiteral("insert into ol_corp_actions (corp_action_id, doc_id, "
                                     "reference) values (1, ?, 'CA-REF')"),
                   {kCorpActionDocId});
    ownerBenchExec(q, QStringLiteral("insert into ol_order62 (doc_id, message_function, "
                                     "account_code, issuer_name) values (?, 'NEWM', 'ML0001', "
                                     "'Эмитент')"),
                   {kListDocId});
    // The list gets the fixed id 1, and the owner insert below has the same 1 written into its
    // SQL, so the two must change together.
    ownerBenchExec(q, QStringLiteral("insert into ol_register_list (ol_register_id, doc_id, "
                                     "register_list_category) values (1, ?, 'ADD')"),
                   {kListDocId});
    // These four statements are prepared once and run again for each owner. After exec the next
    // addBindValue starts again at the first placeholder, so every round must bind the full set of
    // values.
    QSqlQuery owner(db), balance(db), document(db), phone(db);
    owner.prepare(QStringLiteral(
        "insert into ol_shareholders (ol_shareholder_id, ol_register_id, shareholder_category, "
        "shareholder_code, sh_dtl_code, name, individual_or_entity, account_code, account_type, "
        "inn, address, country) values (?, 1, 'ADD', ?, ?, ?, 'INDV', ?, '01', ?, ?, 'RU')"));
    balance.prepare(QStringLiteral(
        "insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
        "proprietary_security_code, state_reg_num, total_quantity) values (?, ?, ?, ?, ?)"));
    document.prepare(QStringLiteral(
        "insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
        "doc_num, doc_ser, doc_date, org) values (?, ?, 'O2', '21', ?, '4010', "
        "'2015-06-01 00:00:00', 'ОВД')"));
    phone.prepare(QStringLiteral("insert into phones (phone_id, person_id, person_type, "
                                 "phone_type, phone_num) values (?, ?, 'O2', 'PHON', ?)"));
    for (int i = 1; i <= kOwners; ++i) {
        const QString n = QString::number(i);
        // The order follows the placeholders, not the table. Owner 7 becomes OWN_7, DIR_7, account
        // MS000007 and the twelve-digit inn 770000000007.
        for (const QVariant &value :
             QVariantList{QVariant(i), QString(u"OWN_" + n), QString(u"DIR_" + n),
                          QString(u"Иванов Иван Иванович " + n),
                          QString(u"MS" + n.rightJustified(6, u'0')),
                          QString(u"7700" + n.rightJustified(8, u'0')),
                          QString(u"Москва, ул. Ленина, д. " + n)})
            owner.addBindValue(value);
        if (!owner.exec())
            qFatal("owner not stored");
        for (int b = 0; b < 2; ++b) {
            // The id i * 2 + b keeps the pairs apart: owner 1 has balances 2 and 3, owner 2 has 4
            // and 5, and the last owner has 10000 and 10001. Both balances of owner 7 hold 7.5,
            // the first for SEC1 with 1-01-00000-A, the second for SEC2 with 1-01-00001-A.
            for (const QVariant &value :
                 QVariantList{QVariant(i * 2 + b), QVariant(i), b == 0 ? QStringLiteral("SEC1") : QStringLiteral("SEC2"),
                              QStringLiteral("1-01-0000%1-A").arg(b), QStringLiteral("%1.5").arg(i)})
                balance.addBindValue(value);
            if (!balance.exec())
                qFatal("balance not stored");
        }
        for (const QVariant &value : QVariantList{QVariant(i), QVariant(i), QString(u"65" + n)})
            document.addBindValue(value);
        if (!document.exec())
            qFatal("document not stored");
        for (const QVariant &value : QVariantList{QVariant(i), QVariant(i), QString(u"+7 495 " + n)})
            phone.addBindValue(value);
        if (!phone.exec())
            qFatal("phone not stored");
    }
    // The rows above were given ids of their own: the key counters start past them.
    for (const char *counter :
         {"ol_register_id", "ol_shareholder_id", "ol_sec_balance_id", "ol_blocked_id",
          "person_reg_doc_id", "phone_id", "ol_codes_id", "bank_prop_id", "ol_tax_exempt_id"}) {
        // Deleting before inserting leaves one row per counter whether or not the counter was
        // there already. The value 100000 lies above 10001, the highest id given by hand.
        ownerBenchExec(q, QStringLiteral("delete from s_counters where counter_id = ?"),
                       {QString::fromLatin1(counter)});
        ownerBenchExec(q, QStringLiteral("insert into s_counters (counter_id, counter_value, "
                                         "system) values (?, 100000, 'Y')"),
                       {QString::fromLatin1(counter)});
    }
    db.commit();
}

// The program folder and the filled database with the data module on it: made once.
struct TOwnerBenchState
{
    // Members are destroyed in reverse order, so the database goes before the folder.
    test::TempProgramDir home;
    test::TempSqliteDatabase database;

    TOwnerBenchState()
    {
        fillOwnerList(database.db());
        InitThreadDU(database.connectionName());
        SetCurrentDBKind(TDBKind::SQLite);
    }
    // The destructor body runs before the members are destroyed, so the data module is released
    // while its connection still exists.
    ~TOwnerBenchState() { FreeThreadDU(); }
};

} // namespace tarn::bench
