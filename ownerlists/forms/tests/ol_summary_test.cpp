/*
 * Checks a summary form that weighs the securities disclosed by one owner list, together with
 * other lists of the same corporate action, against the undisclosed rest, and separately checks
 * the manager of a client tree. The database tests seed five lists in SetUp, open one through
 * openList with a header row built in memory, bind its model to the form and, where totals matter,
 * call RefreshTotals before reading columns, labels, colours and datasets back. CheckData reports
 * into the shared syntax checker, so it runs between BeginCheck and EndCheck. The tree test needs
 * no database. Several forms are also saved as pictures.
 */
#include <ownerlists/forms/ol_all_sec_balances.h>
#include <ownerlists/forms/ol_client_tree.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <ownerlists/forms/ol_summary.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ownerlists/model/order62_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Corporate action 7 and its lists: 500 and 600, change lists ("AMND") in preparation, each
// adding 10 of SEC1 over an undisclosed rest of 15; 601 a new list ("NEWM") in preparation
// adding 7; 602 a change list in the archive and 603 one already done, each adding 100.
class OwnerListSummary : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp leaves just that function, so it has to be asked for
        // again here; otherwise the inserts would run for a database that was skipped.
        if (IsSkipped())
            return;
        exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(7, 700, 'KD-7')"_s);
        // Each exclusion has its own column: 602 drops out by keep_status alone, as its doc_status
        // is still EDIT, and 603 by doc_status alone, as its keep_status is still WORK. EDIT and
        // SIGN both count as in preparation.
        exec(u"insert into documents (doc_id, doc_num, doc_date, doc_status, keep_status) values "
             "(500, 'N-500', '2024-04-01 00:00:00', 'EDIT', 'WORK'), "
             "(600, 'N-600', '2024-04-02 00:00:00', 'SIGN', 'WORK'), "
             "(601, 'N-601', '2024-04-03 00:00:00', 'EDIT', 'WORK'), "
             "(602, 'N-602', '2024-04-04 00:00:00', 'EDIT', 'ARCH'), "
             "(603, 'N-603', '2024-04-05 00:00:00', 'DONE', 'WORK')"_s);
        exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function, account_code) "
             "values (500, 7, 'AMND', 'ACC-1'), (600, 7, 'AMND', 'ACC-1'), (601, 7, 'NEWM', 'ACC-1'), "
             "(602, 7, 'AMND', 'ACC-1'), (603, 7, 'AMND', 'ACC-1')"_s);
        exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest, opened, rested, added, deleted) values "
             "(1, 500, 'SEC1', 'Бумага 1', 15, 0, 15, 10, 0), (2, 600, 'SEC1', 'Бумага 1', 15, 0, 15, 10, 0), "
             "(3, 601, 'SEC1', 'Бумага 1', 15, 0, 15, 7, 0), (4, 602, 'SEC1', 'Бумага 1', 15, 0, 15, 100, 0), "
             "(5, 603, 'SEC1', 'Бумага 1', 15, 0, 15, 100, 0)"_s);
        exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (6, 600, 'ADD')"_s);
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category) values (11, 1, 'OWNER-ONE', 'ADD'), (61, 6, 'OWNER-SIX', 'ADD')"_s);
        // The balances of 10 agree with the added column of the rest rows of 500 and 600. Lists
        // 601 to 603 have no balances, so their 7 and 100 stand in the rest rows alone. Change
        // both places together.
        exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (111, 11, 'SEC1', 10), "
             "(611, 61, 'SEC1', 10)"_s);
        // The counter starts well above the seeded rest ids 1 to 5, so a key drawn from it does
        // not meet an existing row.
        exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('ol_order62_rest_id', 9000, 'Y')"_s);
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test body before its own reset, so the open model is cleared
        // here as well; the models belong to the tests and are gone by now.
        SetOpenOrder62Model(nullptr);
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // The list's model with its header row as the order page gives it.
    struct TList
    {
        std::unique_ptr<TDBOrder62> Model;
        std::unique_ptr<TMemoryDataSet> Header;
    };
    // The message function is passed in, not read from ol_order62 here, so callers give the one
    // seeded for that document: NEWM for 601, AMND for 500 and 600.
    static TList openList(int docId, const QString &messageFunction)
    {
        TList list{std::make_unique<TDBOrder62>(docId), std::make_unique<TMemoryDataSet>()};
        list.Model->SetCorpActionID(7);
        list.Model->SetMessageFunction(messageFunction);
        for (const QString &field : {u"account_code"_s, u"total_rest"_s,
                                     u"corporate_action_reference_qvt"_s, u"currency_code"_s})
            list.Header->AddField(field, TFieldType::String, 254);
        list.Header->AddField(u"record_date"_s, TFieldType::DateTime);
        // The values follow the order of the AddField calls. The account and the record date come
        // back in the text of the exceeded-rest error, as "ACC-1" and "01.05.2024".
        list.Header->AppendRecord({u"ACC-1"_s, QString(), u"KD-7"_s, QString(),
                                   QDateTime(QDate(2024, 5, 1), QTime(0, 0))});
        // The model gets a bare pointer and the TList keeps the ownership. Returning the list
        // moves the unique_ptr without moving the dataset, so the pointer stays valid. Tests
        // declare the list before the form, which is therefore destroyed first.
        list.Model->SetOrderDataSet(list.Header.get());
        return list;
    }

    // Gives the captions in grid order with repeats kept, because a change list shows "Нераскрытый
    // остаток" twice and the order is part of what is tested.
    static QStringList shownCaptions(TfrmOlSummary &summary)
    {
        QStringList captions;
        TFiltereddxDBGrid &grid = *summary.grid();
        for (int i = 0; i < grid.ColumnCount(); ++i)
            if (grid.Column(i).Visible)
                captions << grid.Column(i).Caption;
        return captions;
    }

    test::TShotFolder m_shots;
};

