// Importing an owner list from a DBF file of 5,000 rows (2,500 owners, two securities each, with
// requisites, a document and a phone) into the model and saving it, against a bare loop reading
// the same file with TDbfReader and writing the same rows with prepared inserts in one
// transaction. Prints both figures and fails above 3x.

#include <ownerlists/dbfimport/owner_list_dbf_rows.h>
#include <ownerlists/dbfimport/owner_list_import.h>
#include <ownerlists/model/order62_model.h>

#include <foundation/data/client_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>
#include <tests/bench/bench_ratio.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets both the size of the file and the final check: 2,500 owners with two securities each make
// 5,000 rows and 5,000 balances.
constexpr int kOwners = 2500;
// Must agree with the SQL texts that spell the document id out as 1: the setup rows, the query for
// the rests and the header query.
constexpr int kDoc = 1;

// A failure ends the process with the statement and the driver's message, so a broken setup cannot
// pass for a fast run.
void exec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

// The values go to the placeholders by position, so their order must be that of the statement.
// After exec the next addBindValue starts at the first placeholder again, which lets one prepared
// query serve every row.
void run(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
}

// A file database with the order (record date 01.05.2024, rests SEC1 and SEC2) and the file.
class TImportBenchWorld
{
public:
    TImportBenchWorld()
    {
        QSqlQuery query(m_database.db());
        exec(query, u"insert into documents (doc_id, doc_type, doc_num) values (1, 'ORDER', '1')"_s);
        exec(query, u"insert into ol_order62 (doc_id, message_function, currency_code, "
                    "record_date) values (1, 'NEWM', 'RUB', '2024-05-01 00:00:00')"_s);
        exec(query, u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, "
                    "short_name, rest) values (1, 1, 'SEC1', 'Бумага 1', 1000000), (2, 1, "
                    "'SEC2', 'Бумага 2', 1000000)"_s);
        // One counter row per key, each starting at 1000. Restore does not touch s_counters, so a
        // pass does not set them back.
        for (const char *key : {"ol_shareholder_id", "ol_register_id", "ol_sec_balance_id",
                                "ol_blocked_id", "person_reg_doc_id", "phone_id", "bank_prop_id",
                                "ol_tax_exempt_id"})
            exec(query, u"insert into s_counters (counter_id, counter_value, system) values "
                        "('%1', 1000, 'Y')"_s.arg(QString::fromLatin1(key)));
        writeFile();
        // The data module gets the name of the temporary database's connection, so the model and
        // the bare loop work on the same database. This has to be done before ImportList asks DU()
        // for its connection.
        tarn::InitThreadDU(m_database.connectionName());
        tarn::SetCurrentDBKind(tarn::TDBKind::SQLite);
        tarn::CreateSettingsStore();
        tarn::SettingsStore()->SetInt(u"UserID"_s, 1);
        tarn::SetMessageService(std::make_unique<tarn::TScriptedMessageService>());
    }

    QSqlDatabase Db() const { return m_database.db(); }
    const QString &FileName() const { return m_file; }

