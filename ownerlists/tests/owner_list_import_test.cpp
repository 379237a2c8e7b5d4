/*
 * Tests the import of owner lists from dBASE files, as a whole and in pieces. The database tests
 * write a file, read it through TOwnerListFile, the automatic mapping and ReadOwnerListRows, run
 * TOwnerListImport on the model of order 500 and compare what the model, a cursor clone or the
 * saved tables then hold. Run asks questions, so scripted answers must be in place before it.
 * These tests run once per database kind. The others need no database: they check the code page
 * converter, owner codes, row columns, client comparison, dates and mapping, partly against an
 * independent reference.
 */
#include "owner_list_dbf_fixture.h"

#include <ownerlists/dbfimport/dbf_code_page.h>
#include <ownerlists/dbfimport/dbf_shareholder_import.h>
#include <ownerlists/dbfimport/owner_list_dbf_rows.h>
#include <ownerlists/dbfimport/owner_list_import.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/model/order62_values.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/data_module.h>
#include <tests/support/peer_tools.h>
#include <tests/support/qt_printers.h>
#include <tests/support/scripted_messages.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// One row of a test file: owner, name, security, quantity, pledge; the rest is fixed.
struct TRowSpec
{
    QString Owner;
    QString Name;
    QString Security;
    QString Quantity;
    // The defaults agree with order 500: no pledge means no block, the date is the order's record
    // date, and the firm is the depositor code the tests hand to the importer. A case that names
    // none of them passes those checks.
    QString Pledge = {};
    QString FixDate = u"2024-05-01"_s;
    QString Firm = u"DEP01"_s;
};

QStringList dbfRow(const TRowSpec &spec)
{
    // The fifteen values stand in the order of kOwnerListDbfFields. The writer pairs values and
    // fields by position alone, so a column added or moved there must be added or moved here too.
    return {spec.Owner, spec.Name,    u"1"_s,       u"770000000001"_s, spec.Security,
            spec.Quantity, spec.Pledge, spec.FixDate, spec.Firm,       u"+7 495 000"_s,
            u"123456"_s,   u"45 01"_s,  u"1"_s,       u"Банк"_s,        u""_s};
}

// A quantity without the trailing zeros of its stored scale.
QString quantityText(const QVariant &value)
{
    QString text = o62::DecimalOf(value).ToText();
    // Zeros are cut only behind a decimal point: "100" stays as it is, "5.50" becomes "5.5", and
    // "12.00" first becomes "12." and then "12". This lets the tests write quantities without
    // knowing the stored scale.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a failure shows up in the comparison
    // that follows and not here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The order of ImportOrderTest.
class OwnerListImport : public test::ImportOrderTest
{
protected:

    QString writeFile(const QString &codePage, const QList<TRowSpec> &rows)
    {
        QList<QStringList> values;
        for (const TRowSpec &row : rows)
            values << dbfRow(row);
        // The counter gives each call a new name, list-1.dbf, list-2.dbf and so on, so a test that
        // imports several times does not write over a file it made before.
        const QString path = m_files.filePath(u"list-%1.dbf"_s.arg(++m_fileCount));
        test::WriteDbfWithPython(path, codePage, QString::fromLatin1(test::kOwnerListDbfFields),
                                 values);
        return path;
    }

    QList<TOwnerListImportRow> rowsOf(const QString &path,
                                      TOwnerListCodePage codePage = TOwnerListCodePage::Default)
    {
        // Columns and rows are both read from ReadName() and not from path, and the rows are
        // decoded with the code page the file object reports. The object is kept until the rows
        // are read, because the name and the code page come from it.
        const TOwnerListFile file(path, codePage);
        return ReadOwnerListRows(file.ReadName(),
                                 AutoMapOwnerListColumns(ReadOwnerListColumns(file.ReadName())),
                                 file.CodePage());
    }

    // "code[ name]: SEC=quantity[/blocked] ..." of every shareholder, sorted by code.
    static QStringList clients(TDBOrder62 &model, bool withNames = false)
    {
        // The lines are put together from the leaves up: blocks by balance id, then balances by
        // shareholder id, then the shareholders. Each pass needs the map filled by the one before,
        // so the order of the three walks matters.
        std::map<int, QStringList> balances;
        std::map<int, QString> blocked;
        std::map<int, int> owners; // balance id -> shareholder id
        const auto value = [](TDataSet &set, int row, const QString &field) {
            return set.RowValue(row, set.FieldByName(field).Index());
        };
        model.ForEveryRow(TDBOrder62::dsBlocked, [&](TDataSet &set, int row) {
            // Blocks are appended, so two blocks on one balance would show as "/10/2" and not hide
            // one another. A balance without a block finds an empty text in the map and gets no
            // slash.
            blocked[value(set, row, u"ol_sec_balance_id"_s).toInt()] +=
                u"/"_s + quantityText(value(set, row, u"blocked_quantity"_s));
        });
        model.ForEveryRow(TDBOrder62::dsSecBalances, [&](TDataSet &set, int row) {
            const int balance = value(set, row, u"ol_sec_balance_id"_s).toInt();
            balances[value(set, row, u"ol_shareholder_id"_s).toInt()]
                << value(set, row, u"proprietary_security_code"_s).toString() + u"="_s +
                       quantityText(value(set, row, u"total_quantity"_s)) +
                       blocked[balance];
        });
        QStringList result;
        model.ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
            // A shareholder without balances finds an empty list here and gives a line that ends
            // in ": ", which is how the untouched OLD1 looks in the tests below.
            QStringList held = balances[value(set, row, u"ol_shareholder_id"_s).toInt()];
            held.sort();
            QString line = value(set, row, u"sh_dtl_code"_s).toString();
            if (withNames)
                line += u" "_s + value(set, row, u"name"_s).toString();
            result << line + u": "_s + held.join(u' ');
        });
        // Sorting makes the result independent of the order in which the import adds rows, so
        // expected lists have to be in sorted order as well.
        result.sort();
        return result;
    }

    // The folder and its files go when the fixture object is destroyed, that is after each test.
    QTemporaryDir m_files;
    int m_fileCount = 0;
};

