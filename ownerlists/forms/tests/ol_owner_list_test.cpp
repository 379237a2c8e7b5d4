/*
 * Tests the owner list window and the order 62 page that opens it, on SQLite and on PostgreSQL.
 * Both work on one model of the order's register lists, reached through a shared "open model"
 * pointer: the window builds its tree from it and edits it, the page saves it together with its
 * own row. The first fixture seeds a change list with each kind of block, and the second derives
 * from it and adds the corporate action's data and the page. Dialogs are answered by queued
 * messages, a timer or a replaced editor callback. Windows and pages have to go before the model
 * and the database they read.
 */
#include <ownerlists/forms/ol_client_tree.h>
#include <ownerlists/forms/ol_order62_view.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_summary.h>
#include <ownerlists/forms/ol_warning_edit_arm.h>
#include <ownerlists/forms/tests/order62_list_test.h>

#include <documents/services/progress_services.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <orders/order_body_table.h>
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Document 500, a change list ("AMND") of corporate action 7: register list 1 "ADD" with two
// new owners; 2 "CHN", owner C registered (21) and changed in its questionnaire (22); 3 "REP",
// owner D (31) replaced by E (32) and F (33); 4 "DEL" with owner G (41); 5 "REP", H (51)
// replaced by I (52) alone. The user may edit directories.
class OwnerListWindow : public test::Order62ListTest
{
protected:
    void SetUp() override
    {
        Order62ListTest::SetUp();
        if (!m_ready)
            return;
        // Lists go in before the shareholders that name them, and the tests that thin out the
        // fixture delete in the opposite order.
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'CHN'), (3, 500, 'REP'), (4, 500, 'DEL'), "
             "(5, 500, 'REP')"_s);
        insertShareholders();
        // The right is given to the test user by default; the directory test takes it away and
        // gives it back.
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
    }

    // Kept apart from SetUp so that a test that damages the rows can restore all ten. The category
    // gives the role within a block: "DEL" is the old client and "ADD" the new one. Rows 21 and 22
    // carry the same code OWN-C, being one owner before and after the change.
    void insertShareholders()
    {
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "short_name, shareholder_category, change_anket, account_type, account_code) values "
             "(11, 1, 'OWN-A', 'Владелец А', 'ADD', null, '01', 'A-1'), "
             "(12, 1, 'OWN-B', 'Владелец Б', 'ADD', null, '01', 'B-1'), "
             "(21, 2, 'OWN-C', 'Владелец В', 'DEL', null, '01', 'C-1'), "
             "(22, 2, 'OWN-C', 'Владелец В', 'ADD', 'Y', '01', 'C-1'), "
             "(31, 3, 'OWN-D', 'Владелец Г', 'DEL', null, '01', 'D-1'), "
             "(32, 3, 'OWN-E', 'Владелец Д', 'ADD', null, '01', 'E-1'), "
             "(33, 3, 'OWN-F', 'Владелец Е', 'ADD', null, '01', 'F-1'), "
             "(41, 4, 'OWN-G', 'Владелец Ж', 'DEL', null, '01', 'G-1'), "
             "(51, 5, 'OWN-H', 'Владелец З', 'DEL', null, '01', 'H-1'), "
             "(52, 5, 'OWN-I', 'Владелец И', 'ADD', null, '01', 'I-1')"_s);
    }

    // The model is opened before the window, which reads it when it is shown.
    TfrmO62_OwnerList &open(const QString &messageFunction, bool readOnly = false)
    {
        openModel(messageFunction);
        return showWindow(readOnly);
    }

    // The tree as "caption" lines, children indented by two blanks per level.
    static QStringList treeLines(const QTreeWidget &tree)
    {
        // Only the text before the first carriage return is compared, followed by the number of
        // the node's image. A changed client directly under its folder thus reads "  Владелец В
        // #4".
        QStringList lines;
        // A std::function rather than auto, because the lambda has to call itself by name.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, u' ') + item->text(0).section(u'\r', 0, 0) + u" #"_s +
                         QString::number(TTreeManager::ImageOf(item));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return lines;
    }

    // Reads the open model and not the database, so deletions that have not been saved are already
    // visible. The ids are sorted because the order of the rows is not under test.
    QList<int> shareholderIds() const
    {
        QList<int> ids;
        OpenOrder62Model()->ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
            ids << set.RowValue(row, set.FieldByName(u"ol_shareholder_id"_s).Index()).toInt();
        });
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    test::TShotFolder m_shots;
};

TEST_P(OwnerListWindow, AChangeListShowsFourFoldersInOrderWithItsBlocks)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s);
    EXPECT_EQ(window.windowTitle(), u"Список / изменения к списку владельцев ценных бумаг"_s);
    const QString add = GetRegisterListCaption(2, u"ADD"_s);
    // Five lists and ten rows give thirteen lines: four folders and nine clients. Rows 21 and 22
    // appear as a single changed client, lists 3 and 5 share one replacement folder, and the new
    // owners of a replacement are children of the one they replace.
    EXPECT_EQ(treeLines(*window.tlClients()),
              (QStringList{add + u" #0"_s, u"  Владелец А #2"_s, u"  Владелец Б #2"_s,
                           u"Изменение данных #1"_s, u"  Владелец В #4"_s,
                           u"Замена #1"_s, u"  Владелец Г #3"_s, u"    Владелец Д #2"_s,
                           u"    Владелец Е #2"_s, u"  Владелец З #3"_s, u"    Владелец И #2"_s,
                           u"Удаление #1"_s, u"  Владелец Ж #3"_s}));
    window.resize(942, 675);
    m_shots.SaveWithTitleBar(window, u"ol_owner_list_amnd"_s);
}

TEST_P(OwnerListWindow, ANewListShowsItsOneFolder)
{
    // Leaves only list 1, the kind of list a first registration has. Its folder is then captioned
    // as the list of owners and not as an addition.
    Exec(u"delete from ol_shareholders where ol_register_id <> 1"_s);
    Exec(u"delete from ol_register_list where ol_register_id <> 1"_s);
    TfrmO62_OwnerList &window = open(u"NEWM"_s);
    EXPECT_EQ(treeLines(*window.tlClients()),
              (QStringList{u"Список владельцев ценных бумаг #0"_s, u"  Владелец А #2"_s,
                           u"  Владелец Б #2"_s}));
    m_shots.Save(window, u"ol_owner_list_newm"_s);
}

