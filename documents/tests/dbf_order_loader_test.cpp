/*
 * Tests the loading of orders from DBF files into the database, and the table writer when its
 * server session is lost. A test writes a DBF file through python, runs LoadOrdersFromDBF on it
 * and compares three results: the message of the exception that stopped the load, the lines logged
 * on the way and the rows left in the tables. The fixture stores an empty DBF image as the
 * registered layout of format 1 and points order descriptors at it, and the loader checks an input
 * file against such layouts. Tests of other formats add their own templates and descriptors before
 * loading. The suites are instantiated for SQLite and for PostgreSQL, so the expectations have to
 * hold on both.
 */
#include <documents/dbf/dbf_order_loader.h>
#include <documents/dbf/dbf_table_writer.h>

#include "dbf_test_files.h"
#include "doc_test_database.h"

#include <foundation/data/memory_dataset.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// Format 1 (order 01 keyed by sec_id); the orders' header fields, the securities and the body.
const QString kFormat1Layout =
    u"ORDER_T_ID C(8); CONTR_D_ID C(25); CREATEDATE D; CONTRAG_C C(12); SEC_ID N(10,0); "
    "SECURITY_C C(12); SECURITY_Q N(19,2); REG_DT D; REG_N C(18); REJECTED C(100); "
    "SIGNATUR C(98); CONTR_NUM C(25)"_s;

// One record of format 1.
struct TFormat1Record
{
    QString Type = u"01"_s;
    QString Number;
    int Key = 0;
    QString Security;
    // Stays a JSON null unless set, which stands for a blank numeric field in the file.
    QJsonValue Quantity;
    QString Contragent = u"C1"_s;
    // Null leaves the date field empty; withReg() puts an ISO date string here.
    QJsonValue RegDate = QJsonValue::Null;
    QString RegN;
    QString Rejected;
    QString Signature;
    QString ContrNum;

    // The values are positional and must follow the column order of kFormat1Layout, so a column
    // added there needs a value at the same place here. LayoutDifferencesAreReported also relies
    // on the order: it overwrites index 3 (Contragent) and drops the last value (ContrNum). The
    // creation date is fixed and equals the one addExisting() stores.
    QJsonArray Row() const
    {
        return {Type,     Number, u"2024-03-01"_s, Contragent, Key,       Security, Quantity,
                RegDate,  RegN,   Rejected,        Signature,  ContrNum};
    }
};

// An order of the database before the load.
struct TExistingOrder
{
    QString Number;
    // Must be the id of a descriptor present in order_descriptors; 9101 is type 01 and 9102 is
    // type 02.
    int DescId;
};

// An order that the load has to create, with all its securities folded into one string for a
// single comparison.
struct TExpectedOrder
{
    QString Number;
    QString Securities; // "code=quantity" in file order, ";"-separated
};

// One row of the table behind CasesOfTheLoad: the state before the load, the file's records and
// what must be there afterwards.
struct TLoadCase
{
    const char *Name;
    QString ImportStatus;
    QList<TExistingOrder> Existing;
    QList<TFormat1Record> Records;
    // Lists the newly created orders, without those in Existing. The test ignores it when Error is
    // set, since a stopped load must leave no new rows.
    QList<TExpectedOrder> Loaded;
    QStringList LogLines; // each must be among the lines logged
    QString Error;        // the load's stop, empty when it goes through
};

const QString kOrder1Loaded = u"Поручение с кодом операции 01 загружено под номером %1."_s;
// The carriage returns belong to the message, and the log is searched for whole lines, so they
// have to match exactly.
const QString kBadChars =
    u"[Ошибка] Поручение № %1 не загружено. \rИсходящий номер документа может содержать только "
    "следующие символы: \r0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?"
    "\r\n"_s;

} // namespace