// Each file replaces the old list; the rows of one owner with the same data make one client,
// with other data a new client under a new code. Keys are compared as text: "_", "%" and a
// quote are plain characters, a key too long for a number loses the underscore or falls back
// on "X".
TEST_P(OwnerListImport, RowsBecomeClientsBalancesAndBlocks)
{
    struct Case
    {
        const char *Name;
        QList<TRowSpec> Rows;
        QStringList Clients;
    };
    // In the first case the two SEC1 rows add up to 10 + 2 = 12, but only the first is pledged,
    // hence 12/10. DIR_4 is taken in the directory, so the second DIR becomes DIR_5 and the third,
    // counting the code just given, DIR_6. A code has at most 12 characters: "ABCDEFGHIJK" has 11,
    // so "_1" would make 13 and "1" makes 12; with 12 characters nothing can be added and X_1 is
    // used. In the last case the blank before "Cd2" is dropped as well.
    const QList<Case> cases = {
        {"one client with two balances and a block",
         {{u"OW1"_s, u"Иванов"_s, u"SEC1"_s, u"10"_s, u"Да"_s},
          {u"OW1"_s, u"Иванов"_s, u"SEC2"_s, u"5.5"_s},
          {u"OW1"_s, u"Иванов"_s, u"SEC1"_s, u"2"_s}},
         {u"OW1: SEC1=12/10 SEC2=5.5"_s}},
        {"other data make a new code after the directory's",
         {{u"DIR"_s, u"Первый"_s, u"SEC1"_s, u"1"_s},
          {u"DIR"_s, u"Второй"_s, u"SEC1"_s, u"2"_s},
          {u"DIR"_s, u"Третий"_s, u"SEC2"_s, u"3"_s}},
         {u"DIR: SEC1=1"_s, u"DIR_5: SEC1=2"_s, u"DIR_6: SEC2=3"_s}},
        {"an 11-character key loses the underscore, a 12-character one falls back on X",
         {{u"ABCDEFGHIJK"_s, u"А"_s, u"SEC1"_s, u"1"_s},
          {u"ABCDEFGHIJK"_s, u"Б"_s, u"SEC2"_s, u"1"_s},
          {u"ABCDEFGHIJKL"_s, u"А"_s, u"SEC1"_s, u"1"_s},
          {u"ABCDEFGHIJKL"_s, u"Б"_s, u"SEC2"_s, u"1"_s}},
         {u"ABCDEFGHIJK: SEC1=1"_s, u"ABCDEFGHIJK1: SEC2=1"_s, u"ABCDEFGHIJKL: SEC1=1"_s,
          u"X_1: SEC2=1"_s}},
        {"wildcards and a quote are literal",
         {{u"A_B"_s, u"А"_s, u"SEC1"_s, u"1"_s},
          {u"A_B"_s, u"Б"_s, u"SEC2"_s, u"1"_s},
          {u"A%B"_s, u"А"_s, u"SEC1"_s, u"1"_s},
          {u"A%B"_s, u"Б"_s, u"SEC2"_s, u"1"_s},
          {u"O'B"_s, u"А"_s, u"SEC1"_s, u"1"_s},
          {u"O'B"_s, u"Б"_s, u"SEC2"_s, u"1"_s}},
         {u"A%B: SEC1=1"_s, u"A%B_4: SEC2=1"_s, u"A_B: SEC1=1"_s, u"A_B_1: SEC2=1"_s,
          u"O'B: SEC1=1"_s, u"O'B_1: SEC2=1"_s}},
        {"an owner's code in either case is one owner, coded in upper case",
         {{u"ab1"_s, u"Иванов"_s, u"SEC1"_s, u"1"_s},
          {u"AB1"_s, u"Иванов"_s, u"SEC2"_s, u"2"_s},
          {u" Cd2"_s, u"Петров"_s, u"SEC1"_s, u"3"_s},
          {u"cD2"_s, u"Сидоров"_s, u"SEC1"_s, u"4"_s}},
         {u"AB1: SEC1=1 SEC2=2"_s, u"CD2: SEC1=3"_s, u"CD2_1: SEC1=4"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScopedScriptedMessages messages;
        // IDYES answers whatever Run asks. Here that is the question about deleting the old list,
        // since each case's file names both SEC1 and SEC2.
        messages->SetDefaultAnswer(IDYES);
        // Each case opens the order anew and applies nothing, so it starts from OLD1 again and
        // does not see the clients of the case before.
        test::TImportOrderList list = test::OpenImportOrderList();
        TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
        ASSERT_TRUE(import.Run(rowsOf(writeFile(u"cp1251"_s, c.Rows)))) << import.LastMessage().toStdString();
        // The cases name clients in the order they are easiest to read. Sorted, "ABCDEFGHIJK1:"
        // comes before "ABCDEFGHIJK:", because the digit 1 stands below the colon.
        QStringList expected = c.Clients;
        expected.sort();
        EXPECT_EQ(clients(*list.Model), expected);
        // OLD1 is in the list at the start of each case, so the question about the existing list
        // has to have been shown.
        EXPECT_TRUE(messages->Shown().join(u'\n').contains(u"содержит список владельцев"_s));
    }
}

// A refusal leaves the list as it was, also when it comes after the old list was cleared; a
// security without rows is asked about only when its rest is not zero.
TEST_P(OwnerListImport, RefusalsLeaveTheListAsItWas)
{
    struct Case
    {
        const char *Name;
        QList<TRowSpec> Rows;
        // One answer serves all questions of a run, so a case meant to stop at a later question
        // must give the earlier ones no reason to be asked.
        int Answer;
        QString Message;
    };
    // The declined file names SEC1 only: SEC2 with its rest of 50 is asked about, SEC0 with a rest
    // of 0 is not. The case that keeps the old list names both securities, so that IDNO meets the
    // question about the old list and not the one about a missing security. In the last case OW1
    // is fine and the bad quantity stands in the second row, so the refusal comes when the import
    // is already under way.
    const QList<Case> cases = {
        {"another record date, before anything",
         {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s, {}, u"2024-05-02"_s}}, IDYES,
         u"Дата фиксации в файле 2 мая 2024г. не совпадает с указанной в распоряжении"_s},
        {"another depositor",
         {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s, {}, u"2024-05-01"_s, u"DEP02"_s}}, IDYES,
         u"Код депонента в импортируемом файле отличен от указанного в поручении"_s},
        {"a later row of another record date",
         {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s},
          {u"OW2"_s, u"И"_s, u"SEC2"_s, u"1"_s, {}, u"2024-04-01"_s}}, IDYES,
         u"Дата фиксации в файле 1 апреля 2024г. не совпадает с указанной в распоряжении"_s},
        {"an empty owner", {{u""_s, u"И"_s, u"SEC1"_s, u"1"_s}}, IDYES,
         u"Пустое значение кода клиента, импорт не возможен."_s},
        {"a security of no rest", {{u"OW1"_s, u"И"_s, u"SEC9"_s, u"1"_s}}, IDYES,
         u"Перечень ценных бумаг не совпадает с указанным в поручении"_s},
        {"a missing security declined", {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s}}, IDNO,
         u"В импортируемом файле отсутствует информация о ценной бумаге - SEC2 Продолжать "
         "импорт?"_s},
        {"the old list kept",
         {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s}, {u"OW1"_s, u"И"_s, u"SEC2"_s, u"1"_s}}, IDNO,
         u"Поручение уже содержит список владельцев ценных бумаг. Продолжение приведет к "
         "удалению старого списка. Продолжать?"_s},
        {"a quantity that is no number, after the list was cleared",
         {{u"OW1"_s, u"И"_s, u"SEC1"_s, u"1"_s}, {u"OW2"_s, u"И"_s, u"SEC2"_s, u"много"_s}},
         IDYES, u"Количество «много» у владельца OW2 не является числом, импорт не возможен."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScopedScriptedMessages messages;
        messages->SetDefaultAnswer(c.Answer);
        test::TImportOrderList list = test::OpenImportOrderList();
        TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
        EXPECT_FALSE(import.Run(rowsOf(writeFile(u"cp1251"_s, c.Rows))));
        // When the user declines, the question itself is the last message, so refusals by check
        // and refusals by answer are compared in the same way.
        EXPECT_EQ(import.LastMessage(), c.Message);
        EXPECT_EQ(clients(*list.Model), QStringList{u"OLD1: "_s});
        // The client list alone could look right while a deletion and a new insertion of OLD1
        // still waited to be written. A sum of zero over all the model's datasets shows that the
        // clearing was undone, not made good by further changes.
        int changes = 0;
        for (const TDataSet *set : list.Model->DataSets())
            changes += set->ChangeCount();
        EXPECT_EQ(changes, 0) << "nothing left to write";
    }
}

// What the import made is what the list saves: a client's person data, document and phone.
TEST_P(OwnerListImport, TheImportedListIsSavedWithItsDetails)
{
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    {
        test::TImportOrderList list = test::OpenImportOrderList();
        TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
        // Both rows carry the same person data and differ only in security and quantity, so they
        // make one client with two balances. The code "ow1" is stored in upper case, which is also
        // where the account code OW1_01 gets its first part.
        ASSERT_TRUE(import.Run(rowsOf(writeFile(
            u"cp1251"_s, {{u"ow1"_s, u"Петров Пётр"_s, u"SEC1"_s, u"7"_s},
                          {u"ow1"_s, u"Петров Пётр"_s, u"SEC2"_s, u"3"_s}}))));
        list.Model->ApplyUpdates();
    }
    EXPECT_EQ(Value(u"select count(*) from ol_shareholders where sh_dtl_code = 'OLD1'"_s).toInt(), 0);
    // The query needs no condition: OLD1 is deleted and the file makes a single client, so the
    // table holds one row.
    EXPECT_EQ(Value(u"select name || '|' || account_code || '|' || pay_name || '|' || "
                    "individual_or_entity from ol_shareholders"_s)
                  .toString(),
              u"Петров Пётр|OW1_01|Петров Пётр|INDV"_s);
    // The number 123456 is the fixed nndoc text of dbfRow.
    EXPECT_EQ(Value(u"select doc_type || '|' || doc_num || '|' || doc_type_name from "
                    "person_reg_docs where person_type = 'O2'"_s)
                  .toString(),
              u"00|123456|1 - Паспорт"_s);
    // Both rows of the file bring the same phone, and the merged client must save it once and not
    // once per row.
    EXPECT_EQ(Value(u"select count(*) from phones where person_type = 'O2'"_s).toInt(), 1);
    EXPECT_EQ(Value(u"select count(*) from ol_sec_balances"_s).toInt(), 2);
}