TEST_P(OwnerListSummary, ColumnsAndOtherListsFollowTheMessageFunction)
{
    // A new list: no opened, rested or deleted columns and never the other lists.
    TList newList = openList(601, u"NEWM"_s);
    TfrmOlSummary summary;
    summary.ShowTotals = true;
    summary.Bind(newList.Model.get());
    summary.RefreshTotals();
    EXPECT_EQ(shownCaptions(summary),
              (QStringList{u"Код"_s, u"Остаток на междеп. счете депо ЖВТ"_s, u"Раскрыто (+)"_s,
                           u"Нераскрытый остаток"_s}));
    // isVisibleTo tells whether the panel would show once the form is shown, so it can be asked
    // before show(); isVisible would be false for every child at this point.
    EXPECT_FALSE(summary.pOtherOrder()->isVisibleTo(&summary));
    EXPECT_FALSE(summary.pnlAMND()->isVisibleTo(&summary));
    summary.resize(760, 200);
    summary.show();
    m_shots.Save(summary, u"ol_summary_new"_s);

    // A change list whose other lists are archived or done: none found, the panel hidden.
    exec(u"update documents set keep_status = 'ARCH' where doc_id in (600, 601)"_s);
    // Opened after the update: 600 and 601 are now archived like 602, and 603 is done, which
    // leaves no list in preparation besides 500 itself.
    TList change = openList(500, u"AMND"_s);
    TfrmOlSummary alone;
    alone.Bind(change.Model.get());
    alone.RefreshTotals();
    EXPECT_FALSE(alone.OtherOrdersFound());
    EXPECT_FALSE(alone.pOtherOrder()->isVisibleTo(&alone));
    // Seven columns against the four of a new list: the three extra ones are "Раскрыто", the first
    // "Нераскрытый остаток" and "Удалено (-)".
    EXPECT_EQ(shownCaptions(alone),
              (QStringList{u"Код"_s, u"Остаток на междеп. счете депо ЖВТ"_s, u"Раскрыто"_s,
                           u"Нераскрытый остаток"_s, u"Раскрыто (+)"_s, u"Удалено (-)"_s,
                           u"Нераскрытый остаток"_s}));
    const TDataSet &rests = change.Model->GetDataSet(TDBOrder62::dsRests);
    EXPECT_EQ(OwnerListQuantityText(rests.FieldByName(u"total"_s).Value()), u"5"_s) << "15 less its own 10";
}