// A block whose rows do not make a change or a replacement stops the tree with its message; the
// tree is usable afterwards.
TEST_P(OwnerListWindow, MalformedBlocksStopTheTree)
{
    struct Case
    {
        const char *what;
        QString sql;
        QString message;
    };
    // Deleting row 21 leaves one row in the change block and adding row 23 makes three, where two
    // are required. In the third case the count is still two, but both rows are "DEL", so the
    // search for the new client fails instead. The last case does the same to a replacement: two
    // "ADD" rows pass the count and nobody is left to be replaced.
    const Case cases[] = {
        {"a change of one row", u"delete from ol_shareholders where ol_shareholder_id = 21"_s,
         u"ShowChangeRegisterList: В блоке \"Изменения данных\" [register_id = 2] число описанных "
         "клиентов 1, а должно быть два"_s},
        {"a change of three rows",
         u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, shareholder_category) "
         "values (23, 2, 'ADD')"_s,
         u"ShowChangeRegisterList: В блоке \"Изменения данных\" [register_id = 2] число описанных "
         "клиентов 3, а должно быть два"_s},
        {"a change without its new row",
         u"update ol_shareholders set shareholder_category = 'DEL' where ol_shareholder_id = 22"_s,
         u"ShowChangeRegisterList: Не найден регистрируемый клиент [register_id = 2]"_s},
        {"a replacement of one row", u"delete from ol_shareholders where ol_shareholder_id = 52"_s,
         u"ShowReplaceRegisterList: В блоке \"Замены\" [register_id = 5] число описанных клиентов "
         "1, а должно быть больше одного"_s},
        {"a replacement without the replaced client",
         u"update ol_shareholders set shareholder_category = 'ADD' where ol_shareholder_id = 51"_s,
         u"ShowChangeRegisterList: Не найден регистрируемый клиент [register_id = 5]"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages the rows in the database, so all of them are put back before the next
        // one is applied.
        Exec(u"delete from ol_shareholders"_s);
        insertShareholders();
        Exec(c.sql);
        // The window goes first and the shared pointer is cleared before m_model is assigned,
        // since the assignment destroys the old model and the pointer would otherwise be left
        // aimed at it.
        m_window.reset();
        SetOpenOrder62Model(nullptr);
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetMessageFunction(u"AMND"_s);
        SetOpenOrder62Model(m_model.get());
        // A local window, so that RebuildTree is called inside the try block below and the window
        // is gone again before the next case replaces the model.
        TfrmO62_OwnerList window;
        try {
            window.RebuildTree();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        // The exception leaves RebuildTree halfway. Updates must be on again or the tree would
        // stay frozen on screen, and the clone's filter must be lifted or later readers would see
        // only part of the shareholders.
        EXPECT_TRUE(window.tlClients()->updatesEnabled());
        EXPECT_FALSE(m_model->GetCloneDataSet(TDBOrder62::dsShareholders).Filtered());
        EXPECT_THROW(window.FocusedFolderType(), Exception) << "nothing focused";
    }
}

TEST_P(OwnerListWindow, DeletingFollowsTheBlock)
{
    struct Case
    {
        const char *what;
        int focus;
        QList<int> gone;
    };
    // A block must remain one the tree can show. Without 33 the replacement still has 31 and 32,
    // so only 33 goes. Without 52 client 51 would stand alone, and a replacement of one row is
    // refused by the tree, so both go. Deleting 31 takes away the client being replaced and with
    // it 32 and 33.
    const Case cases[] = {
        {"a new client of a replacement of three", 33, {33}},
        {"the last new client of a replacement", 52, {51, 52}},
        {"the replaced client", 31, {31, 32, 33}},
        {"a change deletes both rows", 22, {21, 22}},
        {"an added client", 11, {11}},
        {"a removed client", 41, {41}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is saved, so every case starts again from the ten stored rows.
        TfrmO62_OwnerList &window = open(u"AMND"_s);
        const QList<int> before = shareholderIds();
        const test::ScopedScriptedMessages messages;
        // Answers the question the delete button asks; it has to be queued before the click.
        messages->QueueAnswer(IDYES);
        ASSERT_TRUE(window.TreeManager().FocusPerson(c.focus));
        window.btDelClick();
        // What must remain is worked out from the ids before the click, so a row lost from any
        // other block fails the case as well.
        QList<int> expected = before;
        for (int id : c.gone)
            expected.removeAll(id);
        EXPECT_EQ(shareholderIds(), expected);
        EXPECT_EQ(window.TreeManager().IndexOfPerson(c.focus), -1);
        EXPECT_TRUE(window.IsModified());
        // Closed before the next case opens another model under it.
        m_window.reset();
    }
}

TEST_P(OwnerListWindow, NodeKindsFoldersAndButtons)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s);
    TTreeManager &tree = window.TreeManager();
    struct Case
    {
        const char *what;
        int nodeIndex; // -1: the client by id
        int id;
        int kind;
        int folder;
        bool del, edit, manual;
    };
    // The changed client is found by 22, the id of its new row, as the pair has one node. A
    // removed client can be taken off the list but not edited, and a replaced one can be edited
    // but not by hand.
    const Case cases[] = {
        {"ADD folder", 0, 0, TfrmO62_OwnerList::nkAddFolder, TfrmO62_OwnerList::ftAdd, false, false, false},
        {"added client", -1, 11, TfrmO62_OwnerList::nkAddClient, TfrmO62_OwnerList::ftAdd, true, true, true},
        {"changed client", -1, 22, TfrmO62_OwnerList::nkChnClient, TfrmO62_OwnerList::ftChn, true, true, true},
        {"replaced client", -1, 31, TfrmO62_OwnerList::nkReplacedClient, TfrmO62_OwnerList::ftRep, true, true, false},
        {"replacing client", -1, 32, TfrmO62_OwnerList::nkReplacingClient, TfrmO62_OwnerList::ftRep, true, true, true},
        {"removed client", -1, 41, TfrmO62_OwnerList::nkDelClient, TfrmO62_OwnerList::ftDel, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Folders have no client id, so they are reached by their position in the tree.
        if (c.nodeIndex >= 0)
            tree.FocusNode(tree.GetNode(c.nodeIndex));
        else
            tree.FocusPerson(c.id);
        EXPECT_EQ(window.FocusedNodeKind(), c.kind);
        EXPECT_EQ(window.FocusedFolderType(), c.folder);
        EXPECT_EQ(window.Button(u"btDel"_s)->isEnabled(), c.del);
        EXPECT_EQ(window.Button(u"btEdit"_s)->isEnabled(), c.edit);
        EXPECT_EQ(window.Button(u"tbEditMode"_s)->isEnabled(), c.manual);
        // These two do not depend on the focused node, so they are expected to be enabled in every
        // case.
        EXPECT_TRUE(window.Button(u"btNew"_s)->isEnabled());
        EXPECT_TRUE(window.Button(u"tbPutOwners"_s)->isEnabled());
    }
    tree.FocusPerson(22);
    m_shots.Save(window, u"ol_owner_list_client"_s);
}

TEST_P(OwnerListWindow, AReadOnlyWindowDisablesItsFiveCommands)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s, true);
    // On an added client the delete, edit and manual edit buttons are enabled in an editable
    // window, so finding delete and manual edit disabled here is due to the read-only mode and not
    // to the node.
    window.TreeManager().FocusPerson(11);
    EXPECT_TRUE(window.windowTitle().endsWith(u" [Только просмотр]"_s));
    for (const QString &name : {u"btNew"_s, u"btDel"_s, u"tbImportDBF"_s, u"tbGetOwners"_s,
                                u"tbEditMode"_s})
        EXPECT_FALSE(window.Button(name)->isEnabled()) << qPrintable(name);
    // Opening a client's data and copying owners to the directory do not change this list, so both
    // stay available.
    EXPECT_TRUE(window.Button(u"btEdit"_s)->isEnabled());
    EXPECT_TRUE(window.Button(u"tbPutOwners"_s)->isEnabled());
    EXPECT_FALSE(window.IsModified());
    m_shots.SaveWithTitleBar(window, u"ol_owner_list_read_only"_s);
}

