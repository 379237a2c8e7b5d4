// The depositor chooser's lookups and the tab value lists over the caller's table.

#include "order_test_pages.h"

#include <orders/dep_acc_sec.h>
#include <orders/order_body_table.h>
#include <orders/tabs_list.h>

#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QPushButton>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Each test lays tab rows into an order 84 with plain SQL, opens them as a filtered table, drives
// the dialogs through scripted handlers, and compares what comes back out of the database.
class OrderFramesTest : public test::OrderEditingTest
{
protected:
    // When the base set-up leaves m_ready false, no order is added and m_docId stays 0.
    void SetUp() override
    {
        OrderEditingTest::SetUp();
        if (m_ready)
            m_docId = AddOrder(u"84"_s, TDocStatus::dsEdit, {});
    }

    // Goes straight to the database, past any open table, so a test adds its rows before it calls
    // OpenTabs.
    void AddTab(int tabId, const QString &type, const QString &value)
    {
        Exec(u"insert into o84_tabs (doc_id, tab_id, tab_type, tab_value) "
             "values (:d, :id, :t, :v)"_s,
             {{u"d"_s, m_docId}, {u"id"_s, tabId}, {u"t"_s, type}, {u"v"_s, value}});
    }
    // The document's tab rows as a page keeps them, filtered on the depositors' kind.
    std::unique_ptr<TOrderBodyTable> OpenTabs() const
    {
        auto table = std::make_unique<TOrderBodyTable>();
        table->SetTableName(u"o84_tabs"_s);
        table->SetKeyCondition(u"doc_id"_s, m_docId);
        table->SetConnectionName(DU()->Connection());
        // The key condition names the whole document, the filter narrows it to the 'DC' rows. With
        // rows 1:AT, 3:DC and 7:ST the table therefore counts one record, while the other kinds
        // stay in o84_tabs.
        table->SetFilter(u"doc_id = %1 and tab_type = 'DC'"_s.arg(m_docId));
        table->SetFiltered(true);
        table->Open();
        return table;
    }
    // The stored rows as "id:type:value", in id order.
    QStringList StoredTabs() const
    {
        QStringList rows;
        const int count =
            Value(u"select count(*) from o84_tabs where doc_id = :d"_s, {{u"d"_s, m_docId}})
                .toInt();
        // Value yields a single value, so the rows are fetched one at a time by offset. The order
        // by tab_id keeps the offsets pointing at the same sequence from one query to the next.
        for (int i = 0; i < count; ++i)
            rows << Value(u"select cast(tab_id as varchar(10)) || ':' || tab_type || ':' || "
                          "tab_value from o84_tabs where doc_id = :d order by tab_id "
                          "limit 1 offset :n"_s,
                          {{u"d"_s, m_docId}, {u"n"_s, i}})
                        .toString();
        return rows;
    }
    // Sends the table's pending changes to the database in one transaction. StoredTabs is compared
    // only after this, so the expectations cover the rows written and not just those held in
    // memory.
    static void Write(TOrderBodyTable &table)
    {
        TTransactionScope transaction;
        table.WritePending();
        transaction.Commit();
    }

    int m_docId = 0;
};

// The filter shows only id 3, yet the new row must not collide with the hidden kinds: the highest
// id of the document is 7, so the new one is 8. Counting from the visible rows would give 4.
TEST_P(OrderFramesTest, ANewTabValueIsNumberedAfterTheHighestIdOfEveryKind)
{
    Exec(u"insert into persons (person_code, short_name, is_deponent) values "
         "('DEP000000002', 'Второй депонент', 'Y')"_s);
    AddTab(1, u"AT"_s, u"D"_s);
    AddTab(7, u"ST"_s, u"01"_s);
    AddTab(3, u"DC"_s, u"DEP000000001"_s);
    const std::unique_ptr<TOrderBodyTable> tabs = OpenTabs();
    ASSERT_EQ(tabs->RecordCount(), 1);

    // Set inside the handlers, so a dialog that never opened leaves its flag false and fails the
    // test.
    bool listShot = false;
    bool lineShot = false;
    test::WhenModalShown([&](QDialog *list) {
        // Armed before the click on bt_Add, because that click does not return until the modal
        // line dialog has closed.
        test::WhenModalShown([&](QDialog *line) {
            auto *edit = line->findChild<TDBCodeEdit *>(u"edDeponent"_s);
            ASSERT_TRUE(edit->isVisibleTo(line));
            edit->setFocus();
            QTest::keyClicks(edit, u"DEP000000002"_s);
            lineShot =
                test::TShotFolder::HasContent(test::TShotFolder().Save(*line, u"tab_line"_s));
            // Closing the line lets the click return, so the picture of the list is taken with the
            // new row already entered.
            line->accept();
        });
        list->findChild<QPushButton *>(u"bt_Add"_s)->click();
        listShot = test::TShotFolder::HasContent(test::TShotFolder().Save(*list, u"tabs_list"_s));
        list->accept();
    });
    EXPECT_TRUE(ShowTabsList(m_docId, *tabs, 2, false));
    EXPECT_TRUE(listShot);
    EXPECT_TRUE(lineShot);
    EXPECT_EQ(tabs->RecordCount(), 2);
    Write(*tabs);
    EXPECT_EQ(StoredTabs(), (QStringList{u"1:AT:D"_s, u"3:DC:DEP000000001"_s, u"7:ST:01"_s,
                                         u"8:DC:DEP000000002"_s}));
}