// Either list alone would fit, 15 - 10 = 5, but together they take 20 and leave 15 - 20 = -5. The
// loop opens each in turn to show that the result does not depend on which one is open.
TEST_P(OwnerListSummary, TwoChangeListsOverOneRestEachGoNegativeAndFailTheCheck)
{
    const QString exceeded =
        u"Превышен остаток ценных бумаг SEC1 Бумага 1 на междепозитарном счете депо ACC-1 по "
        "состоянию на 01.05.2024.  Данные не будут переданы реестродержателю / эмитенту / "
        "платежному агенту "_s;
    for (const int docId : {500, 600}) {
        SCOPED_TRACE(docId);
        TList list = openList(docId, u"AMND"_s);
        SetOpenOrder62Model(list.Model.get());
        TfrmOlSummary summary;
        summary.ShowTotals = true;
        summary.Bind(list.Model.get());
        summary.RefreshTotals();
        ASSERT_TRUE(summary.OtherOrdersFound());
        EXPECT_TRUE(summary.pOtherOrder()->isVisibleTo(&summary));
        EXPECT_EQ(summary.lblAdd2()->text(), u"1"_s);
        EXPECT_EQ(summary.lblTotal()->text(), u"1"_s);

        const TDataSet &rests = list.Model->GetDataSet(TDBOrder62::dsRests);
        EXPECT_EQ(OwnerListQuantityText(rests.FieldByName(u"total"_s).Value()), u"-5"_s);
        // 10 of list 500 and 10 of list 600. Counting 601 as well would give 27, and each of 602
        // and 603 would add another 100.
        EXPECT_EQ(summary.Securities().FieldByName(u"total_add"_s).AsString(), u"20"_s)
            << "the new list is not counted";
        // Drawn red and bold through the grid model's roles.
        TDataSetModel &model = *summary.grid()->DataModel();
        // The column is found by its field name, so the test does not depend on the column order.
        // Field can be null for a column, hence the check before its name is read, and -1 left
        // over stops the test at the ASSERT below.
        int totalColumn = -1;
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.Field(column) && model.Field(column)->FieldName() == u"total"_s)
                totalColumn = column;
        ASSERT_GE(totalColumn, 0);
        EXPECT_EQ(model.data(model.index(0, totalColumn), Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(Qt::red));
        EXPECT_TRUE(model.data(model.index(0, totalColumn), Qt::FontRole).value<QFont>().bold());
        // An invalid value means the default colour: the red belongs to the cell with the negative
        // total, not to the whole row.
        EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());

        // The other lists: the change lists and the new one (red bold), nothing archived or done.
        QStringList orders;
        TDataSet &other = summary.Orders();
        // The grid is found by its object name and findChild gives null when nothing matches, so
        // renaming it in the form means changing this line too.
        TDataSetModel &ordersModel = *summary.pOtherOrder()->findChild<TFiltereddxDBGrid *>(u"gridOrders"_s)->DataModel();
        for (int row = 0; row < other.RecordCount(); ++row) {
            const QString function = other.RowText(row, other.FieldByName(u"message_function"_s).Index(), false);
            orders << other.RowText(row, other.FieldByName(u"doc_info"_s).Index(), false) + u' ' + function;
            // The same row number addresses the dataset and the grid model. Comparing for equality
            // checks both ways: NEWM rows are bold and AMND rows are not.
            EXPECT_EQ(ordersModel.data(ordersModel.index(row, 0), Qt::FontRole).value<QFont>().bold(),
                      function == u"NEWM"_s);
        }
        orders.sort();
        // The open list is among the rows too, so both rounds expect the same three. N-601 is
        // listed here although its 7 is left out of the total of 20.
        EXPECT_EQ(orders, (QStringList{u"№ N-500 от 01.04.2024 AMND"_s, u"№ N-600 от 02.04.2024 AMND"_s,
                                       u"№ N-601 от 03.04.2024 NEWM"_s}));

        SyntaxChecker().BeginCheck(nullptr);
        EXPECT_FALSE(summary.CheckData());
        // The texts are copied out before EndCheck closes the check. Comparing the whole list also
        // proves that one exceeded security gives exactly one message.
        QStringList errors;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            errors << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        EXPECT_EQ(errors, QStringList{exceeded});
        // The picture has a fixed name, so it is saved in one round; the round for 600 would save
        // under the same name again.
        if (docId == 500) {
            summary.resize(900, 330);
            summary.show();
            m_shots.Save(summary, u"ol_summary_change"_s);
        }
        // Cleared while the model still exists, since list is destroyed at the end of this round.
        SetOpenOrder62Model(nullptr);
    }
}