// Fixture for the loader: it registers the layouts and descriptors, writes input files, runs a
// load while capturing its log, and reads back what was stored. The log and the cleared flag
// describe the latest load only.
class DbfOrderLoad : public test::DocStoreTest
{
protected:
    // Puts in place the minimum for loading format 1. When the base reports that it is not ready,
    // nothing is inserted.
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // A table with the columns but no rows is enough, because it serves only as the pattern of
        // the format. The assertion stops the setup if no bytes came back, before an empty image
        // could be registered.
        const QByteArray layout =
            test::WriteDbfWithPython(m_dir.filePath(u"layout1.dbf"_s), kFormat1Layout, {});
        ASSERT_FALSE(layout.isEmpty());
        Exec(u"insert into dbf_templates (template_id, dbf_template, description) "
             "values (1, :image, 'Формат 1')"_s,
             {{u"image"_s, layout}});
        // Type 01 uses template 1, which was just stored. Type 02 points at template 2, which has
        // no row yet: tests that load format 2 insert it themselves, while others use 02 as a type
        // that does not belong to a format 1 file.
        addDescriptor(9101, u"01"_s, 1, u"order01"_s);
        addDescriptor(9102, u"02"_s, 2, u"order02"_s);
    }

    // Links an order type to a template and to the table that takes the body of its orders. The
    // body name is stored as plain text and is not checked here, which lets a test name a table
    // that does not exist.
    void addDescriptor(int id, const QString &type, int templateId, const QString &body)
    {
        Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive, "
             "template_id, body_table) values (:id, :type, 'Y', :template, :body)"_s,
             {{u"id"_s, id}, {u"type"_s, type}, {u"template"_s, templateId}, {u"body"_s, body}});
    }

    // Creates the document and its orders row, with the same creation date and contragent as a
    // default TFormat1Record, so that a record with the same number describes the same order. No
    // body row and no security is added, which is why the tests expect order01 to hold only the
    // loaded orders.
    void addExisting(const TExistingOrder &order)
    {
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit,
                                 TDocKeepStatus::dksWork, order.Number);
        Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate, contrag_c) "
             "values (:doc, :desc, :number, '2024-03-01 00:00:00', 'C1')"_s,
             {{u"doc"_s, docId}, {u"desc"_s, order.DescId}, {u"number"_s, order.Number}});
    }

    // Every call uses the same path and removes the previous file first, so a path returned
    // earlier names the newest content. Pass a layout only if its columns still fit the values of
    // Row().
    QString writeInput(const QList<TFormat1Record> &records, const QString &layout = kFormat1Layout)
    {
        QJsonArray rows;
        for (const TFormat1Record &record : records)
            rows.append(record.Row());
        const QString path = m_dir.filePath(u"input.dbf"_s);
        QFile::remove(path);
        test::WriteDbfWithPython(path, layout, rows);
        return path;
    }

    // Loads the file; the stop's message, empty when the load went through.
    QString load(const QString &path)
    {
        // Reset before each load, so that lines or a cleared flag from an earlier load in the same
        // test cannot satisfy a check.
        m_log.clear();
        m_cleared = false;
        const TOrderLoadLog log{[this] { m_cleared = true; },
                                [this](const QString &line) { m_log << line; }};
        // Only the project's Exception becomes a return value; another exception type leaves this
        // method and fails the test. The log survives a stop, so callers can check both the
        // message and the lines that preceded it.
        try {
            LoadOrdersFromDBF(path, log);
        } catch (const Exception &error) {
            return error.Message();
        }
        return {};
    }

    // Looks the document up by number alone, so the number has to be unique among the stored
    // documents. A result that is not a number turns into 0.
    int docOf(const QString &number)
    {
        return Value(u"select doc_id from documents where doc_num = :n"_s, {{u"n"_s, number}})
            .toInt();
    }

    // Joins the securities in the order of order_sec_id, which shows whether the file order was
    // kept. Quantities appear as the database returns them: 10 and 20.5 written to an N(19,2)
    // column are expected as "A=10.00;B=20.50".
    QString securitiesOf(int docId)
    {
        QStringList lines;
        QSqlQuery query(m_db->db());
        query.prepare(u"select sec_code, quantity from order_sec where doc_id = :d "
                      "order by order_sec_id"_s);
        query.bindValue(u":d"_s, docId);
        query.exec();
        while (query.next())
            lines << query.value(0).toString() + u'=' + query.value(1).toString();
        return lines.join(u';');
    }

    int count(const QString &sql, const QVariantMap &binds = {})
    {
        return Value(sql, binds).toInt();
    }

    QStringList m_log;
    bool m_cleared = false;
};