// Both visible rows are deleted in the dialog and come back when it is rejected. The answer is
// still true although the rows end as they began, so a caller cannot read it as proof of a
// difference.
TEST_P(OrderFramesTest, ACancelledListPutsBackTheRowsItDeletedAndStillAnswersChanged)
{
    AddTab(1, u"AT"_s, u"D"_s);
    AddTab(3, u"DC"_s, u"DEP000000001"_s);
    AddTab(5, u"DC"_s, u"DEP000000003"_s);
    const std::unique_ptr<TOrderBodyTable> tabs = OpenTabs();
    // No record count is negative, so -1 shows up as a failure if the handler never runs.
    int leftInDialog = -1;
    test::WhenModalShown([&](QDialog *list) {
        for (int i = 0; i < 2; ++i)
            list->findChild<QPushButton *>(u"bt_Del"_s)->click();
        // Read before reject, which brings the rows back.
        leftInDialog = tabs->RecordCount();
        list->reject();
    });
    EXPECT_TRUE(ShowTabsList(m_docId, *tabs, 2, false));
    EXPECT_EQ(leftInDialog, 0);
    EXPECT_EQ(tabs->RecordCount(), 2);
    // Writing after the cancel shows that no delete was left pending: rows 3 and 5 must still be
    // stored.
    Write(*tabs);
    EXPECT_EQ(StoredTabs(),
              (QStringList{u"1:AT:D"_s, u"3:DC:DEP000000001"_s, u"5:DC:DEP000000003"_s}));
    EXPECT_EQ((*m_messages)->Shown(), QStringList()); // deleting asks nothing
}

TEST_P(OrderFramesTest, TheChooserBindsThePersonCodeIntoItsAccountLookup)
{
    // The doubled quotes are SQL escaping, so the stored code is O'BRIEN with one quote.
    Exec(u"insert into accounts (person_code, account_type, account_code) values "
         "('O''BRIEN', 'D', 'ACC1'), ('O''BRIEN', 'D', 'ACC2'), ('OTHER', 'D', 'ACC3')"_s);
    QWidget host;
    TfrmDepAccSec chooser(&host);
    struct Case
    {
        const char16_t *person;
        int accounts;
    };
    // Pasted into the SQL text, the quote in O'BRIEN would end the literal early, and the second
    // value would make the condition true for every row. Bound as a value they match 2 rows and 0.
    // An empty person finds no accounts, not all of them.
    static constexpr Case cases[] = {{u"O'BRIEN", 2}, {u"X' OR 'A'='A", 0}, {u"", 0}};
    for (const Case &c : cases) {
        const QString person = QString::fromUtf16(c.person);
        SCOPED_TRACE(person.toStdString());
        chooser.ceDeponent()->setText(person);
        // Called directly in place of a focus change, and after setText, since the caption and the
        // lookup are expected to follow the person just set.
        chooser.ceAccountEnter();
        EXPECT_EQ(chooser.ceAccount()->CaptionDialog(), u"Счета депонента "_s + person);
        ASSERT_TRUE(chooser.ceAccount()->OpenLookup());
        TSqlDataSet &accounts = chooser.ceAccount()->GetLookupDataSet();
        EXPECT_EQ(accounts.RecordCount(), c.accounts);
        // Checks whose rows they are, since the count alone could be right with another person's
        // accounts.
        for (accounts.First(); !accounts.Eof(); accounts.Next())
            EXPECT_EQ(accounts.FieldByName(u"person_code"_s).AsString(), person);
    }

    // Mode 3 offers the depository and the workstation's own depositor, nobody else.
    Exec(u"insert into control (systemid, varname, varvalue) values ('SYS', 'OWN_CODE', "
         "'DEP000000001')"_s);
    // DEP000000009 is a depositor too, but not the one OWN_CODE names, so the lookup must leave it
    // out.
    Exec(u"insert into persons (person_code, short_name, is_deponent) values "
         "('QVT000000000', 'ЖВТ', 'N'), ('DEP000000001', 'Свой', 'Y'), "
         "('DEP000000009', 'Чужой', 'Y')"_s);
    chooser.SetMode(3, u"Получатель"_s, u"Счет"_s, u"Раздел"_s);
    EXPECT_EQ(chooser.ceDeponent()->CaptionDialog(), u"ЖВТ и депонент"_s);
    ASSERT_TRUE(chooser.ceDeponent()->OpenLookup());
    TSqlDataSet &persons = chooser.ceDeponent()->GetLookupDataSet();
    // Sorted so that the comparison with the expected list does not depend on the order the
    // database returns.
    persons.SortByField(u"person_code"_s);
    QStringList codes;
    for (persons.First(); !persons.Eof(); persons.Next())
        codes << persons.FieldByName(u"person_code"_s).AsString();
    EXPECT_EQ(codes, (QStringList{u"DEP000000001"_s, u"QVT000000000"_s}));
    // The host has no layout to size the chooser, so both get the size by hand before the picture.
    host.resize(480, 98);
    chooser.resize(480, 98);
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(chooser, u"dep_acc_sec"_s)));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OrderFramesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