// "Перенести данные в справочник" needs the directory right and the directory lock, in a
// read-only window as anywhere: a refusal is shown and nothing is written.
TEST_P(OwnerListWindow, PuttingIntoTheDirectoryNeedsTheRightAndTheLock)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s, true);
    // Counted before the first attempt and compared after the two refusals, so a row written by
    // either would show.
    const QVariant owners = Value(u"select count(*) from rd_owner_list"_s);
    {
        // With every permission removed the question still comes first: Yes is answered, and the
        // second message is the refusal.
        Exec(u"delete from s_perm_items"_s);
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        window.tbPutOwnersClick();
        ASSERT_EQ(messages->Shown().size(), 2);
        EXPECT_TRUE(messages->Shown().at(0).contains(u"в папки"_s));
        EXPECT_EQ(messages->Shown().at(1), u"Нет прав на редактирование справочников"_s);
    }
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    {
        // The directory lock is held under another session's identity until the end of this block.
        // Its release there is what lets the third attempt succeed.
        const TLock elsewhere(TLockType::DICT_UPDATE, {}, {3, u"PC-3"_s});
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        window.tbPutOwnersClick();
        EXPECT_EQ(messages->Shown().size(), 2) << "the question and the refusal";
        // A refused attempt must not leave this side holding a count on the lock, or others would
        // be shut out of the directory afterwards.
        EXPECT_EQ(GetDirectoryLock().Count(), 0);
    }
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list"_s), owners);
    // With both, the new owners of the ADD and REP lists go in.
    {
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        window.tbPutOwnersClick();
    }
    // The five are OWN-A and OWN-B of list 1, OWN-E and OWN-F of list 3 and OWN-I of list 5. The
    // replaced and removed owners are left out of the query, so it makes no statement about them.
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list where person_code in "
                    "('OWN-A', 'OWN-B', 'OWN-E', 'OWN-F', 'OWN-I')"_s)
                  .toInt(),
              5);
}

TEST_P(OwnerListWindow, AnEmptyListIsAnError)
{
    // List 1 itself remains, so the finding is about a list without owners and not about a missing
    // list.
    Exec(u"delete from ol_shareholders"_s);
    Exec(u"delete from ol_register_list where ol_register_id <> 1"_s);
    TfrmO62_OwnerList &window = open(u"NEWM"_s);
    window.hide();
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(window.CheckData());
    QStringList texts;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        texts << SyntaxChecker().Results().GetItem(i).Text;
    // Looks for the one text among the findings, so further findings do not matter here.
    EXPECT_TRUE(texts.contains(u"К распоряжению должен быть приложен список владельцев с "
                               "обязательным указанием количества ЦБ"_s))
        << texts.join(u'\n').toStdString();
    SyntaxChecker().EndCheck();
}

// Manual edit asks once per run while the box stays checked; cleared, it never asks again.
TEST_P(OwnerListWindow, TheHandEditWarningFollowsItsBox)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s);
    window.TreeManager().FocusPerson(11);
    // The setting is static and outlives the window. It is set at the start so that an earlier
    // test cannot suppress the dialog, and set again below for later tests.
    TdlgWarningEditArm::SetShowAgain(true);
    int shown = 0;
    // The dialog is modal and the click that opens it does not return until it is closed. The
    // answer is therefore queued first and runs inside the dialog's own event loop. Both flags are
    // captured by value, as this function has returned by the time the timer fires, whereas the
    // counter is shared by reference.
    const auto answer = [&](bool keepAsking, bool proceed) {
        QTimer::singleShot(0, [&, keepAsking, proceed] {
            auto *dialog = qobject_cast<TdlgWarningEditArm *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ++shown;
            if (shown == 1)
                m_shots.Save(*dialog, u"ol_warning_edit_arm"_s);
            dialog->CheckBox1()->setChecked(keepAsking);
            dialog->findChild<QPushButton *>(proceed ? u"btOk"_s : u"btCancel"_s)->click();
        });
    };
    // Keeps the box checked and cancels, so manual edit stays off and the next click has to ask
    // again.
    answer(true, false);
    window.tbEditModeClick();
    EXPECT_FALSE(window.ManualEditMode());
    // Clears the box and goes on. Manual edit starts, the list counts as modified and client 11 is
    // marked as edited by hand.
    answer(false, true);
    window.tbEditModeClick();
    EXPECT_TRUE(window.ManualEditMode());
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(m_model->ManualEdit().MarkedIds(), QStringList{u"11"_s});
    // Committing the client ends manual edit. The next click turns it on again without a dialog,
    // which the count of two confirms.
    window.CommitCurrent();
    EXPECT_FALSE(window.ManualEditMode());
    window.tbEditModeClick(); // no dialog now
    EXPECT_TRUE(window.ManualEditMode());
    EXPECT_EQ(shown, 2);
    TdlgWarningEditArm::SetShowAgain(true);
    // Closing with hand-edited clients asks whether to carry them into the directory.
    const test::ScopedScriptedMessages messages;
    // Client 11 was marked above, so destroying the window is enough to bring up the question.
    m_window.reset();
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().at(0).startsWith(u"Использовался режим ручного редактирования."_s));
}