namespace {

// Builds a type 01 record with the default contragent and no registration. Records that share
// number and key belong to one order, each adding a security.
TFormat1Record rec(const QString &number, int key, const QString &security, double quantity)
{
    TFormat1Record record;
    record.Number = number;
    record.Key = key;
    record.Security = security;
    record.Quantity = quantity;
    return record;
}

// Takes the record by value, so the caller's record stays as it was and the result can be passed
// straight on. The three fields filled here are those the loader carries over to an order that
// already exists.
TFormat1Record withReg(TFormat1Record record)
{
    record.RegDate = u"2024-03-05"_s;
    record.RegN = u"REG-7"_s;
    record.Rejected = u"нет"_s;
    return record;
}

// Changes the type code on a copy while the layout stays that of format 1, which is how tests
// bring a foreign or unknown type into such a file.
TFormat1Record ofType(TFormat1Record record, const QString &type)
{
    record.Type = type;
    return record;
}

// Built once on the first call and shared by the runs on both databases, so the cases must stay
// unchanged while a test uses them.
const QList<TLoadCase> &loadCases()
{
    // In the first case keys 7, 7, 9 give two orders: N1 with A and B, N2 with C. In the second,
    // D2 exists and is skipped, while R4 exists under descriptor 9102 but comes as type 01 with a
    // registration, so both the carry-over and the changed type are logged. The Cyrillic number
    // passes under IMPORT and is refused under EDIT. Two records without a number are skipped
    // together. Type 02 in a format 1 file stops the load after N1 was already logged, so its
    // Loaded list is empty.
    static const QList<TLoadCase> cases{
        {"KeyedRecordsMakeOrders", u"IMPORT"_s, {},
         {rec(u"N1"_s, 7, u"A"_s, 10), rec(u"N1"_s, 7, u"B"_s, 20.5), rec(u"N2"_s, 9, u"C"_s, 3)},
         {{u"N1"_s, u"A=10.00;B=20.50"_s}, {u"N2"_s, u"C=3.00"_s}},
         {kOrder1Loaded.arg(u"N1"_s), kOrder1Loaded.arg(u"N2"_s), u"Обработка файла завершена."_s},
         {}},
        {"DuplicateSkippedRegistrationCarriedOver", u"IMPORT"_s,
         {{u"D2"_s, 9101}, {u"R4"_s, 9102}},
         {rec(u"D1"_s, 1, u"A"_s, 1), rec(u"D2"_s, 2, u"B"_s, 2), rec(u"D3"_s, 3, u"C"_s, 3),
          withReg(rec(u"R4"_s, 4, u"D"_s, 4))},
         {{u"D1"_s, u"A=1.00"_s}, {u"D3"_s, u"C=3.00"_s}},
         {u"[Предупреждение] Поручение с номером D2 уже существует. Поручение пропущено."_s,
          u"По поручению 01 c номером R4 регистрационные номера перенесены."_s,
          u"[Ошибка] У поручения c номером R4 изменен тип операции!"_s},
         {}},
        {"CyrillicNumberUnderImport", u"IMPORT"_s, {},
         {rec(u"Ю-1"_s, 1, u"A"_s, 1)}, {{u"Ю-1"_s, u"A=1.00"_s}}, {kOrder1Loaded.arg(u"Ю-1"_s)},
         {}},
        {"CyrillicNumberRefusedOtherwise", u"EDIT"_s, {},
         {rec(u"Ю-1"_s, 1, u"A"_s, 1), rec(u"N2"_s, 2, u"B"_s, 2)}, {{u"N2"_s, u"B=2.00"_s}},
         {kBadChars.arg(u"Ю-1"_s)}, {}},
        {"SixteenCharactersRefusedFifteenLoad", u"EDIT"_s, {},
         {rec(u"123456789012345"_s, 1, u"A"_s, 1), rec(u"1234567890123456"_s, 2, u"B"_s, 2)},
         {{u"123456789012345"_s, u"A=1.00"_s}},
         {u"[Ошибка] Поручение № 1234567890123456 не загружено. \rНомер поручения должен "
          "содержать не более 15-и символов."_s},
         {}},
        {"MissingNumberSkipsItsRecords", u"IMPORT"_s, {},
         {rec(u""_s, 1, u"A"_s, 1), rec(u""_s, 1, u"B"_s, 2), rec(u"N3"_s, 3, u"C"_s, 3)},
         {{u"N3"_s, u"C=3.00"_s}},
         {u"[Ошибка] Отсутствует исходящий номер у поручения, сохраненного в записи № 1 "
          "Поручение пропущено."_s},
         {}},
        {"TypeWithoutDescriptorOfTheFormatStops", u"IMPORT"_s, {},
         {rec(u"N1"_s, 1, u"A"_s, 1), ofType(rec(u"N2"_s, 2, u"B"_s, 2), u"02"_s)}, {},
         {kOrder1Loaded.arg(u"N1"_s)}, u"Несоответствие кода операции 02 и формата файла!"_s},
        {"EmptyFile", u"IMPORT"_s, {}, {}, {}, {u"[Ошибка] "_s},
         u"Формат DBF файла не соответствует зарегистрированному!"_s},
    };
    return cases;
}

} // namespace

// Records as a JSON array of rows (a braced list of one array would copy that array).
static QJsonArray dbfRows(std::initializer_list<QJsonArray> rows)
{
    QJsonArray all;
    for (const QJsonArray &row : rows)
        all.append(row);
    return all;
}

