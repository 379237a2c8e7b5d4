// Printing orders through their print forms, and the report packages received.

#include "doc_manager_fixture.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/report/report.h>
#include <tests/support/pdf_tools.h>

#include <QDir>
#include <QSqlQuery>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Prints orders through the document manager and reads the result back, either as the text of the
// printed PDF or as the .dbf tables written for the form. SetUp swaps the presenter's print hook
// for one that exports each report to a PDF in a temporary folder and records its path in
// m_printed. A test seeds an order with AddFullOrder, adjusts its rows by SQL where needed, calls
// PrintDocument and then searches the newest PDF. Tests that print in a loop empty m_printed
// before each order, because they expect exactly one report per call. The whole suite runs against
// both SQLite and PostgreSQL.
class DocManagerPrint : public test::DocManagerTest
{
protected:
    DocManagerPrint()
    {
        // Set in the constructor, so it is in place before DocManagerTest::SetUp runs.
        m_catalog = test::TestCatalog::AsShipped;
        // The printed PDFs stay for a look with TARN_KEEP_SHOTS.
        m_out.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS"));
    }

    void SetUp() override
    {
        DocManagerTest::SetUp();
        // Returning from the base SetUp does not end this one, so the flag is checked before
        // m_manager is touched.
        if (!m_ready)
            return;
        ASSERT_TRUE(m_out.isValid());
        // The printer of the tests: every printed report becomes a PDF of the folder.
        m_manager.Parts().Presenter.PrintReport = [this](const QString &file,
                                                         const QString &title) {
            // The count of earlier prints numbers the file: print-0.pdf, then print-1.pdf. After a
            // test clears m_printed the numbering starts at 0 again and the earlier file name is
            // reused.
            const QString pdf = m_out.filePath(u"print-%1.pdf"_s.arg(m_printed.size()));
            // The export has to happen inside the hook, since the folder the report is loaded from
            // no longer exists once PrintDocument has returned.
            ExportReportToPdf(LoadReport(file, title), pdf);
            m_printed << pdf;
            m_reportFolders << QFileInfo(file).absolutePath();
        };
    }
    void TearDown() override { DocManagerTest::TearDown(); }

    // An order of the descriptor with its header, its body row and two securities lines.
    int AddFullOrder(int orderDescId, const QString &bodyTable, const QString &number)
    {
        // The document row comes first, as its id ties the header, the body row and the securities
        // lines together.
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
        // The creation time of 1 December 2026, 10:00 is what the tests later look for as
        // 01.12.2026, and the two party codes are searched for in the printed text as well.
        Exec(u"insert into orders (doc_id, order_desc_id, contr_d_id, deposit_c, contrag_c, "
             "createdate) values (:d, :od, :n, 'DEP0001', 'CTR0002', :dt)"_s,
             {{u"d"_s, docId}, {u"od"_s, orderDescId}, {u"n"_s, number},
              {u"dt"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0))}});
        // A table name cannot be a bound parameter, so it is joined into the statement. Only
        // doc_id is given; a test that needs other body values updates this row afterwards.
        Exec(u"insert into "_s + bodyTable + u" (doc_id) values (:d)"_s, {{u"d"_s, docId}});
        for (const QString &code : {u"RU0001AAA"_s, u"RU0002BBB"_s})
            Exec(u"insert into order_sec (doc_id, sec_code, quantity) values (:d, :c, '125')"_s,
                 {{u"d"_s, docId}, {u"c"_s, code}});
        return docId;
    }

    // Gives every column of the document's body row but doc_id a value of its type that fits
    // any size: a letter, a small number or a date. The body table's column names.
    QStringList FillEveryColumn(const QString &bodyTable, int docId)
    {
        // Holds every column name of the table, doc_id included, in lower case and in table order.
        QStringList columns;
        QStringList sets;
        QVariantMap values{{u"d"_s, docId}};
        {
            // The slot stays in its own block, so the reading query is out of scope before the
            // update of the same row runs.
            TQuerySlot slot;
            TQVTQuery &body = slot.Open(u"select * from "_s + bodyTable +
                                            u" where doc_id = :d"_s,
                                        {{u"d"_s, docId}});
            for (int i = 0; i < body.FieldCount(); ++i) {
                const TField &field = *body.Field(i);
                const QString name = field.FieldName().toLower();
                // Added before doc_id is skipped, so callers can check that this name stays out of
                // the print too.
                columns << name;
                if (name == u"doc_id"_s)
                    continue;
                // Quoted: ol_order62 has a column named "index".
                sets << u"\"%1\" = :v%2"_s.arg(name, QString::number(i));
                // The column's index names its placeholder, which keeps the set list and the
                // values paired: column 3 gives :v3 in the statement and the key v3 here. The date
                // test comes first, then the numeric one, and whatever is left gets the letter.
                values.insert(u"v%1"_s.arg(i),
                              IsDateTimeType(field.DataType())
                                  ? QVariant(QDateTime(QDate(2026, 11, 30), QTime(0, 0)))
                              : IsNumericType(field.DataType()) ? QVariant(7)
                                                                : QVariant(u"Z"_s));
            }
        }
        // One update fills the whole row. The table needs at least one column besides doc_id, or
        // the set list would be empty and the statement invalid.
        Exec(u"update "_s + bodyTable + u" set "_s + sets.join(u", "_s) +
                 u" where doc_id = :d"_s,
             values);
        return columns;
    }

    // Holds the PDFs and also the subfolders into which some tests have the form's tables written.
    QTemporaryDir m_out;
    // Paths of the PDFs in the order of printing; its size also supplies the next file number.
    QStringList m_printed;
    // Folder each report file was loaded from. It matches m_printed index for index only as long
    // as a test does not clear m_printed.
    QStringList m_reportFolders;
};