// One import run after another on the same list: the order's rests read again between them on
// columns in other places (their fields made anew) still give the securities and their names.
TEST_P(OwnerListImport, ARunAfterTheRestsWereReadAnewFindsTheirNewFields)
{
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    test::TImportOrderList list = test::OpenImportOrderList();
    TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
    // This is the model's own dataset and not a copy, so closing and reopening it below replaces
    // the fields the import works with.
    TQVTADOClientDataSet &rests = list.Model->GetDataSet(TDBOrder62::dsRests);
    struct TRun
    {
        const char *Columns; // null: as loaded
        QList<TRowSpec> Rows;
        QStringList Clients;
        QStringList Names; // of the balances' securities
    };
    // Security_code stands tenth in the second list of columns and first in the third, which also
    // leaves five columns out. A field or a position remembered from the run before would
    // therefore read another column or none. The second and third files name one security each;
    // the question about the other is answered with yes. The pledged 5 of the last run shows as
    // 5/5.
    const TRun runs[] = {
        {nullptr,
         {{u"OW1"_s, u"Иванов"_s, u"SEC1"_s, u"4"_s}, {u"OW1"_s, u"Иванов"_s, u"SEC2"_s, u"6"_s}},
         {u"OW1: SEC1=4 SEC2=6"_s},
         {u"SEC1=Бумага 1"_s, u"SEC2=Бумага 2"_s}},
        {"total, deleted, added, rested, opened, rest, isin_code, state_regi, short_name, "
         "security_code, doc_id, ol_order62_rest_id",
         {{u"OW2"_s, u"Петров"_s, u"SEC2"_s, u"3"_s}},
         {u"OW2: SEC2=3"_s},
         {u"SEC2=Бумага 2"_s}},
        {"security_code, rest, short_name, isin_code, state_regi, ol_order62_rest_id, doc_id",
         {{u"OW3"_s, u"Сидоров"_s, u"SEC1"_s, u"5"_s, u"Да"_s}},
         {u"OW3: SEC1=5/5"_s},
         {u"SEC1=Бумага 1"_s}},
    };
    for (const TRun &run : runs) {
        SCOPED_TRACE(run.Columns ? run.Columns : "as loaded");
        if (run.Columns) {
            // Only the list of columns changes. Table, condition, parameter and row order stay the
            // same, so a different result can come only from the places of the columns.
            rests.Close();
            rests.SetSQL(u"select "_s + QString::fromUtf8(run.Columns) +
                         u" from ol_order62_rest where doc_id = :doc_id order by "
                         "ol_order62_rest_id"_s);
            rests.OpenData();
        }
        ASSERT_TRUE(import.Run(rowsOf(writeFile(u"cp1251"_s, run.Rows))))
            << import.LastMessage().toStdString();
        // Each run also replaces the clients of the run before: after the second one OW1 is gone.
        EXPECT_EQ(clients(*list.Model), run.Clients);
        QStringList names;
        list.Model->ForEveryRow(TDBOrder62::dsSecBalances, [&](TDataSet &set, int row) {
            const auto value = [&](const QString &field) {
                return set.RowValue(row, set.FieldByName(field).Index()).toString().trimmed();
            };
            // The short name is not in the file. It can only come from the order's rests, so it
            // shows that the right rest was found for the balance.
            names << value(u"proprietary_security_code"_s) + u"="_s + value(u"short_name"_s);
        });
        names.sort();
        EXPECT_EQ(names, run.Names);
    }
}

// In an amended list a client the depository registered becomes a change block: the registered
// entry to delete and its copy filled from the file with the file's balances; others are added.
TEST_P(OwnerListImport, ARegisteredClientOfAnAmendmentBecomesAChangeBlock)
{
    // Corporate action 7 joins three documents: order 500 refers to it, document 700 holds the
    // registered list with REG1, and advice 800 reports on it. All this must be in the tables
    // before the list is opened below.
    Exec(u"insert into ol_corp_actions (corp_action_id, doc_id) values (7, 700)"_s);
    Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (800, 7, 1)"_s);
    Exec(u"update ol_order62 set corp_action_id = 7, message_function = 'AMND' where doc_id = "
         "500"_s);
    Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) values "
         "(70, 700, 'ADD')"_s);
    Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
         "shareholder_category, name, account_code) values (71, 70, 'REG1', 'ADD', "
         "'Зарегистрированный', 'REG1_01')"_s);
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    test::TImportOrderList list = test::OpenImportOrderList();
    list.Model->SetMessageFunction(u"AMND"_s);
    // Without the corporate action there would be no registered clients to amend, and the
    // expectations below would fail for a reason hard to see, so the test stops here.
    ASSERT_EQ(list.Model->CorpActionID(), 7);
    TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
    // The file writes the code as "reg1"; it has to be matched with the registered REG1 regardless
    // of case. NEW1 is unknown to the depository and takes the ordinary way.
    ASSERT_TRUE(import.Run(rowsOf(writeFile(
        u"cp1251"_s, {{u"reg1"_s, u"Новое имя"_s, u"SEC1"_s, u"4"_s},
                      {u"NEW1"_s, u"Новый"_s, u"SEC2"_s, u"1"_s, u"Да"_s}}))))
        << import.LastMessage().toStdString();
    // REG1 appears twice: the registered entry under its old name without balances, and the copy
    // under the file's name. The copy has a balance for each of the order's three securities, zero
    // where the file says nothing, while NEW1 has only the one its row names.
    EXPECT_EQ(clients(*list.Model, true),
              (QStringList{u"NEW1 Новый: SEC2=1/1"_s, u"REG1 Зарегистрированный: "_s,
                           u"REG1 Новое имя: SEC0=0 SEC1=4 SEC2=0"_s}));
    QStringList categories;
    list.Model->ForEveryRow(TDBOrder62::dsRegisterLists, [&](TDataSet &set, int row) {
        categories << set.RowValue(row, set.FieldByName(u"register_list_category"_s).Index())
                          .toString();
    });
    categories.sort();
    // Exactly one list of each kind: the added client goes into an ADD list, and both REG1 entries
    // share a single CHN block.
    EXPECT_EQ(categories, (QStringList{u"ADD"_s, u"CHN"_s}));
}

// Names read right from DOS and Windows files when the user names the file's code page.
TEST_P(OwnerListImport, CyrillicNamesReadRightInBothCodePages)
{
    struct Case
    {
        const char *CodePage;
        TOwnerListCodePage Choice;
    };
    // The last two cases leave the choice at Default, which has to give the right names for a file
    // of either code page.
    for (const Case &c : {Case{"cp866", TOwnerListCodePage::Dos},
                          Case{"cp1251", TOwnerListCodePage::Windows},
                          Case{"cp866", TOwnerListCodePage::Default},
                          Case{"cp1251", TOwnerListCodePage::Default}}) {
        SCOPED_TRACE(c.CodePage);
        test::ScopedScriptedMessages messages;
        messages->SetDefaultAnswer(IDYES);
        // Ё and ё stand apart from the run of the other Russian letters in both code pages, so a
        // conversion that merely shifted ranges would spoil this name. The owner's code has one
        // too, and so tests codes beyond ASCII.
        const QString path = writeFile(QString::fromLatin1(c.CodePage),
                                       {{u"Ё1"_s, u"Ёлкина Юлия"_s, u"SEC1"_s, u"1"_s},
                                        {u"Ё1"_s, u"Ёлкина Юлия"_s, u"SEC2"_s, u"2"_s}});
        test::TImportOrderList list = test::OpenImportOrderList();
        TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
        ASSERT_TRUE(import.Run(rowsOf(path, c.Choice)));
        EXPECT_EQ(clients(*list.Model, true), QStringList{u"Ё1 Ёлкина Юлия: SEC1=1 SEC2=2"_s});
    }
}