TEST_P(DbfOrderLoad, CasesOfTheLoad)
{
    // The cases share one database within a test run, so each has to start by removing the rows of
    // the one before.
    for (const TLoadCase &c : loadCases()) {
        SCOPED_TRACE(c.Name);
        // Tables whose rows carry a doc_id are emptied before documents, the table they refer to.
        // Descriptors and templates stay, as each case needs them.
        for (const QString &table : {u"order_sec"_s, u"order01"_s, u"orders"_s, u"s_change_log"_s,
                                     u"documents"_s})
            Exec(u"delete from "_s + table);
        // This value has two effects checked here: it decides whether numbers outside the
        // permitted characters are accepted, and it becomes the doc_status of each loaded
        // document.
        SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, c.ImportStatus);
        for (const TExistingOrder &order : c.Existing)
            addExisting(order);
        const QString error = load(writeInput(c.Records));
        EXPECT_EQ(error, c.Error);
        // The clearing callback has to run even when the load is stopped, as with the empty file.
        EXPECT_TRUE(m_cleared);
        // Looks for the expected lines without regard to their order or to additional lines, and
        // prints the whole log on a miss.
        for (const QString &line : c.LogLines)
            EXPECT_TRUE(m_log.contains(line)) << line.toStdString() << "\nlogged:\n"
                                              << m_log.join(u'\n').toStdString();
        // After a stop no order of the file may remain, not even one already logged as loaded, so
        // the counts below fall back to the orders that existed before.
        const QList<TExpectedOrder> loaded = c.Error.isEmpty() ? c.Loaded : QList<TExpectedOrder>();
        // Existing orders count in documents and orders but not in order01 or the change log. With
        // D2 and R4 present and D1 and D3 loaded, this gives 4 documents and 4 orders, but 2
        // bodies and 2 log entries.
        EXPECT_EQ(count(u"select count(*) from documents"_s), c.Existing.size() + loaded.size());
        EXPECT_EQ(count(u"select count(*) from orders"_s), c.Existing.size() + loaded.size());
        EXPECT_EQ(count(u"select count(*) from order01"_s), loaded.size());
        EXPECT_EQ(count(u"select count(*) from s_change_log"_s), loaded.size());
        for (const TExpectedOrder &order : loaded) {
            SCOPED_TRACE(order.Number.toStdString());
            const int docId = docOf(order.Number);
            const QVariantMap doc{{u"d"_s, docId}};
            EXPECT_EQ(Value(u"select doc_type from documents where doc_id = :d"_s, doc).toString(),
                      u"ORDER"_s);
            EXPECT_EQ(Value(u"select doc_status from documents where doc_id = :d"_s, doc).toString(),
                      c.ImportStatus);
            // Each order in the Loaded lists is of type 01, hence the fixed descriptor id.
            EXPECT_EQ(Value(u"select order_desc_id from orders where doc_id = :d"_s, doc).toInt(),
                      9101);
            EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, doc).toString(),
                      order.Number);
            EXPECT_EQ(count(u"select count(*) from order01 where doc_id = :d"_s, doc), 1);
            EXPECT_EQ(count(u"select count(*) from s_change_log where doc_id = :d and "
                            "event_id = 'CREATEDOC' and user_id = 7"_s,
                            doc),
                      1);
            EXPECT_EQ(securitiesOf(docId), order.Securities);
        }
    }
}

// The counterpart to R4 in the case table: here the existing order has the same type as the
// record, so the registration is written without the complaint about a changed type.
TEST_P(DbfOrderLoad, RegistrationCarriedOverToTheExistingOrder)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    addExisting({u"R4"_s, 9101});
    ASSERT_EQ(load(writeInput({withReg(rec(u"R4"_s, 4, u"D"_s, 4))})), QString());
    const QVariantMap doc{{u"d"_s, docOf(u"R4"_s)}};
    EXPECT_EQ(Value(u"select reg_n from orders where doc_id = :d"_s, doc).toString(), u"REG-7"_s);
    EXPECT_EQ(Value(u"select rejected from orders where doc_id = :d"_s, doc).toString(), u"нет"_s);
    // Only the day is compared, so a time part in the stored value does not matter.
    EXPECT_EQ(Value(u"select reg_dt from orders where doc_id = :d"_s, doc).toDateTime().date(),
              QDate(2024, 3, 5));
    EXPECT_FALSE(m_log.contains(u"[Ошибка] У поручения c номером R4 изменен тип операции!"_s));
    // An order that already exists receives the registration fields only; the security D of the
    // record must not be added to it.
    EXPECT_EQ(count(u"select count(*) from order_sec"_s), 0);
}

// The file's texts reach the rows as they are and change no statement.
TEST_P(DbfOrderLoad, QuotesAndSqlTextAreStoredExactly)
{
    // IMPORT is needed because the number below contains quotes, a semicolon and a blank, which
    // are outside the characters permitted in the EDIT cases.
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    const QString number = u"O'1'); drop"_s;
    // Exactly 12 characters, the full width of CONTRAG_C; a longer text would not fit the field
    // and could not be compared whole.
    const QString contragent = u"C'1' or 1=1"_s;
    const QString security = u"X');delete"_s;
    TFormat1Record record = rec(number, 1, security, 1);
    record.Contragent = contragent;
    record.ContrNum = u"a'b\"c"_s;
    ASSERT_EQ(load(writeInput({record})), QString());
    const QVariantMap doc{{u"d"_s, docOf(number)}};
    EXPECT_EQ(Value(u"select contrag_c from orders where doc_id = :d"_s, doc).toString(),
              contragent);
    EXPECT_EQ(Value(u"select contr_num from order01 where doc_id = :d"_s, doc).toString(),
              u"a'b\"c"_s);
    EXPECT_EQ(securitiesOf(docOf(number)), security + u"=1.00"_s);

    // The same order again is found as a duplicate by its exact texts, with a registration.
    record = withReg(record);
    record.RegN = u"R'; update"_s;
    record.Rejected = u"'; delete from orders; --"_s;
    ASSERT_EQ(load(writeInput({record})), QString());
    EXPECT_EQ(Value(u"select reg_n from orders where doc_id = :d"_s, doc).toString(),
              u"R'; update"_s);
    EXPECT_EQ(Value(u"select rejected from orders where doc_id = :d"_s, doc).toString(),
              u"'; delete from orders; --"_s);
    // The second load updated the registration of the same order instead of creating another, and
    // the SQL text in its fields deleted nothing.
    EXPECT_EQ(count(u"select count(*) from orders"_s), 1);

    // A type code with quotes finds no descriptor and stops the load.
    EXPECT_EQ(load(writeInput({ofType(rec(u"N9"_s, 1, u"A"_s, 1), u"0'1"_s)})),
              u"Формат DBF файла не соответствует зарегистрированному!"_s);
    EXPECT_EQ(count(u"select count(*) from order_descriptors"_s), 2);
}