// Tests belong to the suite they are declared with. Order62Page derives from this class without
// running its tests again, and needs an instantiation of its own.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListWindow,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The order page over the same list: corporate action 7 ("KD-7") of issuer "ISS-1", record date
// 01.05.2024, a deadline of 10.06.2024, its depositor account "ML-ACC" holding 50 of SEC1.
class Order62Page : public OwnerListWindow
{
protected:
    void SetUp() override
    {
        OwnerListWindow::SetUp();
        if (!m_ready)
            return;
        // The base fixture already has action 7 and order 500, hence updates. The rests row below
        // then gives the action its one account and security.
        Exec(u"update ol_corp_actions set issuer_nam = 'Эмитент', issuer_cod = 'ISS-1', "
             "corp_action_code = 'MEET', fixing_dat = '2024-05-01 00:00:00', r_d_code = 'LIST', "
             "finish_dat = '2024-06-10 00:00:00' where corp_action_id = 7"_s);
        Exec(u"update ol_order62 set corporate_action_reference_qvt = 'KD-7', "
             "corporate_action_code = 'MEET' where doc_id = 500"_s);
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, security_c, "
             "rest_type, depo_acc_c, rest) values (1, 7, 'SEC1', '1', 'ML-ACC', 50)"_s);
        // A counter row for the ids of ol_order62_rest, the table in which a saved order stores
        // the rests it took from its action.
        Exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('ol_order62_rest_id', 1000, 'Y')"_s);
    }

    // The page goes before the base class takes down the model and the database.
    void TearDown() override
    {
        m_page.reset();
        OwnerListWindow::TearDown();
    }

    // "SetDefaultValue" is passed for stored orders as well as for new ones. Order 501 has no row
    // and comes up with the function NEWM, while order 500 shows its own stored values and list.
    TfrmOrder62View &openPage(int docId)
    {
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        params->SetBool(u"SetDefaultValue"_s, true);
        m_page = std::make_unique<TfrmOrder62View>(&m_host);
        m_page->SetOwnParams(std::move(params));
        m_page->Open(docId);
        TfrmBaseOrderView::ShowOrderView(*m_page);
        return *m_page;
    }

    // The page is told of the save only after the commit. When Save throws, the scope ends without
    // one, the rows already written go back and the page remains modified, so the same save can be
    // tried again.
    void save()
    {
        TTransactionScope transaction;
        m_page->Save();
        transaction.Commit();
        m_page->SaveCommitted();
    }

    // The documents of the fixture as stored rows: the order (500) in status, the corporate
    // action (700) in status and keep status, its notice (800) numbered "N-8" of 03.06.2024.
    void addDocumentRows(const QString &orderStatus, const QString &actionStatus,
                         const QString &actionKeep)
    {
        // All documents are replaced by these three, so repeated calls within a test do not
        // collide. It has to run before the page opens for the page to see the statuses.
        Exec(u"delete from documents"_s);
        const QString insert = u"insert into documents (doc_id, doc_date, doc_type, doc_status, "
                               "keep_status, doc_num, doc_read) values (:id, :date, 'ORDER', :s, "
                               ":k, :n, 'N')"_s;
        // The first entry spells out the tuple type, and the braced entries after it are converted
        // to it.
        for (const auto &[id, date, status, keep, number] :
             {std::tuple{500, u"2024-05-20 00:00:00"_s, orderStatus, u"WORK"_s, u"62-1"_s},
              {700, u"2024-05-02 00:00:00"_s, actionStatus, actionKeep, u"KD-7"_s},
              {800, u"2024-06-03 00:00:00"_s, u"RCVD"_s, u"WORK"_s, u"N-8"_s}})
            Exec(insert, {{u"id"_s, id}, {u"date"_s, date}, {u"s"_s, status}, {u"k"_s, keep},
                          {u"n"_s, number}});
        // The notice has just been rewritten, and a cached last notice could still describe the
        // old row.
        ClearLastAdviceCache();
    }

    // A field of the page's body row.
    static QVariant field(const TfrmOrder62View &page, const QString &name)
    {
        // Goes through the page's body table, so it gives the value being edited whether or not it
        // has been saved.
        return page.findChild<TOrderBodyTable *>()->FieldByName(name).Value();
    }

    QWidget m_host;
    std::unique_ptr<TfrmOrder62View> m_page;
};