    // The list empty again.
    void Restore()
    {
        QSqlQuery query(Db());
        // Rows that hang on a shareholder go before ol_shareholders, and those before
        // ol_register_list, so no row is left pointing at a deleted parent. The order and its
        // rests stay, as both sides need them. A table name cannot be bound as a value, hence the
        // arg().
        for (const char *table : {"ol_blocked", "ol_sec_balances", "bank_props", "phones",
                                  "person_reg_docs", "ol_tax_exempts", "ol_shareholders",
                                  "ol_register_list"})
            exec(query, u"delete from %1"_s.arg(QString::fromLatin1(table)));
    }

private:
    void writeFile()
    {
        m_file = m_home.filePath(u"list.dbf"_s);
        // The bare loop reads by position in this list: 0 is OWNERID, 1 NAME, 3 INN, 4 SECURITYID,
        // 5 QUANTITY, 8 PHONE, 9 NNDOC, 10 SER, and 12 to 14 the bank's name, account and BIK.
        // Moving a field means changing those numbers and the order of the values below.
        const QList<tarn::TDbfFieldDef> fields = {
            {u"OWNERID"_s, 'C', 20}, {u"NAME"_s, 'C', 100}, {u"TYPE"_s, 'C', 1},
            {u"INN"_s, 'C', 12},     {u"SECURITYID"_s, 'C', 15}, {u"QUANTITY"_s, 'C', 34},
            {u"FIXDATE"_s, 'D', 8},  {u"FIRMID"_s, 'C', 12}, {u"PHONE"_s, 'C', 20},
            {u"NNDOC"_s, 'C', 20},   {u"SER"_s, 'C', 14},  {u"DOCUM"_s, 'C', 2},
            {u"BANK_NAME"_s, 'C', 60}, {u"BANK_ACC"_s, 'C', 20}, {u"BANK_BIK"_s, 'C', 9}};
        tarn::TDbfWriter writer(m_file, fields, tarn::TDbfCodePage::Windows1251);
        // The two rows of an owner are written next to each other and differ in the security
        // alone. The bare loop relies on this to tell where a new owner begins.
        for (int n = 1; n <= kOwners; ++n)
            for (const char *security : {"SEC1", "SEC2"})
            {
                // Owner 7 gets the code OW000007, the INN 770000000007 and the account
                // 40817810000000000007. The last two fill their columns of 12 and 20 characters
                // exactly, so a longer prefix would not fit.
                const QVariantList values = {
                    u"OW%1"_s.arg(n, 6, 10, QChar(u'0')), u"Владелец %1"_s.arg(n), u"1"_s,
                    u"77%1"_s.arg(n, 10, 10, QChar(u'0')), QString::fromLatin1(security),
                    u"10"_s, QDate(2024, 5, 1), u"DEP01"_s, u"+7 495 %1"_s.arg(n),
                    u"%1"_s.arg(n), u"45 01"_s, u"1"_s, u"Банк"_s,
                    u"40817810%1"_s.arg(n, 12, 10, QChar(u'0')), u"044525000"_s};
                writer.Append();
                for (int field = 0; field < values.size(); ++field)
                    writer.SetValue(field, values.at(field));
                writer.Post();
            }
        writer.Close();
    }

    // Holds list.dbf, so it must live as long as either side reads the file.
    tarn::test::TempProgramDir m_home;
    tarn::test::TempSqliteDatabase m_database;
    QString m_file;
};

// Made on the first call and kept to the end of the process, so the file and the database are
// shared by all the runs of both sides.
TImportBenchWorld &world()
{
    static auto *instance = new TImportBenchWorld;
    return *instance;
}