// A database error at a middle record takes back the whole file; the log keeps its lines.
TEST_P(DbfOrderLoad, DatabaseErrorRollsBackTheWholeFile)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    // Type 04 shares template 1, so the file passes the layout check and the failure comes only
    // when the body of N2 is written to a table that does not exist. By then both records of N1
    // have been processed.
    addDescriptor(9104, u"04"_s, 1, u"no_such_body"_s);
    const QString error = load(writeInput({rec(u"N1"_s, 1, u"A"_s, 1), rec(u"N1"_s, 1, u"B"_s, 1),
                                           ofType(rec(u"N2"_s, 2, u"C"_s, 1), u"04"_s),
                                           rec(u"N3"_s, 3, u"D"_s, 1)}));
    EXPECT_FALSE(error.isEmpty());
    // N1 was logged before the failure, and the line remains although the checks below find none
    // of its rows.
    EXPECT_TRUE(m_log.contains(kOrder1Loaded.arg(u"N1"_s)));
    for (const QString &table : {u"documents"_s, u"orders"_s, u"order01"_s, u"order_sec"_s,
                                 u"s_change_log"_s})
        EXPECT_EQ(count(u"select count(*) from "_s + table), 0) << table.toStdString();
}

// A row the database refuses in the middle of the file: the error names the statement, its
// table and columns; nothing of the file stays, the log lines do, and a later load goes through.
TEST_P(DbfOrderLoad, RefusedRowRollsBackTheWholeFile)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    // No field of the file is called must_have, so the column gets no value and the not null rule
    // refuses the row. The table itself exists, unlike in the test above, so here the insert fails
    // on its data.
    Exec(u"create table order_refusing (doc_id integer, contr_num varchar(25), "
         "must_have varchar(10) not null)"_s);
    addDescriptor(9104, u"04"_s, 1, u"order_refusing"_s);
    const QString error = load(writeInput({rec(u"N1"_s, 1, u"A"_s, 1), rec(u"N1"_s, 1, u"B"_s, 1),
                                           ofType(rec(u"N2"_s, 2, u"C"_s, 1), u"04"_s),
                                           rec(u"N3"_s, 3, u"D"_s, 1)}));
    EXPECT_TRUE(error.contains(u"insert into"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u"order_refusing"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u"must_have"_s)) << error.toStdString();
    // The message has to show the statement with its parameter name, which lets a reader of the
    // log tell which insert was refused.
    EXPECT_TRUE(error.contains(u":new_doc_id"_s)) << error.toStdString();
    EXPECT_TRUE(m_log.contains(kOrder1Loaded.arg(u"N1"_s)));
    EXPECT_FALSE(m_log.contains(kOrder1Loaded.arg(u"N2"_s)));
    for (const QString &table : {u"documents"_s, u"orders"_s, u"order01"_s, u"order_sec"_s,
                                 u"s_change_log"_s, u"order_refusing"_s})
        EXPECT_EQ(count(u"select count(*) from "_s + table), 0) << table.toStdString();

    // N1 loads as a new order and not as a duplicate, because the failed load left nothing of it
    // behind.
    ASSERT_EQ(load(writeInput({rec(u"N1"_s, 1, u"A"_s, 1), rec(u"N3"_s, 3, u"D"_s, 1)})),
              QString());
    EXPECT_EQ(count(u"select count(*) from orders"_s), 2);
    EXPECT_EQ(securitiesOf(docOf(u"N3"_s)), u"D=1.00"_s);
}