TEST_P(Order62Page, ANewOrderTakesTheCorporateActionOfItsReference)
{
    TfrmOrder62View &page = openPage(501);
    ASSERT_NE(OpenOrder62Model(), nullptr);
    EXPECT_EQ(page.edDestination()->text(), u"NEWM"_s);
    // Without a reference the list does not open.
    int runs = 0;
    // Stands in for the modal editor: it counts the call and reports Cancel. The comma expression
    // does both in one return, and the cast makes the result a plain int.
    page.RunListEditor = [&](TfrmO62_OwnerList &) { return ++runs, int(QDialog::Rejected); };
    {
        const test::ScopedScriptedMessages messages;
        page.btShowRegisterListClick();
        EXPECT_EQ(messages->Shown(),
                  QStringList{u"Формирование списка невозможно. Необходимо заполнить поле "
                              "\"Референс КД ЖВТ\""_s});
    }
    EXPECT_EQ(runs, 0);
    {
        const test::ScopedScriptedMessages messages;
        // The order is still empty, so taking over the action's data must not bring up a question.
        page.edReferenceKD()->setText(u"KD-7"_s);
        page.edReferenceKDCodeChange();
        EXPECT_EQ(messages->Shown(), QStringList()) << "nothing to lose";
    }
    // From KD-7 the page reaches action 7, and with it the deadline 10.06.2024 and the single rest
    // row of SEC1.
    EXPECT_EQ(OpenOrder62Model()->CorpActionID(), 7);
    EXPECT_EQ(page.Params()->GetInt(u"CorpActionID"_s), 7);
    EXPECT_EQ(page.edEndDate()->text(), u"10.06.2024"_s);
    TDataSet &rests = OpenOrder62Model()->GetDataSet(TDBOrder62::dsRests);
    EXPECT_EQ(rests.RecordCount(), 1);
    EXPECT_EQ(rests.FieldByName(u"security_code"_s).AsString(), u"SEC1"_s);
    // The same click that was refused above now runs the editor, since the reference is filled.
    page.btShowRegisterListClick();
    EXPECT_EQ(runs, 1);
    page.resize(900, 560);
    m_shots.Save(page, u"order62_view_new"_s);
    save();
    // None of these was typed: the issuer, the account and the security come from the action, and
    // the currency is the one a new order starts with.
    EXPECT_EQ(Value(u"select issuer_code from ol_order62 where doc_id = 501"_s).toString(), u"ISS-1"_s);
    EXPECT_EQ(Value(u"select account_code from ol_order62 where doc_id = 501"_s).toString(), u"ML-ACC"_s);
    EXPECT_EQ(Value(u"select currency_code from ol_order62 where doc_id = 501"_s).toString(), u"RUB"_s);
    EXPECT_EQ(Value(u"select security_code from ol_order62_rest where doc_id = 501"_s).toString(), u"SEC1"_s);
    EXPECT_FALSE(page.IsModified());
}

// Cancel in the list's editor after changes brings the model back to where it was; OK keeps
// them and they are saved with the page; a failed save leaves no row and the page modified.
TEST_P(Order62Page, TheListEditorsCancelRestoresAndAFailedSaveLosesNothing)
{
    TfrmOrder62View &page = openPage(500);
    const QList<int> before = shareholderIds();
    // Installs an editor that deletes one client and closes with the given result, then opens the
    // list from the page. The id and the result are captured by value because the callback stays
    // in the page after this function returns. The inner messages answer the delete question, and
    // the outer ones catch anything the page itself might ask.
    const auto deleteOne = [&](int id, int result) {
        page.RunListEditor = [&, id, result](TfrmO62_OwnerList &editor) {
            editor.show();
            const test::ScopedScriptedMessages messages;
            messages->QueueAnswer(IDYES);
            editor.TreeManager().FocusPerson(id);
            editor.btDelClick();
            return result;
        };
        const test::ScopedScriptedMessages unexpected;
        page.btShowRegisterListClick();
        EXPECT_EQ(unexpected->Shown(), QStringList());
    };
    // Client 11 is really deleted from the shared model inside the editor; Cancel has to bring it
    // back.
    deleteOne(11, QDialog::Rejected);
    EXPECT_EQ(shareholderIds(), before);
    deleteOne(12, QDialog::Accepted);
    QList<int> expected = before;
    expected.removeAll(12);
    EXPECT_EQ(shareholderIds(), expected);
    EXPECT_TRUE(page.IsModified());

    // The written rows of the page and the list go back with a failing transaction.
    Exec(u"alter table ol_shareholders rename to ol_shareholders_away"_s);
    // The renamed table makes the list's write fail in the middle of the save. After it is named
    // back, client 12 must still be stored and the page still modified.
    EXPECT_ANY_THROW(save());
    Exec(u"alter table ol_shareholders_away rename to ol_shareholders"_s);
    EXPECT_EQ(Value(u"select count(*) from ol_shareholders where ol_shareholder_id = 12"_s).toInt(), 1);
    EXPECT_TRUE(page.IsModified());
    // The retry succeeds only if the failed attempt kept the pending deletion in the model.
    save();
    EXPECT_EQ(Value(u"select count(*) from ol_shareholders where ol_shareholder_id = 12"_s).toInt(), 0);
    EXPECT_FALSE(page.IsModified());
    m_page.reset();
    // Closing the page must also withdraw its model from the shared pointer, which would otherwise
    // refer to a destroyed object. Reopening then has to read the list from the database.
    EXPECT_EQ(OpenOrder62Model(), nullptr);
    m_model.reset();
    openPage(500);
    EXPECT_EQ(shareholderIds(), expected);
}

// A page opened while another shows an owner list (the main window's quick view beside an
// order's editor) shows its own document's list, and the other page keeps its own.
TEST_P(Order62Page, APageOpenedBesideAnotherShowsItsOwnList)
{
    TfrmOrder62View &quick = openPage(500);
    ASSERT_NE(quick.Model(), nullptr);
    const QList<int> quickOwners = shareholderIds();
    ASSERT_FALSE(quickOwners.isEmpty());

    auto params = std::make_unique<TParamStore>();
    params->SetInt(u"DocID"_s, 501);
    params->SetBool(u"SetDefaultValue"_s, true);
    // Built directly and not through openPage, which would replace the first page. Being a local
    // declared after it, this page also goes first.
    TfrmOrder62View editor(&m_host);
    editor.SetOwnParams(std::move(params));
    editor.Open(501);
    ASSERT_NE(editor.Model(), nullptr);
    EXPECT_NE(editor.Model(), quick.Model());
    EXPECT_EQ(editor.Model()->DocID(), 501);
    // The page opened last owns the shared pointer, so the helper that reads the ids now sees
    // order 501.
    EXPECT_EQ(OpenOrder62Model(), editor.Model());
    EXPECT_EQ(shareholderIds(), QList<int>()) << "a new order's list holds none of another's";

    editor.Close();
    EXPECT_EQ(quick.Model()->DocID(), 500);
    // The pointer is set to the first page's model by hand, because shareholderIds reads whichever
    // model is open. The ids are then unchanged by the second page.
    SetOpenOrder62Model(quick.Model());
    EXPECT_EQ(shareholderIds(), quickOwners);
}