// One import run after another checks the rows against the order as it stands at each run:
// a rest added or taken away, the order's currency changed in between.
TEST_P(OwnerListImport, EachRunChecksAgainstTheOrderOfNow)
{
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    test::TImportOrderList list = test::OpenImportOrderList();
    TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
    // The model's own dataset again: what the steps below change in it is not saved, yet the next
    // run has to see it.
    TQVTADOClientDataSet &rests = list.Model->GetDataSet(TDBOrder62::dsRests);
    struct TRun
    {
        const char *Name;
        std::function<void()> Before;
        QString Message; // '' when the run succeeds
    };
    // The file stays the same for all runs, so only the state of the order decides the outcome. It
    // has no SEC2, and the question about that is answered with yes.
    const QList<TRowSpec> rows = {{u"OW1"_s, u"Иванов"_s, u"SEC1"_s, u"1"_s},
                                  {u"OW1"_s, u"Иванов"_s, u"SEC9"_s, u"2"_s}};
    const QString unknown = u"Перечень ценных бумаг не совпадает с указанным в поручении"_s;
    // The steps build on one another and cannot be reordered: SEC9 is added in the second, is
    // still there in the third and fourth, and goes in the last. The failures alternate with
    // successes, so a run must not keep the verdict of the one before.
    const TRun runs[] = {
        {"SEC9 is no rest", [] {}, unknown},
        {"SEC9 added",
         [&] {
             rests.Append();
             // 900 is neither one of the three ids of the fixture nor in the range the counters
             // give out, which starts at 1000.
             rests.FieldByName(u"ol_order62_rest_id"_s).SetValue(900);
             rests.FieldByName(u"doc_id"_s).SetValue(500);
             rests.FieldByName(u"security_code"_s).SetValue(u"SEC9"_s);
             rests.FieldByName(u"rest"_s).SetValue(u"0"_s);
             rests.Post();
         },
         u""_s},
        {"the order in dollars",
         [&] {
             // The model was given this dataset when the list was opened, so posting here is
             // enough for the import to meet the new currency. The file has no currency column:
             // the message shows the owner's currency as empty, and such a row passes while the
             // order is in roubles.
             list.Header->Edit();
             list.Header->FieldByName(u"currency_code"_s).SetValue(u"USD"_s);
             list.Header->Post();
         },
         u"Импорт невозможен, т.к. валюта банковских реквизитов владельца (<Пусто>, ownerid = "
         "OW1) не соответствует валюте КД (RUB)"_s},
        {"in roubles again", [&] {
             list.Header->Edit();
             list.Header->FieldByName(u"currency_code"_s).SetValue(u"RUB"_s);
             list.Header->Post();
         },
         u""_s},
        {"SEC9 taken away",
         [&] {
             // A failed ASSERT_TRUE returns from this lambda only and not from the test. That
             // still keeps Delete from being reached on some other row.
             ASSERT_TRUE(rests.Locate(u"security_code"_s, u"SEC9"_s));
             rests.Delete();
         },
         unknown},
    };
    // Written once and read anew for each run, so each run gets rows of its own.
    const QString path = writeFile(u"cp1251"_s, rows);
    for (const TRun &run : runs) {
        SCOPED_TRACE(run.Name);
        run.Before();
        EXPECT_EQ(import.Run(rowsOf(path)), run.Message.isEmpty());
        // After a success the last message must be empty again, also when the run before it ended
        // in a refusal.
        EXPECT_EQ(import.LastMessage(), run.Message);
    }
}

// One import reads files whose columns stand in other orders, and rows made by name, run after
// run: every run reads each row's own columns.
TEST_P(OwnerListImport, RunsReadRowsWhoseColumnsStandInOtherOrders)
{
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    test::TImportOrderList list = test::OpenImportOrderList();
    TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true});
    // The rows of OW1 are the first and the third, with OW2 between them, so they have to be
    // brought together by code and not by standing next to each other.
    const QList<TRowSpec> rows = {{u"OW1"_s, u"Иванов"_s, u"SEC1"_s, u"3"_s, u"Да"_s},
                                  {u"OW2"_s, u"Петров"_s, u"SEC2"_s, u"4"_s},
                                  {u"OW1"_s, u"Иванов"_s, u"SEC2"_s, u"5"_s}};
    const QStringList expected = {u"OW1 Иванов: SEC1=3/3 SEC2=5"_s, u"OW2 Петров: SEC2=4"_s};
    // Splitting gives one text per column, such as "ownerid C(20)", at the same index as its value
    // in the list dbfRow makes. Both helpers below depend on this match.
    const QStringList fields = QString::fromLatin1(test::kOwnerListDbfFields).split(u"; "_s);
    // The file's columns reversed.
    const auto reversedFile = [&] {
        QList<QStringList> values;
        for (const TRowSpec &row : rows) {
            QStringList line = dbfRow(row);
            // Values and column descriptions are both turned around, so each value stays with its
            // own column and only the places change.
            std::reverse(line.begin(), line.end());
            values << line;
        }
        QStringList spec = fields;
        std::reverse(spec.begin(), spec.end());
        const QString path = m_files.filePath(u"reversed.dbf"_s);
        test::WriteDbfWithPython(path, u"cp1251"_s, spec.join(u"; "_s), values);
        return rowsOf(path);
    };
    // Made by name, upper-cased, in the file's column order turned around, one row's columns
    // fewer (no pledge: absent, not blank).
    const auto byName = [&] {
        QList<TOwnerListImportRow> made;
        for (const TRowSpec &spec : rows) {
            const QStringList line = dbfRow(spec);
            TOwnerListImportRow row;
            for (qsizetype i = line.size() - 1; i >= 0; --i) {
                // The first word of the description is the column's name: "fixdate D" gives
                // FIXDATE.
                const QString name = fields.at(i).section(u' ', 0, 0).toUpper();
                // An empty pledge is not set at all, whereas benefic, which is empty too, is set
                // as a blank. Both ways of saying nothing must lead to the same client.
                if (name != u"PLEDGE"_s || !line.at(i).isEmpty())
                    row.Set(name, line.at(i));
            }
            made << row;
        }
        return made;
    };
    // The last run returns to the column order of the first after two others, so places remembered
    // from an earlier run are tested in both directions. The rows are made inside the loop, just
    // before they are imported.
    const std::pair<const char *, std::function<QList<TOwnerListImportRow>()>> runs[] = {
        {"the file", [&] { return rowsOf(writeFile(u"cp1251"_s, rows)); }},
        {"its columns reversed", reversedFile},
        {"rows made by name", byName},
        {"the file again", [&] { return rowsOf(writeFile(u"cp1251"_s, rows)); }},
    };
    for (const auto &[name, read] : runs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(import.Run(read())) << import.LastMessage().toStdString();
        EXPECT_EQ(clients(*list.Model, true), expected);
    }
}