// Empty texts, a blank number and an empty date reach their columns as nulls, and two layouts
// that write the same tables with other columns, one after the other, each fill their own.
TEST_P(DbfOrderLoad, EmptyValuesAreNullsInEveryLayout)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    // Contragent and quantity are emptied here; the registration, signature and contract number
    // are empty already by the defaults of TFormat1Record.
    TFormat1Record empty = rec(u"E1"_s, 1, u"A"_s, 1);
    empty.Contragent.clear();
    empty.Quantity = QJsonValue::Null;
    ASSERT_EQ(load(writeInput({empty})), QString()) << m_log.join(u'\n').toStdString();
    const QVariantMap first{{u"d"_s, docOf(u"E1"_s)}};
    EXPECT_EQ(count(u"select count(*) from orders where doc_id = :d and contrag_c is null and "
                    "reg_dt is null and reg_n is null and signatur is null"_s,
                    first),
              1);
    EXPECT_EQ(count(u"select count(*) from order01 where doc_id = :d and contr_num is null"_s,
                    first),
              1);
    EXPECT_EQ(count(u"select count(*) from order_sec where doc_id = :d and sec_code = 'A' and "
                    "quantity is null"_s,
                    first),
              1);
    // The order is found again by its empty contragent.
    ASSERT_EQ(load(writeInput({empty})), QString());
    // In SQL a null does not equal a null, so a plain comparison with the stored contragent would
    // miss the order and load it twice. This line shows that the lookup treats two empty
    // contragents as equal.
    EXPECT_TRUE(m_log.contains(
        u"[Предупреждение] Поручение с номером E1 уже существует. Поручение пропущено."_s));

    // Carries the quantity in AMOUNT instead of SECURITY_Q and adds an account column, yet both
    // formats end up in order_sec. An insert kept from the first layout would therefore fill the
    // wrong columns.
    const QString layout2 = u"ORDER_T_ID C(8); CONTR_D_ID C(25); CREATEDATE D; CONTRAG_C C(12); "
                            "DEP_ID N(10,0); SECURITY_C C(12); AMOUNT N(19,2); DEPO_ACC_C C(20)"_s;
    // Supplies the template that descriptor 9102 has pointed at since SetUp().
    Exec(u"insert into dbf_templates (template_id, dbf_template) values (2, :image)"_s,
         {{u"image"_s, test::WriteDbfWithPython(m_dir.filePath(u"layout2.dbf"_s), layout2, {})}});
    const QString path = m_dir.filePath(u"format2.dbf"_s);
    test::WriteDbfWithPython(path, layout2,
                             dbfRows({QJsonArray({u"02"_s, u"E2"_s, u"2024-03-01"_s, u"C2"_s, 1,
                                                  u"B"_s, 2.5, u""_s})}));
    ASSERT_EQ(load(path), QString()) << m_log.join(u'\n').toStdString();
    const QVariantMap second{{u"d"_s, docOf(u"E2"_s)}};
    EXPECT_EQ(count(u"select count(*) from orders where doc_id = :d and contrag_c = 'C2' and "
                    "order_desc_id = 9102"_s,
                    second),
              1);
    EXPECT_EQ(count(u"select count(*) from order02 where doc_id = :d"_s, second), 1);
    EXPECT_EQ(count(u"select count(*) from order_sec where doc_id = :d and sec_code = 'B' and "
                    "quantity = '2.50' and depo_acc_c is null"_s,
                    second),
              1);
}

TEST_P(DbfOrderLoad, LayoutDifferencesAreReported)
{
    struct TLayoutCase
    {
        const char *Name;
        QString Layout;
        QString Line;
    };
    // Each variant breaks a single property of the registered layout, so the loader has one
    // difference to report. CREATEDATE is the third column and the expected message calls it field
    // 2, which means that the loader counts fields from 0.
    QString misnamed = kFormat1Layout;
    misnamed.replace(u"CREATEDATE D"_s, u"CREATED D"_s);
    QString retyped = kFormat1Layout;
    retyped.replace(u"CONTRAG_C C(12)"_s, u"CONTRAG_C N(12,0)"_s);
    QString resized = kFormat1Layout;
    resized.replace(u"CONTRAG_C C(12)"_s, u"CONTRAG_C C(13)"_s);
    QString shorter = kFormat1Layout;
    shorter.replace(u"; CONTR_NUM C(25)"_s, QString());
    const TLayoutCase cases[] = {
        {"Misnamed", misnamed,
         u"[Ошибка] Поле № 2 с названием CREATED должно иметь название CREATEDATE."_s},
        {"Retyped", retyped, u"[Ошибка] Поле CONTRAG_C должно иметь тип Строка."_s},
        {"Resized", resized, u"[Ошибка] Поле CONTRAG_C должно иметь размер 12."_s},
        {"Shorter", shorter,
         u"[Ошибка] Количество полей исходного файла не совпадает с ожидаемым по операции 01."_s},
    };
    for (const TLayoutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QJsonArray row = rec(u"N1"_s, 1, u"A"_s, 1).Row();
        // Index 3 is the contragent, which this layout declares numeric, so the text "C1" has to
        // give way to a number for the file to be written.
        if (c.Layout == retyped)
            row[3] = 5;
        // The layout lost its last column, so the row has to lose its last value as well to keep
        // 11 values for 11 fields.
        if (c.Layout == shorter)
            row.removeLast();
        const QString path = m_dir.filePath(u"layout-case.dbf"_s);
        QFile::remove(path);
        QJsonArray rows;
        rows.append(row);
        test::WriteDbfWithPython(path, c.Layout, rows);
        EXPECT_EQ(load(path), u"Формат DBF файла не соответствует зарегистрированному!"_s);
        // Compares the whole log and not just one line, so a second reported difference would also
        // fail the case.
        EXPECT_EQ(m_log, QStringList{c.Line});
    }
    EXPECT_EQ(count(u"select count(*) from documents"_s), 0);
}