TEST_P(OwnerListSummary, AnEmptySummaryOnlyWarns)
{
    // Only the rows of 500 go; 600 and 601 keep theirs, so the summary counts as empty by the open
    // document's own rests.
    exec(u"delete from ol_order62_rest where doc_id = 500"_s);
    TList list = openList(500, u"AMND"_s);
    TfrmOlSummary summary;
    summary.Bind(list.Model.get());
    SyntaxChecker().BeginCheck(nullptr);
    // A warning does not fail the check: CheckData returns true here, while the exceeded rest
    // above makes it return false. It works straight after Bind, without RefreshTotals.
    EXPECT_TRUE(summary.CheckData());
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Level, lvWarning);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Text,
              u"В блоке \"Раскрытие остатка\" необходимо указать ценные бумаги, по которым "
              "формируется список"_s);
    SyntaxChecker().EndCheck();

    // This form and the frame below are just drawn for their pictures, over the same model with
    // its rests now empty; no values are expected of them.
    TfrmSummaryItem item;
    item.SetDataSet(&list.Model->GetDataSet(TDBOrder62::dsRests));
    item.show();
    m_shots.SaveWithTitleBar(item, u"ol_summary_item"_s);

    TframeOlAllSecBalancesF all;
    all.Bind(list.Model.get());
    all.resize(820, 460);
    all.show();
    m_shots.Save(all, u"ol_all_sec_balances"_s);
}

// Runs each TEST_P above once per database kind, so three tests make six runs, named after the
// kind.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListSummary,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The client tree: folders and clients, infos owned by the manager.
TEST(OwnerListTree, NodesInfosAndImages)
{
    // Declared before the manager that refers to it, so it is destroyed after it.
    QTreeWidget tree;
    TTreeManager manager(tree);
    QTreeWidgetItem *folder = manager.AddFolder(u"Список владельцев ценных бумаг"_s, 3);
    auto info = std::make_unique<TPersonInfo>();
    info->ID = 11;
    info->RegisterID = 1;
    info->ShortName = u"Первый"_s;
    info->Code = u"OWNER-ONE"_s;
    info->AccountType = u"01"_s;
    info->AccountCode = u"A-11"_s;
    // The manager takes over the info and the local pointer is empty afterwards; later checks read
    // it back through GetPersonInfo.
    QTreeWidgetItem *person = manager.AddPerson(folder, std::move(info), TTreeManager::kNoImage);
    EXPECT_EQ(person->text(0), u"Первый\r\nOWNER-ONE счет A-11 (тип 01)"_s);
    EXPECT_EQ(TTreeManager::ImageOf(person), -1) << "image 8 shows none";
    EXPECT_EQ(TTreeManager::ImageOf(folder), 3);
    EXPECT_EQ(manager.GetPersonInfo(folder), nullptr);
    // Takes a person's ID and gives the position among all nodes, folders included: the folder is
    // 0 and person 11 is 1. An unknown ID gives -1.
    EXPECT_EQ(manager.IndexOfPerson(11), 1);
    EXPECT_EQ(manager.IndexOfPerson(12), -1);
    EXPECT_EQ(manager.GetNode(5), nullptr);
    EXPECT_EQ(manager.LastNode(), person);

    // UpdatePerson copies all but the register id.
    TPersonInfo changed;
    // The ID picks the node to update. RegisterID 99 differs from the stored 1 on purpose, to show
    // that it is not taken over, and the changed name and account show that the node's text is
    // rebuilt.
    changed.ID = 11;
    changed.RegisterID = 99;
    changed.ShortName = u"Переименованный"_s;
    changed.Code = u"OWNER-ONE"_s;
    changed.AccountType = u"02"_s;
    changed.AccountCode = u"A-12"_s;
    EXPECT_TRUE(manager.UpdatePerson(changed));
    EXPECT_EQ(manager.GetPersonInfo(person)->RegisterID, 1);
    EXPECT_EQ(person->text(0), u"Переименованный\r\nOWNER-ONE счет A-12 (тип 02)"_s);

    EXPECT_TRUE(manager.FocusPerson(11));
    EXPECT_EQ(manager.GetFocusedNode(), person);
    manager.AddPerson(folder, std::make_unique<TPersonInfo>(TPersonInfo{12, 1, u"Второй"_s, u"TWO"_s, u"01"_s, u"A-2"_s}), 1);
    // The focus is still on person 11, so the last sibling is the person just added, node 2 after
    // the folder and the first person.
    EXPECT_EQ(manager.GetLastSiblingOfFocused(), manager.GetNode(2));
    EXPECT_FALSE(manager.FocusPerson(13));
    // Emptiness is checked on both sides, in the manager's nodes and in the widget. The item
    // pointers taken above are not to be used after this.
    manager.Clear();
    EXPECT_EQ(manager.NodeCount(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

} // namespace
} // namespace tarn