// What the import writes into a client goes into the list whole, as a second cursor over the
// shareholders (the editor's table) sees it: rouble requisites and a tax exemption in the
// shareholder's row, currency requisites and the exemption's document as rows linked to it.
TEST_P(OwnerListImport, AClientIsWrittenWholeWithItsRequisitesAndExemption)
{
    // Not the common set of columns: this one has an account, an operation name, a tax exemption
    // with its document, a currency and an owner's account.
    const QString fields =
        u"ownerid C(20); name C(100); type C(1); securityid C(15); quantity C(34); fixdate D; "
        "firmid C(12); bank_name C(60); bank_acc C(20); oper_name C(60); tax_exempt C(1); "
        "tax_doc C(60); currency_c C(3); ow_acc C(34)"_s;
    // OW1 has everything in both its rows, one for each security. OW2 has no operation name and no
    // exemption, so it shows what is left out when a text is blank.
    const QList<QStringList> values = {
        {u"OW1"_s, u"Иванов"_s, u"1"_s, u"SEC1"_s, u"3"_s, u"2024-05-01"_s, u"DEP01"_s,
         u"Банк"_s, u"40817810000000000001"_s, u"Отделение 5"_s, u"Y"_s, u"Справка 7"_s,
         u"RUB"_s, u"ACC-1"_s},
        {u"OW1"_s, u"Иванов"_s, u"1"_s, u"SEC2"_s, u"4"_s, u"2024-05-01"_s, u"DEP01"_s,
         u"Банк"_s, u"40817810000000000001"_s, u"Отделение 5"_s, u"Y"_s, u"Справка 7"_s,
         u"RUB"_s, u"ACC-1"_s},
        {u"OW2"_s, u"Петров"_s, u"1"_s, u"SEC1"_s, u"5"_s, u"2024-05-01"_s, u"DEP01"_s,
         u"Банк"_s, u"40817810000000000002"_s, u""_s, u"N"_s, u""_s, u"RUB"_s, u"ACC-2"_s}};
    const QString path = m_files.filePath(u"whole.dbf"_s);
    test::WriteDbfWithPython(path, u"cp1251"_s, fields, values);
    // The first pass saves its result, so the second starts with the clients OW1 and OW2 of the
    // first and not with OLD1. It has to replace them: the count of 2 at the end would otherwise
    // be 4.
    for (const bool currency : {false, true}) {
        SCOPED_TRACE(currency ? "currency requisites" : "rouble requisites");
        test::ScopedScriptedMessages messages;
        messages->SetDefaultAnswer(IDYES);
        test::TImportOrderList list = test::OpenImportOrderList();
        // Taken before the import runs, so the clone has to show rows that are added and filled
        // after it was made.
        TCursorClone &clone = list.Model->GetCloneDataSet(TDBOrder62::dsShareholders);
        // The fourth option decides where the requisites go: into the shareholder's row when it is
        // false, into the bank requisites linked to it when it is true.
        TOwnerListImport import(*list.Model, {u"RUB"_s, u"DEP01"_s, true, currency});
        ASSERT_TRUE(import.Run(rowsOf(path))) << import.LastMessage().toStdString();
        EXPECT_EQ(clients(*list.Model), (QStringList{u"OW1: SEC1=3 SEC2=4"_s, u"OW2: SEC1=5"_s}));

        // code -> "pay name|account|exemption" as the clone shows it, and the id behind it
        std::map<QString, QString> shown;
        // Filled along with the texts below and used by linked() to turn a shareholder id back
        // into a code.
        std::map<int, QString> codeOf;
        for (clone.First(); !clone.Eof(); clone.Next()) {
            const auto text = [&](const char *field) {
                return clone.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
            };
            shown[text("sh_dtl_code")] = text("pay_name") + u"|"_s +
                                         text("pay_account_code") + u"|"_s +
                                         text("tax_exempt_indicator");
            codeOf[clone.FieldByName(u"ol_shareholder_id"_s).AsInteger()] = text("sh_dtl_code");
        }
        // The pay name joins name and operation name with a comma, and is the name alone for OW2,
        // whose operation name is blank. With currency requisites both fields of the shareholder's
        // row stay empty, while the exemption does not depend on the option.
        const std::map<QString, QString> expected =
            currency ? std::map<QString, QString>{{u"OW1"_s, u"||Yes"_s}, {u"OW2"_s, u"||No"_s}}
                     : std::map<QString, QString>{
                           {u"OW1"_s, u"Иванов, Отделение 5|40817810000000000001|Yes"_s},
                           {u"OW2"_s, u"Петров|40817810000000000002|No"_s}};
        EXPECT_EQ(shown, expected);

        // The rows under the shareholders name the right one.
        const auto linked = [&](int index, const QString &field) {
            // Each line pairs the code of the shareholder a row points to with one of the row's
            // texts. A row linked to an id the clone did not show would give an empty code,
            // "=ACC-1", and fail the comparison.
            QStringList rows;
            list.Model->ForEveryRow(index, [&](TDataSet &set, int row) {
                rows << codeOf[set.RowValue(row, set.FieldByName(u"ol_shareholder_id"_s).Index())
                                   .toInt()] +
                            u"="_s +
                            set.RowValue(row, set.FieldByName(field).Index()).toString().trimmed();
            });
            rows.sort();
            return rows;
        };
        // Only OW1 claims an exemption. Its two rows in the file repeat the same document, which
        // must be stored once.
        EXPECT_EQ(linked(TDBOrder62::dsTaxExempts, u"narrative"_s), QStringList{u"OW1=Справка 7"_s});
        EXPECT_EQ(linked(TDBOrder62::dsBankProps, u"ow_acc"_s),
                  currency ? (QStringList{u"OW1=ACC-1"_s, u"OW2=ACC-2"_s}) : QStringList{});
        // The import must have posted its last shareholder: a row still being edited would not be
        // a finished part of the list when ApplyUpdates runs.
        EXPECT_EQ(list.Model->GetDataSet(TDBOrder62::dsShareholders).State(), TDataSetState::Browse);
        list.Model->ApplyUpdates();
        // Counted through the register lists of document 500, so a shareholder saved under no
        // list, or under that of another document, would not be counted.
        EXPECT_EQ(Value(u"select count(*) from ol_shareholders sh inner join ol_register_list rl "
                        "on sh.ol_register_id = rl.ol_register_id where rl.doc_id = 500"_s)
                      .toInt(),
                  2);
    }
}

// Each TEST_P above runs once with SQLite and once with PostgreSQL. The plain TESTs below are not
// repeated.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListImport,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The converter against iconv: the body converted, the header kept but for the language
// driver; failures leave no file, and nothing is written into the current folder.
TEST(DbfCodePage, ConvertsTheBodyAndKeepsTheHeader)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"dos.dbf"_s);
    test::WriteDbfWithPython(source, u"cp866"_s, u"name C(40); qty N(10,2)"_s,
                             {{u"Ёлкина Юлия Щукина"_s, u"12.5"_s}, {u"абвгд"_s, u"1"_s}});
    const QByteArray original = readAll(source);
    // Bytes 8 and 9 of a dBASE header hold its length, low byte first: 0x61 and 0x00 give 97. The
    // casts matter because char may be signed, and a byte from 0x80 up would then turn negative
    // and spoil the sum.
    const int headerLength = quint8(original.at(8)) | (quint8(original.at(9)) << 8);
    // tail counts bytes from 1, so headerLength + 1 starts it at the first byte of the body. The
    // path follows the script as $0 and needs no quoting inside it. Digits, blanks and record
    // marks are ASCII and pass through iconv unchanged.
    const QByteArray expectedBody = test::RunPeer(
        u"/bin/sh"_s, {u"-c"_s, u"tail -c +%1 \"$0\" | iconv -f CP866 -t CP1251"_s.arg(headerLength + 1),
                       source});
    // Hidden entries are included, so that a temporary file with a leading dot would be noticed
    // too. The same listing is compared at the end of the test.
    const QStringList currentBefore = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);

    struct Case
    {
        const char *Name;
        QString Destination;
    };
    for (const Case &c : {Case{"into another file", dir.filePath(u"win.dbf"_s)},
                          Case{"onto itself", dir.filePath(u"self.dbf"_s)}}) {
        SCOPED_TRACE(c.Name);
        QString from = source;
        // The case converts a copy in place, so that dos.dbf keeps its DOS bytes for the failures
        // and the comparisons further down.
        if (QString::fromLatin1(c.Name) == u"onto itself"_s) {
            QFile::copy(source, c.Destination);
            from = c.Destination;
        }
        QList<int> progress;
        TDbfCodePageConverter converter;
        converter.OnProgress = [&](int percent) { progress << percent; };
        // With true as the last argument the body goes from the DOS to the Windows code page, as
        // the iconv result it is compared with does.
        ASSERT_TRUE(converter.ConvertDbfCodePage(from, c.Destination, true));
        EXPECT_EQ(converter.LastError(), 0);
        EXPECT_EQ(progress.last(), 100);
        const QByteArray converted = readAll(c.Destination);
        EXPECT_EQ(converted.mid(headerLength), expectedBody);
        QByteArray header = original.left(headerLength);
        // Byte 29 of a dBASE header names the language driver. The converter writes zero there,
        // and each other byte of the header must be equal to the original.
        header[29] = 0;
        EXPECT_EQ(converted.left(headerLength), header);
    }
    // The list is sorted by name and has no place for further files, so anything the converter
    // left beside its output would make it differ.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{u"dos.dbf"_s, u"self.dbf"_s, u"win.dbf"_s}))
        << "no temporary file left";

    // And back: the Windows copy converts to the DOS bytes.
    ASSERT_TRUE(DbfAnsiToOem(dir.filePath(u"win.dbf"_s), dir.filePath(u"back.dbf"_s)));
    // Only the bodies are compared, since the first conversion wrote the language driver in the
    // header as zero.
    EXPECT_EQ(readAll(dir.filePath(u"back.dbf"_s)).mid(headerLength), original.mid(headerLength));

    QFile shortFile(dir.filePath(u"short.dbf"_s));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // Three bytes end before offset 8, where the length of the header would stand.
    shortFile.write("\x03\x7c\x05", 3);
    shortFile.close();
    struct Failure
    {
        const char *Name;
        QString Source;
        QString Destination;
        int Error;
    };
    // The error tells the stage that failed: 1 for the source, 2 for the destination, 3 for the
    // header. In the third case the source opens and the destination's folder exists, so this is
    // where an output already begun could be left behind.
    for (const Failure &f :
         {Failure{"missing source", dir.filePath(u"none.dbf"_s), dir.filePath(u"f1.dbf"_s), 1},
          Failure{"missing folder", source, dir.filePath(u"no/f2.dbf"_s), 2},
          Failure{"unreadable header", dir.filePath(u"short.dbf"_s), dir.filePath(u"f3.dbf"_s), 3}}) {
        SCOPED_TRACE(f.Name);
        TDbfCodePageConverter converter;
        EXPECT_FALSE(converter.ConvertDbfCodePage(f.Source, f.Destination, true));
        EXPECT_EQ(converter.LastError(), f.Error);
        EXPECT_FALSE(QFile::exists(f.Destination));
    }
    // The five are dos, win, self, back and short.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5) << "no output of a failure";
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), currentBefore);
}

