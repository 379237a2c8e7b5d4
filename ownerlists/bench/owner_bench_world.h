/*
 * Builds a SQLite database once and rewinds it between benchmark runs, so the costly fill is paid
 * a single time. The constructor inserts the rows through prepared statements in one transaction,
 * copies the listed tables, then sets up the thread's data module and the settings store on the
 * result. A benchmark works through Db() and calls Restore() before the next run; the destructor
 * releases the shared state while the database still exists. The SQL helpers end the process on an
 * error, so no timing comes from a half-built world.
 */
#pragma once

// The world of the owner-list benchmarks: a file database whose owner directory holds kOwners
// owners, each with an identity document, a phone, depo account 01/A<n> and rouble requisites
// serving it; an owner list (document kFillDoc) with one rest and nothing else; and a saved
// owner list (document kPutDoc) of kOwners new shareholders, half of them directory owners
// under another name ("OWN<n>"), half owners the directory does not know ("NEW<n>"), each with
// a document, a phone, an account and rouble requisites. The directory is kept in copies
// (bak_*) so that every run starts from the same rows.

#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tarn::bench {

using namespace Qt::Literals::StringLiterals;

inline void OwnerBenchExec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s failed: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// The statement is parsed here once and then run with fresh values for each owner, instead of
// parsing every insert again.
inline QSqlQuery OwnerBenchPrepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s not prepared: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

// On failure the message shows the statement with its placeholders, without the bound values.
inline void OwnerBenchRun(QSqlQuery &query)
{
    if (!query.exec())
        qFatal("%s failed: %s", qPrintable(query.lastQuery()),
               qPrintable(query.lastError().text()));
}

// Pads to six digits: 42 gives OWN000042. A number above 999999 comes out longer, not cut, so
// codes stay distinct.
inline QString OwnerCode(int n)
{
    return u"OWN%1"_s.arg(n, 6, 10, QChar(u'0'));
}

inline QString AccountCode(int n)
{
    return u"A%1"_s.arg(n, 6, 10, QChar(u'0'));
}

// The owner count is read from the environment during static initialization, so the variable must
// be set before the program starts; unset, zero, negative or non-numeric values give 100,000. Row
// ids reach twice the count, 200,000 by default, and must stay below the 1,000,000 at which the
// counters start.
class TOwnerBenchWorld
{
public:
    // 100,000 owners; TARN_BENCH_OWNERS takes fewer for a profile under callgrind.
    static inline const int kOwners = qEnvironmentVariableIntValue("TARN_BENCH_OWNERS") > 0
                                          ? qEnvironmentVariableIntValue("TARN_BENCH_OWNERS")
                                          : 100000;
    static constexpr int kFillDoc = 1;
    static constexpr int kPutDoc = 2;
    static constexpr int kUserId = 7;

    // The tables that are copied and put back. A run that writes to a table absent from this list,
    // such as ol_order62, leaves its changes to the next run. The names go straight into SQL text,
    // so they must be plain identifiers.
    static const QStringList &DirectoryTables()
    {
        static const QStringList tables{u"rd_owner_list"_s,    u"rd_bank_prop"_s,
                                        u"rd_bank_prop_acc"_s, u"rd_owner_account"_s,
                                        u"person_reg_docs"_s,  u"phones"_s,
                                        u"rd_tax_exemption"_s, u"ol_codes"_s,
                                        u"bank_props"_s,       u"ol_register_list"_s,
                                        u"ol_shareholders"_s,  u"ol_sec_balances"_s,
                                        u"ol_order62_rest"_s,  u"s_counters"_s};
        return tables;
    }