// The signature's bytes as hexadecimal digits; one that begins with a blank is none.
TEST_P(DbfOrderLoad, SignatureBytesAsHexUnlessTheyBeginWithABlank)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    TFormat1Record signed_ = rec(u"S1"_s, 1, u"A"_s, 1);
    // Four Latin or blank characters and one Cyrillic letter: the expected digits 41 42 20 43 C6
    // hold one byte per character, with C6 for Ж in Windows-1251. The blank in the middle stays,
    // as only a leading one matters.
    signed_.Signature = u"AB CЖ"_s;
    TFormat1Record blank = rec(u"S2"_s, 2, u"A"_s, 1);
    // python's dbf drops a leading blank: the mark is made one in the file's bytes.
    blank.Signature = u"~ABCD"_s;
    TFormat1Record unsigned_ = rec(u"S3"_s, 3, u"A"_s, 1);
    const QString path = writeInput({signed_, blank, unsigned_});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The mark must occur once, so that the replacement touches the signature of S2 and nothing
    // else. Both texts have 5 bytes, which keeps the file's length and record positions.
    ASSERT_EQ(bytes.count("~ABCD"), 1);
    bytes.replace("~ABCD", " ABCD");
    // Reading moved the position to the end; without the seek the changed bytes would be appended
    // after the original ones.
    file.seek(0);
    file.write(bytes);
    file.close();
    ASSERT_EQ(load(path), QString());
    EXPECT_EQ(Value(u"select signatur from orders where doc_id = :d"_s, {{u"d"_s, docOf(u"S1"_s)}})
                  .toString(),
              u"41422043C6"_s);
    for (const QString &number : {u"S2"_s, u"S3"_s}) {
        // coalesce lets a null and an empty text pass alike, for the signature with a leading
        // blank as well as for the missing one.
        EXPECT_EQ(Value(u"select coalesce(signatur, '') from orders where doc_id = :d"_s,
                        {{u"d"_s, docOf(number)}})
                      .toString(),
                  QString())
            << number.toStdString();
    }
}

// The detail rows of the formats with questionnaires, sections and accounts, numbered within
// their order: format 2 (securities with accounts, keyed by dep_id), 10 (a questionnaire and up
// to four sections per record), 16 (a questionnaire and a section of order 90 per record).
TEST_P(DbfOrderLoad, DetailRowsOfTheFormats)
{
    SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
    // Describes a format by its own layout, rows and body table, and by a query that flattens the
    // resulting detail rows into text.
    struct TDetailCase
    {
        int Format;
        QString Type;
        QString Body;
        QString Layout;
        QJsonArray Rows;
        QString Query; // rows of the loaded documents, "|"-joined, ordered
        QStringList Expected;
    };
    // The four columns that the three layouts below begin with; the remaining ones differ by
    // format.
    const QString head = u"ORDER_T_ID C(8); CONTR_D_ID C(25); CREATEDATE D; CONTRAG_C C(12); "_s;
    // Format 2 puts two records with one key into one order. In format 10 the sections are
    // numbered by their column: S1 and S3 get 1 and 3, and the empty SECTION_2 produces no row but
    // keeps its number. In format 16 the numbering runs within an order: P1 and P2 of F16-1 get 1
    // and 2, and P3 starts again at 1 because it belongs to F16-2.
    const TDetailCase cases[] = {
        {2, u"02"_s, u"order02"_s,
         head + u"DEP_ID N(10,0); SECURITY_C C(12); AMOUNT N(19,2); DEPO_ACC_C C(20)"_s,
         dbfRows({QJsonArray({u"02"_s, u"F2-1"_s, u"2024-03-01"_s, u"C1"_s, 1, u"A"_s, 5, u"ACC1"_s}),
          QJsonArray({u"02"_s, u"F2-1"_s, u"2024-03-01"_s, u"C1"_s, 1, u"B"_s, 6.25, u"ACC2"_s})}),
         u"select d.doc_num, s.sec_code, s.quantity, s.depo_acc_c from order_sec s "
         "join documents d on d.doc_id = s.doc_id order by s.order_sec_id"_s,
         {u"F2-1|A|5.00|ACC1"_s, u"F2-1|B|6.25|ACC2"_s}},
        {10, u"10"_s, u"order10"_s,
         head + u"PERSON_C C(12); SECTION_1 C(20); SECTION_2 C(20); SECTION_3 C(20); "
                "SECTION_4 C(20)"_s,
         dbfRows({QJsonArray({u"10"_s, u"F10-1"_s, u"2024-03-01"_s, u"C1"_s, u"P1"_s, u"S1"_s, u""_s, u"S3"_s,
               u""_s})}),
         u"select 'anket', anket_id, person_c from ankets union all "
         "select 'section', sec_id, section_code from order_sec order by 1, 2"_s,
         {u"anket|1|P1"_s, u"section|1|S1"_s, u"section|3|S3"_s}},
        {16, u"90"_s, u"order90"_s,
         head + u"DEP_ID N(10,0); PERSON_C C(12); SECTION_CO C(20)"_s,
         dbfRows({QJsonArray({u"90"_s, u"F16-1"_s, u"2024-03-01"_s, u"C1"_s, 1, u"P1"_s, u"S1"_s}),
          QJsonArray({u"90"_s, u"F16-1"_s, u"2024-03-01"_s, u"C1"_s, 1, u"P2"_s, u"S2"_s}),
          QJsonArray({u"90"_s, u"F16-2"_s, u"2024-03-01"_s, u"C1"_s, 2, u"P3"_s, u"S3"_s})}),
         u"select d.doc_num, a.anket_id, a.person_c, s.section_id, s.anket_id, s.section_co "
         "from ankets a join documents d on d.doc_id = a.doc_id "
         "join o90_sections s on s.doc_id = a.doc_id and s.anket_id = a.anket_id "
         "order by d.doc_num, a.anket_id"_s,
         {u"F16-1|1|P1|1|1|S1"_s, u"F16-1|2|P2|2|2|S2"_s, u"F16-2|1|P3|1|1|S3"_s}},
    };
    for (const TDetailCase &c : cases) {
        SCOPED_TRACE(c.Format);
        const QString layoutPath = m_dir.filePath(u"layout-%1.dbf"_s.arg(c.Format));
        Exec(u"insert into dbf_templates (template_id, dbf_template) values (:id, :image)"_s,
             {{u"id"_s, c.Format},
              {u"image"_s, test::WriteDbfWithPython(layoutPath, c.Layout, {})}});
        // Gives ids 9202, 9210 and 9216, clear of the 9101 and 9102 inserted by SetUp().
        addDescriptor(9200 + c.Format, c.Type, c.Format, c.Body);
        const QString path = m_dir.filePath(u"detail-%1.dbf"_s.arg(c.Format));
        test::WriteDbfWithPython(path, c.Layout, c.Rows);
        ASSERT_EQ(load(path), QString()) << m_log.join(u'\n').toStdString();
        QSqlQuery query(m_db->db());
        ASSERT_TRUE(query.exec(c.Query));
        QStringList rows;
        while (query.next()) {
            QStringList values;
            // Takes the column count from the result, since the queries select three, four or six
            // columns. A null would show up as an empty text between the bars.
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join(u'|');
        }
        EXPECT_EQ(rows, c.Expected);
        // However many records an order has, it gets one body row: the three records of format 16
        // make two orders and two bodies.
        EXPECT_EQ(count(u"select count(*) from "_s + c.Body), count(u"select count(*) from orders"_s));
        // The queries read whole tables without filtering by document, so rows left over from one
        // format would appear in the results of the next.
        for (const QString &table : {u"order_sec"_s, u"ankets"_s, u"o90_sections"_s, u"orders"_s,
                                     c.Body, u"s_change_log"_s, u"documents"_s})
            Exec(u"delete from "_s + table);
    }
}