// Codes made from a key and the largest number taken.
TEST(OwnerListImportCodes, NewCodesFitTwelveCharacters)
{
    struct Case
    {
        QString Key;
        qint64 Largest;
        QString Code;
    };
    // The number is the largest plus one, with an underscore if the code then fits 12 characters.
    // "ABCDEFGHIJ" and 10 would make 13 with it, so it is dropped and the code has exactly 12.
    // "ABCDEFGHIJK" and 10 are too long even without it and give an empty code, the sign that the
    // key cannot be used.
    for (const Case &c : {Case{u"OW"_s, 0, u"OW_1"_s}, Case{u"OW"_s, 41, u"OW_42"_s},
                          Case{u"ABCDEFGHIJ"_s, 9, u"ABCDEFGHIJ10"_s},
                          Case{u"ABCDEFGHIJK"_s, 0, u"ABCDEFGHIJK1"_s},
                          Case{u"ABCDEFGHIJK"_s, 9, u""_s}, Case{u"ABCDEFGHIJKL"_s, 0, u""_s}})
        EXPECT_EQ(MakeNewOwnerCode(c.Key, c.Largest), c.Code) << c.Key.toStdString();
    struct Number
    {
        QString Code;
        qint64 Value;
    };
    // A code counts only when it begins with the key. The one character after the key is passed
    // over whatever it is, so OWX7 gives 7 just as OW_7 does, and the remainder must be a plain
    // number: "x" and "-3" give 0, as does a code with nothing after the key.
    for (const Number &n : {Number{u"OW_7"_s, 7}, Number{u"OWX7"_s, 7}, Number{u"OW_x"_s, 0},
                            Number{u"OW"_s, 0}, Number{u"OX_7"_s, 0}, Number{u"OW_-3"_s, 0}})
        EXPECT_EQ(OwnerCodeNumber(u"OW"_s, n.Code), n.Value) << n.Code.toStdString();
}

// The importer keeps the fields of the dataset it writes into between rows; a dataset whose
// fields were made anew (a field added) gets the next row in its new fields.
TEST(DbfShareholderImporter, WritesIntoTheFieldsADatasetHasNow)
{
    TMemoryDataSet holder;
    for (const char *name : {"sh_dtl_code", "name", "inn", "account_code"})
        holder.AddField(QString::fromLatin1(name), TFieldType::String, 40);
    holder.Open();
    // One importer serves all the rows, so whatever it keeps about the dataset's fields lives on
    // from one row to the next.
    const TDbfShareholderImporter importer;
    struct TRow
    {
        const char *AddedField; // before the row, null: none
        QString Code, Name, Inn;
    };
    // The first two rows go into the same fields; before the third and the fourth a field is
    // added. Country is not checked itself, it only makes the fields anew once more.
    const TRow rows[] = {
        {nullptr, u"ow1"_s, u"Иванов"_s, u"770000000001"_s},
        {nullptr, u"ow2"_s, u"Петров"_s, u"770000000002"_s},
        {"short_name", u"ow3"_s, u"Сидоров"_s, u"770000000003"_s},
        {"country", u"ow4"_s, u"Козлов"_s, u"770000000004"_s},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Code.toStdString());
        // The dataset is closed to take the new field and opened again, which puts new fields in
        // the place of those the importer has met.
        if (row.AddedField) {
            holder.Close();
            holder.AddField(QString::fromLatin1(row.AddedField), TFieldType::String, 40);
            holder.Open();
        }
        TOwnerListImportRow line;
        line.Set(u"Name"_s, row.Name);
        line.Set(u"INN"_s, row.Inn);
        line.Set(u"Type"_s, u"1"_s);
        holder.Append();
        // The code must be in the row before ImportShareholder is called: it is not passed in the
        // line, yet the importer turns it to upper case and builds the account code on it, "ow1"
        // giving OW1 and OW1_01.
        holder.FieldByName(u"sh_dtl_code"_s).SetValue(row.Code);
        importer.ImportShareholder(line, holder);
        holder.Post();
        const auto text = [&holder](const QString &field) {
            return holder.FieldByName(field).AsString();
        };
        EXPECT_EQ(text(u"sh_dtl_code"_s), row.Code.toUpper());
        EXPECT_EQ(text(u"name"_s), row.Name);
        EXPECT_EQ(text(u"inn"_s), row.Inn);
        EXPECT_EQ(text(u"account_code"_s), row.Code.toUpper() + u"_01"_s);
        // The field exists from the third row on. Once it is there, the importer fills it with the
        // name, though the line has no text for it.
        if (holder.FindField(u"short_name"_s)) {
            EXPECT_EQ(text(u"short_name"_s), row.Name);
        }
    }
}

// A row's columns are found whatever the case of the name asked for, also beyond ASCII; an
// unmapped column is absent, a mapped empty one present.
TEST(OwnerListImportCodes, RowColumnsAreFoundWithoutRegardToCase)
{
    TOwnerListImportRow row;
    row.Set(u"OwnerID"_s, u" ow1 "_s);
    row.Set(u"Примечание"_s, u"текст"_s);
    row.Set(u"PLEDGE"_s, u""_s);
    // The case of a name is ignored but its blanks are not: "OwnerID " is another column. Value
    // gives an empty text both for the blank pledge and for the absent INN, so only Has can tell
    // the two apart.
    const std::tuple<QString, bool, QString> lookups[] = {
        {u"ownerid"_s, true, u" ow1 "_s}, {u"OWNERID"_s, true, u" ow1 "_s},
        {u"ПРИМЕЧАНИЕ"_s, true, u"текст"_s}, {u"pledge"_s, true, u""_s},
        {u"OwnerID "_s, false, u""_s}, {u"INN"_s, false, u""_s}};
    for (const auto &[column, present, text] : lookups) {
        EXPECT_EQ(row.Has(column), present) << column.toStdString();
        EXPECT_EQ(row.Value(column), text) << column.toStdString();
    }
    // The text is kept as it was set, with its blanks. Trimmed removes them, and OwnerKey also
    // turns the code to upper case, so that " ow1 " and "OW1" are one owner.
    EXPECT_EQ(row.Trimmed(u"OWNERID"_s), u"ow1"_s);
    EXPECT_EQ(row.OwnerKey(), u"OW1"_s);
}

// Two names are one column exactly when their lower-cased texts are equal, whatever the
// letters: ASCII folded, Cyrillic, a sign that lowers into ASCII, lowerings that change the
// length.
TEST(OwnerListImportCodes, ColumnNamesAreOneWhenTheirLowerCaseIs)
{
    // "@" and "`", like "[" and "{", differ by the same single bit as a capital and a small ASCII
    // letter, so folding by that bit alone would wrongly join them. U+212A lowers to a plain "k",
    // so an ASCII name can equal one that is not. U+0130 lowers to two characters, so texts of
    // different length can be equal. The lower case of "ß" is not "ss", so that pair stays apart.
    const std::pair<QString, QString> pairs[] = {
        {u"OwnerID"_s, u"OWNERID"_s},       {u"OwnerID"_s, u"OwnerIE"_s},
        {u"Bank_ACC"_s, u"bank_acc"_s},     {u"Bank_ACC"_s, u"bank_acc_c"_s},
        {u"a@b"_s, u"A`B"_s},               {u"[x]"_s, u"{X}"_s},
        {u"Имя"_s, u"ИМЯ"_s},               {u"Имя"_s, u"ИМЯx"_s},
        {u"\u212A"_s, u"k"_s},              {u"\u212Aey"_s, u"KEY"_s},
        {u"\u0130d"_s, u"i\u0307d"_s},      {u"\u0130d"_s, u"id"_s},
        {u"stra\u00DFe"_s, u"STRASSE"_s},   {u"\u03A3\u03A3"_s, u"\u03C3\u03C3"_s},
        {u""_s, u""_s},                     {u"x"_s, u""_s},
    };
    for (const auto &[set, asked] : pairs) {
        SCOPED_TRACE(set.toStdString() + " / " + asked.toStdString());
        // The expectation is computed from the rule itself and not written beside each pair, so a
        // pair can be added without working out its answer.
        const bool same = set.toLower() == asked.toLower();
        TOwnerListImportRow row;
        row.Set(set, u"v"_s);
        EXPECT_EQ(row.Has(asked), same);
        EXPECT_EQ(row.Value(asked), same ? u"v"_s : QString());
        // Set under the other spelling: one column, the later text.
        row.Set(asked, u"w"_s);
        EXPECT_EQ(row.Value(set), same ? u"w"_s : u"v"_s);
    }
}