TEST_P(Order62Page, TheDeadlineIsRedFromTodayToTwoDaysOn)
{
    TfrmOrder62View &page = openPage(500);
    EXPECT_EQ(page.edEndDate()->text(), u"10.06.2024"_s);
    // The deadline is 10.06.2024. On the 7th three days are left, which is not near; on the 8th
    // there are two and on the 10th none, and both are; on the 11th it has passed and is not.
    for (const auto &[today, near] : {std::pair{QDate(2024, 6, 7), false}, {QDate(2024, 6, 8), true},
                                      {QDate(2024, 6, 10), true}, {QDate(2024, 6, 11), false}}) {
        // The page takes the current day from a replaceable function. The date is copied into the
        // lambda because the page keeps it after the loop variable is gone.
        page.Today = [day = today] { return day; };
        EXPECT_EQ(page.DeadlineIsNear(), near) << today.toString(Qt::ISODate).toStdString();
    }
}

// "Список / изменения" opens only where it may: an archived corporate action is asked about;
// changes to a list that was never registered are refused; the editor runs otherwise.
TEST_P(Order62Page, TheListOpensOnlyWhereItMay)
{
    struct Case
    {
        const char *name;
        QString orderStatus, actionStatus, actionKeep;
        int answer; // to the question, if one comes
        QStringList shown;
        int runs;
    };
    const QString archived = u"Указанное корпоративное действие KD-7 находится в папке 'Архив'."
                             "\r\n Продолжить формирование списка?"_s;
    // The archive question comes only while the order is being edited: with status SEND the editor
    // runs without it. The refusal in the fourth case depends on the action's status OLNEW and not
    // on an answer, so the queued No goes unused there, as it does in the other cases without a
    // question.
    const std::vector<Case> cases = {
        {"archived, No", u"EDIT"_s, u"OLPROGRESS"_s, u"ARCHIVE"_s, IDNO, {archived}, 0},
        {"archived, Yes", u"EDIT"_s, u"OLPROGRESS"_s, u"ARCHIVE"_s, IDYES, {archived}, 1},
        {"archived, the order sent", u"SEND"_s, u"OLPROGRESS"_s, u"ARCHIVE"_s, IDNO, {}, 1},
        {"never registered", u"EDIT"_s, u"OLNEW"_s, u"WORK"_s, IDNO,
         {u"Формирование изменений списка невозможно. Необходимо зарегистрировать первичный "
          "список владельцев ценных бумаг распоряжением с назначением NEWM"_s},
         0},
        {"in progress", u"EDIT"_s, u"OLPROGRESS"_s, u"WORK"_s, IDNO, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the page opens, so that the page finds this case's statuses.
        addDocumentRows(c.orderStatus, c.actionStatus, c.actionKeep);
        TfrmOrder62View &page = openPage(500);
        int runs = 0;
        page.RunListEditor = [&](TfrmO62_OwnerList &) { return ++runs, int(QDialog::Rejected); };
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(c.answer);
        page.btShowRegisterListClick();
        // The messages are compared as a whole list, so an extra question fails the case as much
        // as a missing one.
        EXPECT_EQ(messages->Shown(), c.shown);
        EXPECT_EQ(runs, c.runs);
        m_page.reset();
    }
}

// The page's own findings: required fields and directories, a new list replacing a registered
// one, changes to a list never registered, and a newer notice than the one answered.
TEST_P(Order62Page, TheCheckFindsWhatThePageKnows)
{
    // The leading digit is the level of the finding: 1 for the warnings, 2 for the error.
    const QString replaces = u"1 Отправка распоряжения с назначением NEWM приведет к замене "
                             "ранее предоставленного списка владельцев ценных бумаг."_s;
    const QString neverRegistered =
        u"2 Формирование изменений списка невозможно. Необходимо зарегистрировать первичный "
        "список владельцев ценных бумаг распоряжением с назначением NEWM"_s;
    const QString newer = u"1 Получены новые Уведомления (запросы по КД) N-8 , 03 июня 2024, "
                          "проверьте список"_s;
    struct Case
    {
        const char *name;
        QString function, actionStatus, outDocNum;
        bool registered;
        QStringList expected;
    };
    // The stored notice is "N-8". An order answering "N-8" is up to date, and one answering "N-7"
    // is told about the newer one. The last case adds a register list to document 700, the
    // action's own, which is what a new list would replace.
    const std::vector<Case> cases = {
        {"a change list answering the last notice", u"AMND"_s, u"OLPROGRESS"_s, u"N-8"_s, false,
         {}},
        {"a change list, never registered", u"AMND"_s, u"OLNEW"_s, u"N-8"_s, false,
         {neverRegistered}},
        {"a newer notice", u"AMND"_s, u"OLPROGRESS"_s, u"N-7"_s, false, {newer}},
        {"a new list replacing the registered one", u"NEWM"_s, u"OLPROGRESS"_s, u"N-8"_s, true,
         {replaces}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addDocumentRows(u"EDIT"_s, c.actionStatus, u"WORK"_s);
        // The row added by a registered case must not remain for another.
        Exec(u"delete from ol_register_list where doc_id = 700"_s);
        if (c.registered)
            Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
                 "values (70, 700, 'ADD')"_s);
        // Fills the fields that would otherwise be reported as missing, so the findings left are
        // those the case is about.
        Exec(u"update ol_order62 set message_function = :f, out_doc_num = :n, record_date = "
             "'2024-05-01 00:00:00', information_indicator = 'LIST', account_code = 'ML-ACC' "
             "where doc_id = 500"_s,
             {{u"f"_s, c.function}, {u"n"_s, c.outDocNum}});
        TfrmOrder62View &page = openPage(500);
        SyntaxChecker().BeginCheck(nullptr);
        page.SyntaxCheck(500);
        QStringList found;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i) {
            const TRecError &error = results.GetItem(i);
            // The list's own check and the dictionaries the fixture leaves empty are not the
            // page's.
            if (error.Control != page.btShowRegisterList() &&
                !error.Text.contains(u"справочнике"_s))
                found << QString::number(error.Level) + u' ' + error.Text;
        }
        SyntaxChecker().EndCheck();
        EXPECT_EQ(found, c.expected);
        m_page.reset();
    }

    // A new page: every required field is named.
    TfrmOrder62View &page = openPage(501);
    SyntaxChecker().BeginCheck(nullptr);
    page.SyntaxCheck(501);
    // Taken before EndCheck, like the results above.
    const QStringList lines = SyntaxChecker().ErrorLines();
    SyntaxChecker().EndCheck();
    // Captions are searched with their quotation marks, so a caption that is only part of a longer
    // one does not match.
    for (const QString &caption :
         {u"В ответ на уведомление / Номер"_s, u"Счет депо"_s, u"Референс КД ЖВТ"_s,
          u"Тип корпоративного действия"_s, u"Тип списка"_s, u"Дата фиксации списка"_s})
        EXPECT_TRUE(lines.join(u'\n').contains(u"\"%1\""_s.arg(caption)))
            << caption.toStdString() << "\n" << lines.join(u'\n').toStdString();
}