// Separates two refusals that come before any layout comparison: a file that is no DBF table at
// all, and a readable table that lacks the column with the order type.
TEST_P(DbfOrderLoad, FilesThatAreNoOrderFilesAreRefused)
{
    const QString notDbf = m_dir.writeFile(u"text.dbf"_s, "not a table");
    EXPECT_EQ(load(notDbf), u"Неверный формат файла!"_s);
    const QString path = m_dir.filePath(u"no-type.dbf"_s);
    QJsonArray rows;
    rows.append(QJsonArray{u"x"_s});
    test::WriteDbfWithPython(path, u"NAME C(8)"_s, rows);
    EXPECT_EQ(load(path), u"Не найдено поле с кодом операции (order_t_id)!"_s);
}

// Runs each test of the suite once per database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Db, DbfOrderLoad,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The writer keeps its insert prepared for a whole file: a session the server ended between two
// rows (a restart) has the insert prepared again on the session opened again.
class DbfTableWriterSession : public test::DocStoreTest
{
};

TEST_P(DbfTableWriterSession, TheKeptInsertRunsOnTheSessionOpenedAgain)
{
    // The skip leaves the test at once, so the SQLite instance passes through here without
    // touching the writer.
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    // Declared before the writer and therefore destroyed after it. Its single field corresponds to
    // sec_code; doc_id and sec_dir are set below without a field in this dataset.
    TMemoryDataSet dbf;
    dbf.AddField(u"SEC_CODE"_s, TFieldType::String, 12);
    dbf.Open();
    TDbfTableWriter writer(u"order_sec"_s, dbf);
    // Captures the writer by reference, so both rows go through the same object and its kept
    // insert. A row is written by StartRow, then the values, then WriteRow.
    const auto writeRow = [&](int docId) {
        writer.StartRow();
        writer.Set(u"doc_id"_s, docId);
        writer.Set(u"sec_code"_s, u"RU000%1"_s.arg(docId));
        writer.Set(u"sec_dir"_s, u"N"_s);
        writer.WriteRow();
    };
    writeRow(7001);
    // Ends the session from the server's side between the two rows, when the insert has already
    // run once. The assertion makes sure that this worked, as otherwise the second row would prove
    // nothing.
    ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    writeRow(7002);
    // Finding both rows means that the first outlived its session and the second was written on
    // the new one.
    EXPECT_EQ(GetSQLValue(u"select count(*) from order_sec where doc_id in (7001, 7002)"_s).toInt(),
              2);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, DbfTableWriterSession,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