// The rows of a file share their columns: a text set in one row, or a column added to it, is
// that row's alone.
TEST(OwnerListImportCodes, RowsOfAFileKeepTheirOwnTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rows.dbf"_s);
    test::WriteDbfWithPython(path, u"cp1251"_s, u"ownerid C(20); name C(40)"_s,
                             {{u"OW1"_s, u"Иванов"_s}, {u"OW2"_s, u"Петров"_s}});
    // Each pair names the import's column first and the file's column second.
    QList<TOwnerListImportRow> rows =
        ReadOwnerListRows(path, {{u"OwnerID"_s, u"OWNERID"_s}, {u"Name"_s, u"NAME"_s},
                                 {u"INN"_s, u"NO_SUCH"_s}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(&rows.at(0).Columns(), &rows.at(1).Columns()) << "one set of columns per file";
    EXPECT_FALSE(rows.at(0).Has(u"INN"_s)) << "a mapped column the file lacks is absent";
    // Changing a text and adding a column are two separate dangers for the other row: the first
    // must not reach its texts, the second must not reach the columns it shares.
    rows[0].Set(u"name"_s, u"Сидоров"_s);
    rows[0].Set(u"Phone"_s, u"123"_s);
    EXPECT_EQ(rows.at(0).Value(u"Name"_s), u"Сидоров"_s);
    EXPECT_EQ(rows.at(0).Value(u"PHONE"_s), u"123"_s);
    EXPECT_EQ(rows.at(0).Value(u"OwnerID"_s), u"OW1"_s);
    EXPECT_EQ(rows.at(1).Value(u"Name"_s), u"Петров"_s);
    EXPECT_FALSE(rows.at(1).Has(u"Phone"_s));
    // Still the two columns found in the file: neither the Phone added to the other row nor the
    // mapped INN that the file lacks is counted.
    EXPECT_EQ(rows.at(1).Columns().Size(), 2);
}

// Columns looked up by place give what the row gives by name, row after row of other sets of
// columns: a file's, rows made by name in another order, a row that grew a column.
TEST(OwnerListImportCodes, ColumnsByPlaceFollowEachRowsColumns)
{
    // A place is an index into this list, so 0 is OwnerID and 3 is Phone. It has nothing to do
    // with the position of the column in a row.
    const QStringList names = {u"OwnerID"_s, u"INN"_s, u"Name"_s, u"Phone"_s};
    const auto file = std::make_shared<TOwnerListImportColumns>();
    file->Add(u"NAME"_s);
    file->Add(u"ownerid"_s);
    TOwnerListImportRow first(file), second(file);
    // SetAt takes the position among the row's own columns. Here 0 is NAME, which is place 2 in
    // the list above.
    first.SetAt(0, u"Иванов"_s);
    first.SetAt(1, u"OW1"_s);
    // The second row sets no name although its columns include one. Whatever Find by name answers
    // to that, the lookup by place has to answer the same.
    second.SetAt(1, u"OW2"_s);
    TOwnerListImportRow byName;
    byName.Set(u"Phone"_s, u"1"_s);
    byName.Set(u"INN"_s, u"77"_s);
    byName.Set(u"OWNERID"_s, u"OW3"_s);
    // The copy starts with the columns of byName and then gets one more. The last step asks byName
    // again and so checks that it did not grow along.
    TOwnerListImportRow grown = byName;
    grown.Set(u"name"_s, u"Петров"_s);
    TOwnerListColumnRefs refs(names);
    // The steps return to columns met before, after others came between. A lookup that held on to
    // the columns of the previous row would give a text from the wrong position.
    const std::pair<const char *, TOwnerListImportRow *> steps[] = {
        {"a file's row", &first}, {"another of the file", &second}, {"made by name", &byName},
        {"its copy grown by a column", &grown}, {"the file's again", &first},
        {"the first made by name again", &byName}};
    for (const auto &[step, row] : steps) {
        SCOPED_TRACE(step);
        const TOwnerListColumnRefs::TRowColumns columns = refs.Of(*row);
        for (int place = 0; place < names.size(); ++place) {
            SCOPED_TRACE(names.at(place).toStdString());
            const QString *byPlace = columns.Find(place);
            const QString *expected = row->Find(names.at(place));
            // Both must be absent or both present. Stopping here also keeps the comparison below
            // from following a null pointer.
            ASSERT_EQ(byPlace != nullptr, expected != nullptr);
            if (expected) {
                EXPECT_EQ(*byPlace, *expected);
            }
        }
    }
    // A row alone with its columns grows them in place; what was looked up in them before is
    // looked up anew.
    TOwnerListImportRow alone;
    alone.Set(u"Phone"_s, u"2"_s);
    // Place 1 is INN, which the row does not have yet, so this lookup finds it absent. The row
    // then grows, and the answer remembered from here must not be given again.
    EXPECT_FALSE(refs.Of(alone).Has(1));
    alone.Set(u"inn"_s, u"78"_s);
    EXPECT_EQ(refs.Of(alone).Value(1), u"78"_s);
    EXPECT_EQ(refs.Of(alone).Value(3), u"2"_s);
}

// The rows of one owner make one client unless a column other than the security's, the
// quantity's and the encumbrance's differs, blanks around texts not counted; a column one row
// lacks counts as blank there.
TEST(OwnerListImportCodes, SameClientComparesAllButThePerSecurityColumns)
{
    using TColumns = QList<std::pair<QString, QString>>;
    struct Case
    {
        const char *Name;
        TColumns A, B;
        bool Same;
    };
    const TColumns base = {{u"OwnerID"_s, u"OW1"_s}, {u"Name"_s, u"Иванов"_s},
                           {u"SECURITYID"_s, u"SEC1"_s}, {u"QUANTITY"_s, u"1"_s},
                           {u"PLEDGE"_s, u"Да"_s}};
    // Changes the text of a column if the list has it under exactly this name and appends the
    // column otherwise. The list is taken by value, so base stays as it is and calls can be nested
    // to change several columns.
    const auto with = [&](TColumns columns, const QString &column, const QString &text) {
        for (auto &[name, value] : columns)
            if (name == column) {
                value = text;
                return columns;
            }
        columns.append({column, text});
        return columns;
    };
    // Columns named in another case must still be paired, and securityid must be left out under
    // that spelling too. The last two cases have equally many columns but not the same ones, so
    // equal counts prove nothing: INN blank against Phone "1" are different clients, while INN
    // blank against Phone blank are the same.
    const Case cases[] = {
        {"the same", base, base, true},
        {"another security, quantity and pledge", base,
         with(with(with(base, u"SECURITYID"_s, u"SEC2"_s), u"QUANTITY"_s, u"7"_s), u"PLEDGE"_s, u""_s),
         true},
        {"another name", base, with(base, u"Name"_s, u"Петров"_s), false},
        {"blanks around", base, with(base, u"Name"_s, u"  Иванов "_s), true},
        {"the column named in another case", base,
         TColumns{{u"ownerid"_s, u"OW1"_s}, {u"NAME"_s, u"Иванов"_s}, {u"securityid"_s, u"SEC9"_s},
                  {u"quantity"_s, u"1"_s}, {u"pledge"_s, u"Да"_s}},
         true},
        {"a column only the second has, blank", base, with(base, u"INN"_s, u"  "_s), true},
        {"a column only the second has, filled", base, with(base, u"INN"_s, u"77"_s), false},
        {"a column only the first has, filled", with(base, u"INN"_s, u"77"_s), base, false},
        {"a per-security column only one has", base, with(base, u"ol_tempdbf_id"_s, u"5"_s), true},
        {"as many columns, one other each", with(base, u"INN"_s, u""_s), with(base, u"Phone"_s, u"1"_s),
         false},
        {"as many columns, one other each, both blank", with(base, u"INN"_s, u""_s),
         with(base, u"Phone"_s, u" "_s), true},
    };
    const auto rowOf = [](const TColumns &columns) {
        TOwnerListImportRow row;
        for (const auto &[name, text] : columns)
            row.Set(name, text);
        return row;
    };
    // Both rows over one set of columns, as a file's rows are: a column only one has is
    // absent in the other.
    const auto sharedRows = [](const TColumns &a, const TColumns &b) {
        // The columns of both sides are put into one set first, and each row then fills only its
        // own.
        const auto columns = std::make_shared<TOwnerListImportColumns>();
        for (const TColumns *side : {&a, &b})
            for (const auto &column : *side)
                columns->Add(column.first);
        std::pair<TOwnerListImportRow, TOwnerListImportRow> rows{columns, columns};
        for (const auto &[name, text] : a)
            rows.first.SetAt(columns->IndexOf(name), text);
        for (const auto &[name, text] : b)
            rows.second.SetAt(columns->IndexOf(name), text);
        return rows;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Asked in both directions, because a comparison that walked only over its own columns
        // would overlook one that just the other row has.
        EXPECT_EQ(rowOf(c.A).SameClient(rowOf(c.B)), c.Same);
        EXPECT_EQ(rowOf(c.B).SameClient(rowOf(c.A)), c.Same);
        const auto [a, b] = sharedRows(c.A, c.B);
        // Makes sure that the two rows really refer to the same set of columns, so that the checks
        // below test that situation and not the one above again.
        ASSERT_EQ(&a.Columns(), &b.Columns());
        EXPECT_EQ(a.SameClient(b), c.Same) << "over one set";
        EXPECT_EQ(b.SameClient(a), c.Same) << "over one set";
    }
}

// Dates are read as the three formats read them, tried in turn: the forms the files hold, the
// days the calendar lacks, and texts of every other shape.
TEST(OwnerListImportCodes, DatesAreReadAsTheFormatsReadThem)
{
    // The reference the import's own reading is compared with: blanks around are dropped, the text
    // is cut at the first space, and the first of three formats that gives a valid date wins.
    // "2024-05-01 12:30:00" is therefore a date, while "2024-05-01T12:30" stays whole and fits no
    // format.
    const auto byFormats = [](const QString &text) {
        const QString date = text.trimmed().section(u' ', 0, 0);
        for (const QString &format : {u"yyyy-MM-dd"_s, u"dd.MM.yyyy"_s, u"yyyyMMdd"_s}) {
            const QDate value = QDate::fromString(date, format);
            if (value.isValid())
                return value;
        }
        return QDate();
    };
    // Shapes at the edges of the formats: 29 February in a leap year and in another, the year 0,
    // days and months out of range, single digits, signs, one digit too many or too few, tabs, and
    // digits of other scripts. No answer is written here, byFormats gives it for each.
    QStringList texts = {u""_s, u"   "_s, u"2024-05-01"_s, u" 2024-05-01 "_s,
                         u"2024-05-01 12:30:00"_s, u"2024-05-01T12:30"_s, u"01.05.2024"_s,
                         u"20240501"_s, u"2024-5-1"_s, u"1.5.2024"_s, u"2024-02-29"_s,
                         u"2023-02-29"_s, u"2024-04-31"_s, u"0000-01-01"_s, u"00000101"_s,
                         u"9999-12-31"_s, u"+2024-05-01"_s, u"-2024-05-01"_s, u"2024-13-01"_s,
                         u"2024-00-10"_s, u"31.12.1999"_s, u"32.01.2000"_s, u"2024/05/01"_s,
                         u"2024.05.01"_s, u"01-05-2024"_s, u"202405011"_s, u"2024050"_s,
                         u"\u0662\u0660\u0662\u0664-\u0660\u0665-\u0660\u0661"_s,
                         u"\uFF12\uFF10\uFF12\uFF14\uFF10\uFF15\uFF10\uFF11"_s, u"2024-05-01\t"_s,
                         u"\t01.05.2024"_s, u"2024 05 01"_s, u"abcd-ef-gh"_s};
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so each run
    // tries the same texts and a failure can be repeated.
    std::mt19937 random(20240501);
    const QString alphabet = u"0123456789-. :+T/\t\u0660a"_s;
    for (int i = 0; i < 4000; ++i) {
        // Mostly the files' forms with a character or two changed, some plain noise.
        QString text;
        // Every fourth text is noise of 0 to 12 characters; the other three remainders take one
        // date format each.
        if (i % 4 == 0) {
            const int size = int(random() % 13);
            for (int k = 0; k < size; ++k)
                text += alphabet.at(qsizetype(random() % alphabet.size()));
        } else {
            // 20000 days from 1990 reach into 2044.
            const QDate day = QDate(1990, 1, 1).addDays(qint64(random() % 20000));
            text = day.toString(i % 4 == 1 ? u"yyyy-MM-dd"_s : i % 4 == 2 ? u"dd.MM.yyyy"_s
                                                                            : u"yyyyMMdd"_s);
            // Zero, one or two characters are replaced. A replacement may leave the text a date,
            // even another valid one, which the reference then reads as well.
            for (int k = int(random() % 3); k > 0; --k)
                text[qsizetype(random() % text.size())] =
                    alphabet.at(qsizetype(random() % alphabet.size()));
        }
        texts << text;
    }
    int valid = 0;
    for (const QString &text : texts) {
        const QDate expected = byFormats(text);
        EXPECT_EQ(OwnerListImportDate(text), expected) << text.toStdString();
        valid += expected.isValid() ? 1 : 0;
    }
    // Guards against a test that passes because nearly all texts are refused. Of the 3000 texts
    // made from dates about a third keep all their characters, and some of the changed ones still
    // read as dates.
    EXPECT_GT(valid, 1000) << "the cases reach the dates the files hold";
}

// Each row reads its own date from a date column, repeated, changing back and forth or blank,
// in two date columns at once.
TEST(OwnerListImportCodes, EveryRowReadsItsOwnDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dates.dbf"_s);
    // Fixdate repeats, changes for OW3, returns, is blank for OW5 and returns again. Birthday is
    // blank in another row than fixdate, so a date kept from the row before, or from the
    // neighbouring column, would show.
    const QList<QStringList> values = {
        {u"OW1"_s, u"2024-05-01"_s, u"1980-02-03"_s}, {u"OW2"_s, u"2024-05-01"_s, u"1980-02-03"_s},
        {u"OW3"_s, u"2024-04-30"_s, u""_s},           {u"OW4"_s, u"2024-05-01"_s, u"1980-02-03"_s},
        {u"OW5"_s, u""_s, u"1980-02-03"_s},           {u"OW6"_s, u"2024-05-01"_s, u"1999-12-31"_s},
        {u"OW7"_s, u"2024-05-01"_s, u"1999-12-31"_s}};
    test::WriteDbfWithPython(path, u"cp1251"_s, u"ownerid C(20); fixdate D; birthday D"_s, values);
    const QList<TOwnerListImportRow> rows = ReadOwnerListRows(
        path, {{u"OwnerID"_s, u"OWNERID"_s}, {u"FIXDATE"_s, u"FIXDATE"_s},
               {u"Birthday"_s, u"BIRTHDAY"_s}});
    ASSERT_EQ(rows.size(), values.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(values.at(i).first().toStdString());
        // Dates come back in the form they were given to the writer, yyyy-MM-dd, and a blank date
        // as an empty text.
        EXPECT_EQ(rows.at(i).Value(u"FIXDATE"_s), values.at(i).at(1));
        EXPECT_EQ(rows.at(i).Value(u"Birthday"_s), values.at(i).at(2));
        // Also true for OW3, whose birthday is blank: the column is present because the file has
        // it.
        EXPECT_TRUE(rows.at(i).Has(u"Birthday"_s));
    }
}

// The automatic mapping takes columns of the same name whose type and size fit.
TEST(OwnerListImportCodes, AutomaticMappingFollowsTypesAndSizes)
{
    // Four of the seven are taken. NAME with 300 characters is too long, birthday is a text while
    // its target is a date, and UNKNOWN has no target of that name. OWNERID shows that names are
    // matched regardless of case and entered in the import's own spelling, OwnerID.
    const QList<TOwnerListSourceColumn> columns = {
        {u"OWNERID"_s, 'C', 20, }, {u"NAME"_s, 'C', 300}, {u"FIXDATE"_s, 'D', 8},
        {u"TAX_TYPE"_s, 'N', 1}, {u"QUANTITY"_s, 'N', 20}, {u"birthday"_s, 'C', 8},
        {u"UNKNOWN"_s, 'C', 5}};
    EXPECT_EQ(AutoMapOwnerListColumns(columns),
              (TOwnerListMapping{{u"OwnerID"_s, u"OWNERID"_s}, {u"TAX_TYPE"_s, u"TAX_TYPE"_s},
                                 {u"QUANTITY"_s, u"QUANTITY"_s}, {u"FIXDATE"_s, u"FIXDATE"_s}}))
        << "a longer text and a text into a date do not fit";
}

} // namespace tarn