// The account offers the corporate action's accounts, or the depositor's own when the action is
// unknown; another account brings its rests. The notice number brings its date, an unknown one
// none.
TEST_P(Order62Page, AccountAndNoticeFollowTheCorporateAction)
{
    Exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, doc_num, "
         "doc_read) values (800, '2024-06-03 00:00:00', 'ORDER', 'RCVD', 'WORK', 'N-8', 'N')"_s);
    // The notice is looked up by the action's reference, so the fixture's advice row needs it in
    // addition to its documents row.
    Exec(u"update ol_advice set reference = 'KD-7' where doc_id = 800"_s);
    // A second account under the same action, with a different security, so that switching
    // accounts has a visible effect.
    Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, security_c, "
         "rest_type, depo_acc_c, rest) values (2, 7, 'SEC2', '1', 'ML-ACC2', 30)"_s);
    TfrmOrder62View &page = openPage(500);
    // Entering the field sets up the lookup: for a known action it is narrowed by the action's id
    // and captioned with its reference.
    page.edDepoAccEnter();
    EXPECT_EQ(page.edDepoAcc()->GetSQLArgs().value(u"id"_s).toInt(), 7);
    EXPECT_EQ(page.edDepoAcc()->CaptionDialog(), u"Счет депо (данные из КД KD-7)"_s);
    page.edDepoAcc()->OpenLookup();
    TDataSet &accounts = page.edDepoAcc()->GetLookupDataSet();
    QStringList codes;
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        codes << accounts.FieldByName(u"account_code"_s).AsString();
    // Sorted because only the set of accounts matters, not the order in which the query gives
    // them.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"ML-ACC"_s, u"ML-ACC2"_s}));

    page.edDepoAcc()->setText(u"ML-ACC2"_s);
    page.edDepoAccCodeChange();
    TDataSet &rests = OpenOrder62Model()->GetDataSet(TDBOrder62::dsRests);
    // One row, not two: the rests of the new account take the place of SEC1 and are not added to
    // it.
    ASSERT_EQ(rests.RecordCount(), 1);
    EXPECT_EQ(rests.FieldByName(u"security_code"_s).AsString(), u"SEC2"_s);

    // N-8 goes first so that a date is there when the unknown N-9 is entered. The null date then
    // shows that the old one was removed.
    for (const auto &[number, date] : {std::pair{u"N-8"_s, QDate(2024, 6, 3)},
                                       std::pair{u"N-9"_s, QDate()}}) {
        page.edAndwNumEnter();
        EXPECT_EQ(page.edAndwNum()->GetSQLArgs().value(u"reference"_s).toString(), u"KD-7"_s);
        page.edAndwNum()->setText(number);
        page.edAndwNumExit();
        EXPECT_EQ(field(page, u"out_doc_date"_s).toDate(), date) << number.toStdString();
    }

    // An unknown corporate action: the depositor's own accounts.
    page.edReferenceKD()->setText(u"NONE"_s);
    // With no such action the lookup changes both its caption and its arguments, from the action's
    // id to the depositor's code.
    page.edReferenceKDCodeChange();
    page.edDepoAccEnter();
    EXPECT_EQ(page.edDepoAcc()->CaptionDialog(),
              u"Междепозитарный счет депонента . Справочник \"Депоненты\""_s);
    EXPECT_TRUE(page.edDepoAcc()->GetSQLArgs().contains(u"person_code"_s));
    page.resize(900, 560);
    // Resizing only posts the new layout. It is delivered here, without an event loop, so that the
    // picture and the width below belong to the final size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_shots.Save(page, u"order62_view_unknown"_s);
    // The currency's name has to be wide enough for this text, or it would be cut off.
    EXPECT_GE(page.edCurrencyName()->width(),
              page.edCurrencyName()->fontMetrics().horizontalAdvance(u"Валюта не определена"_s));
}

// The rests the list discloses are the page's to check, whether or not the page was shown: a
// list beyond the account's rest of 100 is an error once, on page 1 at the security's row of the
// summary.
TEST_P(Order62Page, TheCheckFindsTheRestExceededOnThePage)
{
    const QString exceeded = u"Превышен остаток ценных бумаг SEC1 Бумага 1 на междепозитарном "
                             "счете депо ML-ACC по состоянию на 01.05.2024.  Данные не будут "
                             "переданы реестродержателю / эмитенту / платежному агенту "_s;
    addDocumentRows(u"EDIT"_s, u"OLPROGRESS"_s, u"WORK"_s);
    Exec(u"update ol_order62 set account_code = 'ML-ACC', record_date = '2024-05-01 00:00:00' "
         "where doc_id = 500"_s);
    // 60 + 40 = 100 uses up the rest exactly and is allowed, while 100 + 50 = 150 goes beyond it.
    // The amounts belong to clients 11 and 12, so the check has to add up over the owners and not
    // look at each alone.
    for (const auto &[a, b, found] : {std::tuple{60, 40, false}, {100, 50, true}}) {
        SCOPED_TRACE(a + b);
        Exec(u"delete from ol_sec_balances"_s);
        Exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
             "proprietary_security_code, total_quantity) values (111, 11, 'SEC1', :a), "
             "(121, 12, 'SEC1', :b)"_s,
             {{u"a"_s, a}, {u"b"_s, b}});
        // Opened as the check of the document list opens it: never shown.
        auto params = std::make_unique<TParamStore>();
        // Not through openPage, which would show the page; the check has to work without that.
        params->SetInt(u"DocID"_s, 500);
        m_page = std::make_unique<TfrmOrder62View>(&m_host);
        m_page->SetOwnParams(std::move(params));
        m_page->Open(500);
        SyntaxChecker().BeginCheck(nullptr);
        const quint8 level = m_page->SyntaxCheck(500);
        // Findings are copied out whole because EndCheck is called before they are examined.
        QList<TRecError> excess;
        const TListError &results = SyntaxChecker().Results();
        for (int i = 0; i < results.Count(); ++i)
            if (results.GetItem(i).Text == exceeded)
                excess << results.GetItem(i);
        SyntaxChecker().EndCheck();
        // Exactly one, so a finding reported once by the list and again by the page would fail.
        ASSERT_EQ(excess.size(), found ? 1 : 0);
        if (found) {
            EXPECT_EQ(level, lvError);
            EXPECT_EQ(excess.first().Level, lvError);
            EXPECT_EQ(excess.first().PageIndex, 1);
            // The finding points at the summary's grid, with the security as the key of its row,
            // so that the user can be led to it. The key is trimmed because padding does not
            // matter here.
            EXPECT_EQ(excess.first().Control, m_page->frmOlSummary()->grid());
            EXPECT_EQ(excess.first().KeyValue.toString().trimmed(), u"SEC1"_s);
        }
        m_page.reset();
    }
}