void BareLoop(benchmark::State &state)
{
    TImportBenchWorld &w = world();
    const QSqlDatabase db = w.Db();
    for (auto _ : state) {
        state.PauseTiming();
        w.Restore();
        state.ResumeTiming();
        QSqlDatabase(db).transaction();
        QSqlQuery list = prepared(db, u"insert into ol_register_list (ol_register_id, doc_id, "
                                      "register_list_category) values (?, ?, 'ADD')"_s);
        // The register id is the literal 1, the id given to the list row inserted below. Eleven
        // values are left to bind.
        QSqlQuery holder = prepared(
            db, u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
                "shareholder_code, shareholder_category, individual_or_entity, name, short_name, "
                "inn, account_type, account_code, pay_account_code, pay_name, bank_name, ruic, "
                "payment_from_nominee, tm_acc_type, tm_own_status, tax_exempt_indicator) "
                "values (?, 1, ?, ?, 'ADD', 'INDV', ?, ?, ?, '01', ?, ?, ?, ?, ?, 'N', '1', '1', "
                "'No')"_s);
        QSqlQuery balance = prepared(
            db, u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
                "proprietary_security_code, ps_issuer, short_name, total_quantity) values (?, ?, "
                "?, 'QAVT', ?, ?)"_s);
        QSqlQuery document = prepared(
            db, u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser, doc_type_name) values (?, ?, 'O2', '00', ?, ?, "
                "'1 - Паспорт')"_s);
        QSqlQuery phone = prepared(db, u"insert into phones (phone_id, person_id, person_type, "
                                       "phone_type, phone_num) values (?, ?, 'O2', 'BIZZ', ?)"_s);
        run(list, {1, kDoc});
        // The balances carry the short names of the order's rests.
        QHash<QString, QString> shortNames;
        // Read inside the timed span, as the import too has to learn the short names from the
        // order.
        QSqlQuery rests(db);
        exec(rests, u"select security_code, short_name from ol_order62_rest where doc_id = 1"_s);
        while (rests.next())
            shortNames.insert(rests.value(0).toString(), rests.value(1).toString());
        // The file is opened and decoded anew in each pass, so reading it counts here just as it
        // does for the import.
        tarn::TDbfReader reader(w.FileName());
        QString last;
        int id = 0;
        int holderId = 0;
        while (reader.Next()) {
            const QString code = reader.Text(0);
            // Comparing with the previous row is enough to find a new owner, because the rows of
            // one owner are adjacent. The second row of an owner skips this block and adds just a
            // balance.
            if (code != last) {
                last = code;
                // One counter serves all the tables. The first owner is shareholder 1 with
                // document 2, phone 3 and balances 4 and 5, so the second owner is shareholder 6
                // and its shareholder code is OW000002_6.
                holderId = ++id;
                const QString name = reader.Text(1);
                run(holder, {holderId, code, u"%1_%2"_s.arg(code).arg(holderId), name, name,
                             reader.Text(3), QString(code + u"_01"_s), reader.Text(13), name,
                             reader.Text(12), reader.Text(14)});
                run(document, {++id, holderId, reader.Text(9), reader.Text(10)});
                run(phone, {++id, holderId, reader.Text(8)});
            }
            const QString security = reader.Text(4);
            // Runs for every row, the first of an owner included, and uses the holderId kept from
            // that first row.
            run(balance, {++id, holderId, security, shortNames.value(security), reader.Text(5)});
        }
        if (!QSqlDatabase(db).commit())
            qFatal("not committed");
    }
}

void ImportList(benchmark::State &state)
{
    TImportBenchWorld &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.Restore();
        // Declared before the model, which is given its address, so it is destroyed after the
        // model. Opening it and creating the model happen while the clock is stopped.
        tarn::TQVTADOClientDataSet header;
        header.SetCachedUpdates(true);
        header.OpenSQL(u"select * from ol_order62 where doc_id = 1"_s, tarn::DU()->Connection(),
                       {u"doc_id"_s});
        tarn::TDBOrder62 model(kDoc);
        model.SetOrderDataSet(&header);
        state.ResumeTiming();
        // The file is opened twice: first for its columns, from which the mapping is worked out,
        // then for the rows read by that mapping. Both are timed.
        const auto mapping = tarn::AutoMapOwnerListColumns(tarn::ReadOwnerListColumns(w.FileName()));
        // The currency is that of the order made in the setup, and DEP01 is the value written to
        // every FIRMID in the file.
        tarn::TOwnerListImport import(model, {u"RUB"_s, u"DEP01"_s, true, false});
        // Run fills the model and returns false when it refuses the list; the rows reach the
        // database with ApplyUpdates.
        if (!import.Run(tarn::ReadOwnerListRows(w.FileName(), mapping)))
            qFatal("import refused: %s", qPrintable(import.LastMessage()));
        model.ApplyUpdates();
    }
    // Each pass starts from empty tables, so the count is that of the last import alone: 5,000
    // when nothing was dropped.
    QSqlQuery check(w.Db());
    check.exec(u"select count(*) from ol_sec_balances"_s);
    if (!check.next() || check.value(0).toInt() != 2 * kOwners)
        qFatal("not every balance was saved");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Built here so that writing the file and filling the database stay out of the first timed
    // run.
    world();
    // Five runs a side, one import or loop each: the first import of the process takes its
    // memory fresh from the system (a page fault a page, dear on a virtual machine) and the
    // later ones reuse it, so the fastest of two would rest on one run alone.
    tarn::bench::RegisterFastestOf("BareLoop", BareLoop, 5, 0, 1);
    tarn::bench::RegisterFastestOf("ImportList", ImportList, 5, 0, 1);
    return tarn::bench::RunRatio(argc, argv,
                                 {"BareLoop", "ImportList", "bare DBF read and inserts",
                                  "owner-list import and save", 3.0});
}