    TOwnerBenchWorld()
    {
        const QSqlDatabase db = m_database.db();
        QSqlQuery query(db);
        // One transaction spares the file database a commit for every insert. The copy of the
        // handle is there because transaction() is not const; both handles share one connection.
        QSqlDatabase(db).transaction();
        QSqlQuery owner = OwnerBenchPrepared(
            db, u"insert into rd_owner_list (owner_list_id, person_code, person_type, "
                "tax_category, name, short_name, inn, reg_country, reg_address) values "
                "(?, ?, 'INDV', '1', ?, ?, ?, 'RUS', ?)"_s);
        QSqlQuery document = OwnerBenchPrepared(
            db, u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser) values (?, ?, ?, '21', ?, '4500')"_s);
        QSqlQuery phone = OwnerBenchPrepared(
            db, u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
                "values (?, ?, ?, 'W', ?)"_s);
        QSqlQuery account = OwnerBenchPrepared(
            db, u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
                "account_code, tax_concession, transfer_income) values (?, ?, '01', ?, 'N', 'N')"_s);
        QSqlQuery prop = OwnerBenchPrepared(
            db, u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, "
                "pay_accoun, bank_bic, bank_name, pay_name) values (?, ?, 'R', ?, '044525000', "
                "'Банк', ?)"_s);
        QSqlQuery propAccount = OwnerBenchPrepared(
            db, u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
                "account_code) values (?, ?, '01', ?)"_s);
        QSqlQuery holder = OwnerBenchPrepared(
            db, u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
                "shareholder_code, shareholder_category, individual_or_entity, tax_status_code, "
                "name, short_name, inn, account_type, account_code, pay_account_code, pay_name, "
                "bank_name, ruic) values (?, 1, ?, ?, 'ADD', 'INDV', '1', ?, ?, ?, '01', ?, ?, ?, "
                "'Банк', '044525000')"_s);
        for (int n = 1; n <= kOwners; ++n) {
            const QString code = OwnerCode(n);
            const QString name = u"Владелец %1"_s.arg(n);
            // Values follow the order of the placeholders, the name filling both name and
            // short_name. For n = 42 the inn is 770000000042, while the shareholder of the same n
            // below gets 780000000042.
            for (const QVariant &value :
                 {QVariant(n), QVariant(code), QVariant(name), QVariant(name),
                  QVariant(u"77%1"_s.arg(n, 10, 10, QChar(u'0'))), QVariant(u"Москва, дом %1"_s.arg(n))})
                owner.addBindValue(value);
            OwnerBenchRun(owner);
            bind(document, {n, n, u"DO"_s, u"%1"_s.arg(n, 6, 10, QChar(u'0'))});
            bind(phone, {n, n, u"DO"_s, u"+7 495 %1"_s.arg(n, 7, 10, QChar(u'0'))});
            bind(account, {n, n, AccountCode(n)});
            bind(prop, {n, n, u"40817810%1"_s.arg(n, 12, 10, QChar(u'0')), name});
            bind(propAccount, {n, n, AccountCode(n)});

            // The saved list: even shareholders are directory owners renamed, odd ones new.
            const int id = kOwners + n;
            // With 100,000 owners, n = 42 gives shareholder 100042 with the directory's code
            // OWN000042, and n = 43 gives shareholder 100043 with NEW000043. Both kinds repeat the
            // account code, document number and phone of directory owner n.
            const QString listCode = n % 2 == 0 ? OwnerCode(n) : u"NEW%1"_s.arg(n, 6, 10, QChar(u'0'));
            const QString listName = u"Владелец %1 новый"_s.arg(n);
            bind(holder, {id, listCode, listCode, listName, listName,
                          u"78%1"_s.arg(n, 10, 10, QChar(u'0')), AccountCode(n),
                          u"40817810%1"_s.arg(n, 12, 10, QChar(u'0')), listName});
            // Directory owners and shareholders share these two tables; the person type, DO or O2,
            // and the shifted id keep their rows apart.
            bind(document, {id, id, u"O2"_s, u"%1"_s.arg(n, 6, 10, QChar(u'0'))});
            bind(phone, {id, id, u"O2"_s, u"+7 495 %1"_s.arg(n, 7, 10, QChar(u'0'))});
        }
        // Register 1 is the literal in the shareholder insert above; this row ties all those
        // shareholders to kPutDoc, so the two numbers must change together.
        OwnerBenchExec(query, u"insert into ol_register_list (ol_register_id, doc_id, "
                              "register_list_category) values (1, %1, 'ADD')"_s.arg(kPutDoc));
        OwnerBenchExec(query, u"insert into ol_order62 (doc_id) values (%1), (%2)"_s.arg(kFillDoc)
                                  .arg(kPutDoc));
        OwnerBenchExec(query, u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, "
                              "security_code, short_name, rest) values (1, %1, 'SEC1', "
                              "'Бумага', 1000000)"_s.arg(kFillDoc));
        // New keys start past every row above.
        for (const char *key : {"owner_list_id", "bank_prop_id", "bank_prop_acc_id",
                                "owner_account_id", "person_reg_doc_id", "phone_id",
                                "tax_exemption_id", "ol_codes_id", "ol_shareholder_id",
                                "ol_register_id", "ol_sec_balance_id", "ol_blocked_id",
                                "ol_tax_exempt_id", "ol_order62_rest_id"})
            OwnerBenchExec(query, u"insert into s_counters (counter_id, counter_value, system) "
                                  "values ('%1', 1000000, 'Y')"_s.arg(QString::fromLatin1(key)));
        // Granted to the same user id that the settings store receives below.
        OwnerBenchExec(query, u"insert into s_perm_items (object_id, permission_id) values (%1, "
                              "'EDITDIRECTORY')"_s.arg(kUserId));
        if (!QSqlDatabase(db).commit())
            qFatal("world not committed");
        // Copied last, so that the copies include the counter rows as well as the owners.
        for (const QString &table : DirectoryTables())
            OwnerBenchExec(query, u"create table bak_%1 as select * from %1"_s.arg(table));

        InitThreadDU(m_database.connectionName());
        SetCurrentDBKind(TDBKind::SQLite);
        CreateSettingsStore();
        SettingsStore()->SetInt(u"UserID"_s, kUserId);
    }

    ~TOwnerBenchWorld()
    {
        // Runs before the members are destroyed, because the counters hold on to the database
        // connection. The settings store and the data module then go in the reverse order of their
        // creation.
        FreeCounterList();
        FreeSettingsStore();
        FreeThreadDU();
    }

    QSqlDatabase Db() const { return m_database.db(); }

    // Every table as the world made it; the counters drawn again from their rows.
    void Restore()
    {
        // Counters already drawn would continue from the previous run's numbers, although
        // s_counters is about to return to its starting rows.
        FreeCounterList();
        QSqlQuery query(Db());
        QSqlDatabase(Db()).transaction();
        // Rows are replaced and the tables kept, since a table made by "create table as" has none
        // of the original's keys or indexes. The copy by select * relies on both having the same
        // column order.
        for (const QString &table : DirectoryTables()) {
            OwnerBenchExec(query, u"delete from %1"_s.arg(table));
            OwnerBenchExec(query, u"insert into %1 select * from bak_%1"_s.arg(table));
        }
        if (!QSqlDatabase(Db()).commit())
            qFatal("not restored");
    }

private:
    // Binds by position and also executes. After the execution the next addBindValue starts again
    // at the first placeholder, which lets one prepared query serve the whole loop; the list must
    // have one value per placeholder.
    static void bind(QSqlQuery &query, const QVariantList &values)
    {
        for (const QVariant &value : values)
            query.addBindValue(value);
        OwnerBenchRun(query);
    }

    // Declared before the database, so it is created first and destroyed after it.
    test::TempProgramDir m_home;
    test::TempSqliteDatabase m_database;
};

} // namespace tarn::bench