// Creates and prints one order for each active order type, so a type added to the catalog is
// covered without a change here.
TEST_P(DocManagerPrint, EveryActiveOrderTypePrintsItsFormWithNumberPartiesLinesAndSigner)
{
    // The quotes, the markup and the semicolon in the two signer settings must reach the paper as
    // plain characters; they would break a statement or rich text into which they were pasted
    // unescaped.
    SettingsStore()->SetStr(u"SIGNER_FIO"_s, u"О'Брайен \"<b>\" Д.А."_s);
    SettingsStore()->SetStr(u"SIGNER_POS"_s, u"Директор; drop table sqls"_s);
    // Row count and total text length of the stored statements, joined as "count/length". The same
    // value is read again after all printing to show that neither has changed.
    const QVariant statementsBefore =
        Value(u"select count(*) || '/' || sum(length(sql_str)) from sqls"_s);
    struct Type
    {
        int descId;
        // forms is the number of active print forms, kept as text, which is why it is compared
        // with "1" below.
        QString typeId, bodyTable, forms;
    };
    QList<Type> types;
    {
        QSqlQuery query(m_db->db());
        // The subquery counts only active links to a form, so a type with none still comes back,
        // with 0, instead of dropping out of the list.
        ASSERT_TRUE(query.exec(
            u"select od.order_desc_id, od.order_type_id, od.body_table, "
            "(select count(*) from rpt_rel_od r where r.order_desc_id = od.order_desc_id "
            "and r.isactive = 'Y') from order_descriptors od inner join order_codes oc on "
            "oc.order_type_id = od.order_type_id where od.isactive = 'Y' and "
            "oc.doc_type = 'ORDER' order by od.order_desc_id"_s));
        while (query.next())
            types << Type{query.value(0).toInt(), query.value(1).toString(),
                          query.value(2).toString(), query.value(3).toString()};
    }
    // Guards the loops below: with an empty or badly cut list they would pass without checking
    // anything.
    ASSERT_GT(types.size(), 40);
    QStringList withoutForm;
    for (const Type &type : types) {
        // Offending types are gathered first and compared once, so a failure names all of them
        // together.
        if (type.forms != u"1" || type.bodyTable.isEmpty())
            withoutForm << type.typeId;
    }
    EXPECT_EQ(withoutForm, QStringList()) << "order types without one active print form";
    for (const Type &type : types) {
        // Already reported through withoutForm, and AddFullOrder cannot build its insert without a
        // table name.
        if (type.bodyTable.isEmpty())
            continue;
        SCOPED_TRACE(type.typeId.toStdString());
        const QString number = u"N-%1"_s.arg(type.descId);
        const int docId = AddFullOrder(type.descId, type.bodyTable, number);
        // Lets the size check below count this order's report alone.
        m_printed.clear();
        EXPECT_TRUE(m_manager.PrintDocument(docId, false, false));
        ASSERT_EQ(m_printed.size(), 1);
        // Collapses line breaks and runs of blanks into single spaces, so a phrase is found even
        // where the PDF text breaks it.
        const QString text = PdfText(m_printed.first()).simplified();
        const QString title = IsDirectionOrderType(type.typeId)
                                  ? u"Распоряжение по сбору списка"_s
                                  : u"Поручение депо"_s;
        // The title and number are searched as one string: descriptor 10100 would have to print "№
        // N-10100" straight after its heading.
        for (const QString &expected : QStringList
             {QString(title + u" № "_s + number), u"01.12.2026"_s, u"DEP0001"_s, u"CTR0002"_s,
              u"RU0001AAA"_s, u"RU0002BBB"_s, u"О'Брайен \"<b>\" Д.А."_s,
              u"Директор; drop table sqls"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                                 << text.toStdString();
    }
    EXPECT_EQ(Value(u"select count(*) || '/' || sum(length(sql_str)) from sqls"_s),
              statementsBefore);
    // A printing that succeeds shows the user no message.
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

// The collection of a register's owner list is a direction, whatever form it prints with.
TEST_P(DocManagerPrint, ADirectionIsHeadedAsOne)
{
    // The steps below give type 62 the body table and report statements of an ordinary order, so
    // the heading can only come from the order type.
    const int direction = Descriptor(u"62"_s);
    const QVariantMap ids{{u"d"_s, direction}};
    Exec(u"update order_descriptors set body_table = 'order10' where order_desc_id = :d"_s, ids);
    // Copies just the 'RPT' statements of descriptor 10100; they read the order10 table that the
    // direction has been pointed at.
    Exec(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) select :d, "
         "sql_id, sql_type, num from sql_descriptors where order_desc_id = 10100 and "
         "sql_type = 'RPT'"_s,
         ids);
    Exec(u"insert into rpt_rel_od (order_desc_id, print_form_id, isactive) values (:d, 1, 'Y')"_s,
         ids);
    const int docId = AddFullOrder(direction, u"order10"_s, u"62-1"_s);
    // Asks for the title directly first; the print below then shows that the same title reaches
    // the paper, followed by the number.
    EXPECT_EQ(m_manager.GetOrderFormTitle(docId), u"Распоряжение по сбору списка"_s);
    m_manager.PrintDocument(docId, false, false);
    ASSERT_EQ(m_printed.size(), 1);
    EXPECT_TRUE(PdfText(m_printed.first()).contains(u"Распоряжение по сбору списка № 62-1"_s));
}

TEST_P(DocManagerPrint, TheFormsFolderIsMadeWhenUnsetAndItsOwnFilesSurvive)
{
    const int descId = Value(u"select order_desc_id from order_descriptors "
                             "where order_type_id = '10'"_s)
                           .toInt();
    const int docId = AddFullOrder(descId, u"order10"_s, u"17"_s);

    // An empty setting makes the printing choose a folder itself, create it and store its path
    // back in the setting, as the next three checks show.
    SettingsStore()->SetStr(u"report_templates"_s, QString());
    m_manager.PrintDocument(docId, false, false);
    const QString made = QDir(ProgramDir()).filePath(u"Reports"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"report_templates"_s), made);
    EXPECT_TRUE(QFileInfo(made).isDir());

    // Stands for a folder the user already keeps files in; the canary is such a file.
    QTemporaryDir own;
    QFile canary(own.filePath(u"canary.txt"_s));
    ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
    canary.write("mine");
    canary.close();
    SettingsStore()->SetStr(u"report_templates"_s, own.path());
    m_manager.PrintDocument(docId, false, false);
    ASSERT_EQ(m_printed.size(), 2);
    // Index 1 is the second printing. Its report was loaded from somewhere below the user's
    // folder, so that folder really was used.
    EXPECT_TRUE(m_reportFolders[1].startsWith(own.path())) << m_reportFolders[1].toStdString();
    // Comparing the whole listing catches both a lost canary and a leftover working folder.
    EXPECT_EQ(QDir(own.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"canary.txt"_s})
        << "the printing's own folder is gone, the user's file stays";
}

TEST_P(DocManagerPrint, WithoutTheReportWindowsPrintingRefusesAndOtherTypesAreNamed)
{
    const int descId = Value(u"select order_desc_id from order_descriptors "
                             "where order_type_id = '10'"_s)
                           .toInt();
    const int docId = AddFullOrder(descId, u"order10"_s, u"18"_s);
    // Empties the hook that SetUp installed, so there is nothing left to hand a report to.
    m_manager.Parts().Presenter.PrintReport = {};
    EXPECT_THROW(m_manager.PrintDocument(docId, false, false), EInfoException);

    // This type is turned down with a message and a result of true, even though the print hook is
    // still empty.
    const int corpAct = AddDoc(TDocType::dtCorpAct, TDocStatus::dsEdit);
    EXPECT_TRUE(m_manager.PrintDocument(corpAct, false, false));
    // The list holds this one message only, so the refusal above came as an exception and added no
    // message of its own.
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Этот тип документов пока не поддерживает печать ;("_s});
}

// A decimal column of the print tables would otherwise be written without decimals.
TEST_P(DocManagerPrint, MoneyAndRateKeepTheirDecimalsInThePrintTables)
{
    // Several descriptors may share the table, so the lowest active one is taken. With no match
    // min() yields null, which toInt turns into 0, and the assertion below stops the test.
    const int descId = Value(u"select min(order_desc_id) from order_descriptors "
                             "where body_table = 'order170' and isactive = 'Y'"_s)
                           .toInt();
    ASSERT_NE(descId, 0);
    const int docId = AddFullOrder(descId, u"order170"_s, u"170-1"_s);
    // Two amounts with two decimals and a rate with three, so rounding everything to two places
    // would show up as 7.13 or 7.12.
    Exec(u"update order170 set pay_sum = :p, sum_credit = :s, rate_credi = :r "
         "where doc_id = :d"_s,
         {{u"d"_s, docId}, {u"p"_s, u"1234.56"_s}, {u"s"_s, u"99.99"_s}, {u"r"_s, u"7.125"_s}});
    const QString folder = m_out.filePath(u"tables"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    m_manager.WriteOrderFormTables(docId, folder);
    TDbfReader body(QDir(folder).filePath(u"body.dbf"_s));
    // Moves to the first record; the values are read from that one.
    ASSERT_TRUE(body.Next());
    // The names keep to ten characters, the longest a DBF field name can be, so they can be looked
    // up uncut.
    const std::pair<QString, QString> expected[] = {
        {u"PAY_SUM"_s, u"1234.56"_s}, {u"SUM_CREDIT"_s, u"99.99"_s}, {u"RATE_CREDI"_s, u"7.125"_s}};
    for (const auto &[field, text] : expected) {
        const int index = body.FieldIndex(field);
        // Stops before a missing field's negative index is used to read a value.
        ASSERT_GE(index, 0) << field.toStdString();
        // DBF values are padded to the width of the field, hence the trimming.
        EXPECT_EQ(body.Text(index).trimmed(), text) << field.toStdString();
    }
    // Printed, the form shows them as well.
    m_manager.PrintDocument(docId, false, false);
    ASSERT_EQ(m_printed.size(), 1);
    const QString printed = PdfText(m_printed.first());
    for (const auto &[field, text] : expected)
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
}

// The header names each party by its role; the body lists captioned fields, not columns.
TEST_P(DocManagerPrint, OrderTenNamesItsPartiesAndCaptionsItsFields)
{
    const int descId = Value(u"select order_desc_id from order_descriptors "
                             "where order_type_id = '10'"_s)
                           .toInt();
    const int docId = AddFullOrder(descId, u"order10"_s, u"10-1"_s);
    // The codes are those AddFullOrder puts in the header, so the form can print each one with its
    // name, as in "DEP0001 Депозитарий".
    Exec(u"insert into persons (person_code, short_name) values ('DEP0001', 'Депозитарий'), "
         "('CTR0002', 'Депонент-инициатор')"_s);
    Exec(u"update orders set contragent = 'Получатель бумаг' where doc_id = :d"_s,
         {{u"d"_s, docId}});
    // The two sides get different values, ACC-FROM and CTR0002 against ACC-TO and CP0003, so a
    // swap of source and destination would be caught.
    Exec(u"update order10 set deponent_c = 'CTR0002', dep_acc_c = 'ACC-FROM', sec_c = 'SEC-FROM', "
         "corr_code = 'CP0003', cor_acc_c = 'ACC-TO', base_on = 'Договор дарения', "
         "based_date = :dt where doc_id = :d"_s,
         {{u"d"_s, docId}, {u"dt"_s, QDateTime(QDate(2026, 11, 30), QTime(0, 0))}});
    m_manager.PrintDocument(docId, false, false);
    ASSERT_EQ(m_printed.size(), 1);
    const QString text = PdfText(m_printed.first()).simplified();
    for (const QString &expected : {
             u"Депозитарий (получатель): DEP0001 Депозитарий"_s,
             u"Депонент (инициатор): CTR0002 Депонент-инициатор"_s,
             u"Контрагент: Получатель бумаг"_s,
             u"Со счета депо: депонент CTR0002"_s,
             u"Со счета депо: счет депо ACC-FROM"_s,
             // a long caption wraps in its cell: its lines and the value are read apart
             u"Со счета депо: раздел счета"_s, u"SEC-FROM"_s,
             u"На счет депо: депонент CP0003"_s,
             u"На счет депо: счет депо ACC-TO"_s,
             u"Основание Договор дарения"_s,
             u"Дата документа основания"_s, u"30.11.2026"_s,
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    // The body's raw column names must not appear anywhere on the form, in either case.
    for (const QString &column : {u"doc_id"_s, u"dep_acc_c"_s, u"sec_c"_s, u"corr_code"_s})
        EXPECT_FALSE(text.contains(column, Qt::CaseInsensitive)) << column.toStdString();
}

// A securities line names its security and shows its account, section and kind: the line's
// own where the page keeps them per line (the credited "C" and debited "D" lists), else the
// order's as its saving summed them up.
TEST_P(DocManagerPrint, SecuritiesLinesNameTheSecurityAndShowAccountSectionAndKind)
{
    Exec(u"insert into securities (security_c, short_name) values ('RU0001AAA', 'Акции А'), "
         "('RU0002BBB', 'Облигации Б')"_s);
    const int descId = Descriptor(u"10"_s);
    struct Case
    {
        const char *name;
        // An empty string here is written to the database as null, which is what makes the form
        // fall back to the order's value.
        QString secDir, lineAccount, lineSection; // the line's own; empty: none
        QString expected;                         // the first line as printed
    };
    // In the first case everything comes from the order. In the second the line's own account and
    // section win, and "C" prints as Зачисление although the order says Списание. The third has a
    // section but no account, so SEC-LINE stands beside the order's ACC-FROM: each value falls
    // back separately.
    const Case cases[] = {
        {"the order's account, section and side", {}, {}, {},
         u"RU0001AAA Акции А 125 ACC-FROM SEC-FROM Списание"_s},
        {"a credited line's own", u"C"_s, u"ACC-LINE"_s, u"SEC-LINE"_s,
         u"RU0001AAA Акции А 125 ACC-LINE SEC-LINE Зачисление"_s},
        {"a debited line's own section", u"D"_s, {}, u"SEC-LINE"_s,
         u"RU0001AAA Акции А 125 ACC-FROM SEC-LINE Списание"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddFullOrder(descId, u"order10"_s, u"10-2"_s);
        // The order's summed-up values, used wherever a line has none of its own.
        Exec(u"update orders set depo_acc_code = 'ACC-FROM', section_code = 'SEC-FROM', "
             "depz_with = 'Списание' where doc_id = :d"_s,
             {{u"d"_s, docId}});
        // Updates both securities lines of the order alike; an invalid QVariant is bound as null.
        Exec(u"update order_sec set sec_dir = :dir, depo_acc_c = :acc, section_code = :sec "
             "where doc_id = :d"_s,
             {{u"d"_s, docId},
              {u"dir"_s, c.secDir.isEmpty() ? QVariant() : QVariant(c.secDir)},
              {u"acc"_s, c.lineAccount.isEmpty() ? QVariant() : QVariant(c.lineAccount)},
              {u"sec"_s, c.lineSection.isEmpty() ? QVariant() : QVariant(c.lineSection)}});
        m_printed.clear();
        m_manager.PrintDocument(docId, false, false);
        ASSERT_EQ(m_printed.size(), 1);
        const QString text = PdfText(m_printed.first()).simplified();
        EXPECT_TRUE(text.contains(u"Код ценной бумаги Наименование Количество Счет Раздел Вид"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.expected)) << c.expected.toStdString() << "\n"
                                               << text.toStdString();
        // The second line is checked only as far as its name and quantity.
        EXPECT_TRUE(text.contains(u"RU0002BBB Облигации Б 125"_s)) << text.toStdString();
    }
}

// Every order type's form shows the fields of its body under the captions of its pages: with
// every column filled, each captioned field prints in the captions' order, the technical ones
// are left out, and no column's own name reaches the form.
TEST_P(DocManagerPrint, EveryOrderTypesFormCaptionsEveryFieldOfItsBody)
{
    QList<std::pair<QString, int>> bodies;
    {
        QSqlQuery query(m_db->db());
        // Takes one order type per body table, the one with the lowest id, since the captions
        // belong to the table. Inactive descriptors are included here.
        ASSERT_TRUE(query.exec(
            u"select od.body_table, min(od.order_desc_id) from order_descriptors od "
            "inner join order_codes oc on oc.order_type_id = od.order_type_id where "
            "oc.doc_type = 'ORDER' and od.body_table is not null group by od.body_table "
            "order by od.body_table"_s));
        while (query.next())
            bodies << std::pair(query.value(0).toString(), query.value(1).toInt());
    }
    ASSERT_GT(bodies.size(), 20);
    for (const auto &[bodyTable, descId] : bodies) {
        SCOPED_TRACE(bodyTable.toStdString());
        const int docId = AddFullOrder(descId, bodyTable, u"F-"_s + bodyTable);
        // The returned names serve twice below: none may appear as a caption, and those with an
        // underscore may not appear in the PDF.
        const QStringList columns = FillEveryColumn(bodyTable, docId);
        QStringList captioned;
        {
            QSqlQuery query(m_db->db());
            // Columns without a caption are the technical ones. The order by num gives the
            // sequence in which the form must list the rest.
            ASSERT_TRUE(query.prepare(u"select caption from print_field_captions where "
                                      "body_table = :t and caption is not null order by num"_s));
            query.bindValue(u":t"_s, bodyTable);
            ASSERT_TRUE(query.exec());
            while (query.next())
                captioned << query.value(0).toString();
        }
        // Without this, a table with no captions would compare two empty lists below and pass.
        EXPECT_FALSE(captioned.isEmpty());

        const QString folder = m_out.filePath(bodyTable);
        ASSERT_TRUE(QDir().mkpath(folder));
        m_manager.WriteOrderFormTables(docId, folder);
        TDbfReader fields(QDir(folder).filePath(u"fields.dbf"_s));
        const int captionField = fields.FieldIndex(u"caption"_s);
        const int valueField = fields.FieldIndex(u"value"_s);
        ASSERT_GE(captionField, 0);
        ASSERT_GE(valueField, 0);
        QStringList printed;
        // Each record of fields.dbf is one printed field, a caption with its value.
        while (fields.Next()) {
            const QString caption = fields.Text(captionField).trimmed();
            EXPECT_FALSE(columns.contains(caption, Qt::CaseInsensitive))
                << "a field under its column name: " << caption.toStdString();
            // Every column was filled, so a blank value means the field's data was lost on the way
            // to the table.
            EXPECT_FALSE(fields.Text(valueField).trimmed().isEmpty()) << caption.toStdString();
            printed << caption;
        }
        // Comparing whole lists catches a missing, extra, repeated or misplaced field alike.
        EXPECT_EQ(printed, captioned);

        m_printed.clear();
        m_manager.PrintDocument(docId, false, false);
        ASSERT_EQ(m_printed.size(), 1);
        // The next order prints to print-0.pdf again, so a copy named after the body table keeps
        // this one for viewing.
        QFile::copy(m_printed.first(), m_out.filePath(bodyTable + u".pdf"_s));
        const QString text = PdfText(m_printed.first()).simplified();
        // A long caption wraps in its cell: its first word stands for it.
        const QString firstWord = captioned.value(0).section(u' ', 0, 0);
        EXPECT_TRUE(text.contains(firstWord)) << firstWord.toStdString() << "\n"
                                              << text.toStdString();
        // The names with an underscore can be nothing but a column's.
        for (const QString &column : columns) {
            // A name without an underscore, such as "index", could also turn up as an ordinary
            // word, so it is not searched for.
            if (column.contains(u'_')) {
                EXPECT_FALSE(text.contains(column, Qt::CaseInsensitive)) << column.toStdString();
            }
        }
    }
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

// Runs each test above once per database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Db, DocManagerPrint,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