// Clients in the change folder are the registered list's own: they do not tie a change list to
// its corporate action. New and removed clients do, in a change list only.
TEST_P(Order62Page, TheReferenceLocksForTheClientsTheSummaryCounts)
{
    struct Case
    {
        const char *name;
        QString function;
        bool changeFolderAlone;
        bool locked;
    };
    // The order of the cases matters. The second one deletes all lists but the change list and
    // nothing restores them, so the case that needs new and removed clients has to run first, and
    // the third runs on what is left.
    for (const Case &c :
         {Case{"a change list with new and removed clients", u"AMND"_s, false, true},
          Case{"a change list changing clients alone", u"AMND"_s, true, false},
          Case{"a new list", u"NEWM"_s, false, false}}) {
        SCOPED_TRACE(c.name);
        if (c.changeFolderAlone) {
            Exec(u"delete from ol_shareholders where ol_register_id <> 2"_s);
            Exec(u"delete from ol_register_list where ol_register_id <> 2"_s);
        }
        Exec(u"update ol_order62 set message_function = :f where doc_id = 500"_s,
             {{u"f"_s, c.function}});
        TfrmOrder62View &page = openPage(500);
        // The lock is judged directly after opening, so it has to follow from the stored list and
        // not from an edit.
        EXPECT_EQ(page.edReferenceKD()->isReadOnly(), c.locked);
        m_page.reset();
    }
}

// A new list is warned that it replaces the one executed for its reference as soon as the
// reference is typed, before the list is first saved.
TEST_P(Order62Page, ANewListIsWarnedOfTheExecutedOneBeforeItsFirstSave)
{
    const QString replaces = u"Отправка распоряжения с назначением NEWM приведет к замене ранее "
                             "предоставленного списка владельцев ценных бумаг."_s;
    addDocumentRows(u"EDIT"_s, u"OLPROGRESS"_s, u"WORK"_s);
    Exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, keep_status, doc_num, "
         "doc_read) values (600, '2024-05-20 00:00:00', 'ORDER', 'EXECUTE', 'WORK', '62-0', "
         "'N')"_s);
    // Order 600 is an executed NEWM list for the same action 7, the one a further new list would
    // replace.
    Exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function, "
         "corporate_action_reference_qvt) values (600, 7, 'NEWM', 'KD-7')"_s);
    TfrmOrder62View &page = openPage(501);
    page.edReferenceKD()->setText(u"KD-7"_s);
    page.edReferenceKDCodeChange();
    // Makes sure that the warning can only come from what the page holds, as the order has no row
    // yet.
    ASSERT_EQ(Value(u"select count(*) from ol_order62 where doc_id = 501"_s).toInt(), 0)
        << "not saved yet";
    SyntaxChecker().BeginCheck(nullptr);
    page.SyntaxCheck(501);
    QStringList warnings;
    const TListError &results = SyntaxChecker().Results();
    // Keeps the warnings only. The page is mostly blank and has errors for its required fields,
    // which are not the subject here.
    for (int i = 0; i < results.Count(); ++i)
        if (results.GetItem(i).Level == lvWarning)
            warnings << results.GetItem(i).Text;
    SyntaxChecker().EndCheck();
    EXPECT_TRUE(warnings.contains(replaces)) << warnings.join(u'\n').toStdString();
}

// Saving shows the animation with its text and hides the window however the save ends.
TEST_P(Order62Page, SavingShowsItsProgressAndHidesIt)
{
    QStringList progress;
    const TProgressServices before = ProgressServices();
    // The services are shared, so the previous ones are put back even if an assertion leaves the
    // test early. Declared after the list the callbacks write to, the guard runs before that list
    // is destroyed.
    const auto restore = qScopeGuard([&] { ProgressServices() = before; });
    ProgressServices().ShowProgress = [&](int value, const QString &text) {
        progress << u"%1 %2"_s.arg(value).arg(text);
    };
    ProgressServices().HideProgress = [&] { progress << u"hidden"_s; };
    const QStringList shownAndHidden{u"-2 Идет сохранение распоряжения"_s, u"hidden"_s};

    openPage(500);
    // A renamed client the save must write.
    TDataSet &holders = OpenOrder62Model()->GetDataSet(TDBOrder62::dsShareholders);
    // The client is changed in the model so that the save has something to write to
    // ol_shareholders. Without a pending change there, renaming the table might not make it fail.
    ASSERT_TRUE(holders.Locate(u"ol_shareholder_id"_s, 11));
    holders.Edit();
    holders.FieldByName(u"short_name"_s).SetValue(u"Владелец А2"_s);
    holders.Post();
    Exec(u"alter table ol_shareholders rename to ol_shareholders_away"_s);
    EXPECT_ANY_THROW(save());
    Exec(u"alter table ol_shareholders_away rename to ol_shareholders"_s);
    // Exactly one show and one hide: the window must not remain on screen when the save ends with
    // an exception.
    EXPECT_EQ(progress, shownAndHidden) << "a failed save";
    // Emptied so that the second save is judged by its own calls.
    progress.clear();
    save();
    EXPECT_EQ(progress, shownAndHidden);
}

INSTANTIATE_TEST_SUITE_P(Databases, Order62Page,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
