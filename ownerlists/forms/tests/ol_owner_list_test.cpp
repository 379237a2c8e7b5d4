#include <ownerlists/forms/ol_client_tree.h>
#include <ownerlists/forms/ol_order62_view.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_summary.h>
#include <ownerlists/forms/ol_warning_edit_arm.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <ui/code_edit/code_edit.h>
#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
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
class OwnerListWindow : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
             "(7, 700, 'KD-7')"_s);
        Exec(u"insert into ol_order62 (doc_id, corp_action_id, message_function, account_code) "
             "values (500, 7, 'AMND', 'ACC-1')"_s);
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (800, 7, 1)"_s);
        ClearLastAdviceCache();
        Exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest) values (1, 500, 'SEC1', 'Бумага 1', 100)"_s);
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'CHN'), (3, 500, 'REP'), (4, 500, 'DEL'), "
             "(5, 500, 'REP')"_s);
        insertShareholders();
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        for (const char *key : {"owner_list_id", "owner_account_id", "ol_shareholder_id",
                                "ol_register_id", "ol_sec_balance_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
    }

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

    void TearDown() override
    {
        m_window.reset();
        SetOpenOrder62Model(nullptr);
        m_model.reset();
        FreeCounterList();
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    TfrmO62_OwnerList &open(const QString &messageFunction, bool readOnly = false)
    {
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetMessageFunction(messageFunction);
        m_header = std::make_unique<TMemoryDataSet>();
        for (const QString &field : {u"account_code"_s, u"total_rest"_s,
                                     u"corporate_action_reference_qvt"_s, u"currency_code"_s})
            m_header->AddField(field, TFieldType::String, 254);
        m_header->AddField(u"record_date"_s, TFieldType::DateTime);
        m_header->AppendRecord({u"ACC-1"_s, QString(), u"KD-7"_s, QString(), QVariant()});
        m_model->SetOrderDataSet(m_header.get());
        SetOpenOrder62Model(m_model.get());
        m_window = std::make_unique<TfrmO62_OwnerList>();
        m_window->SetReadOnly(readOnly);
        m_window->show();
        return *m_window;
    }

    // The tree as "caption" lines, children indented by two blanks per level.
    static QStringList treeLines(const QTreeWidget &tree)
    {
        QStringList lines;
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

    QList<int> shareholderIds() const
    {
        QList<int> ids;
        OpenOrder62Model()->ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
            ids << set.RowValue(row, set.FieldByName(u"ol_shareholder_id"_s).Index()).toInt();
        });
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<TDBOrder62> m_model;
    std::unique_ptr<TMemoryDataSet> m_header;
    std::unique_ptr<TfrmO62_OwnerList> m_window;
    test::TShotFolder m_shots;
};

TEST_P(OwnerListWindow, AChangeListShowsFourFoldersInOrderWithItsBlocks)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s);
    EXPECT_EQ(window.windowTitle(), u"Список / изменения к списку владельцев ценных бумаг"_s);
    const QString add = GetRegisterListCaption(2, u"ADD"_s);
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
        Exec(u"delete from ol_shareholders"_s);
        insertShareholders();
        Exec(c.sql);
        m_window.reset();
        SetOpenOrder62Model(nullptr);
        m_model = std::make_unique<TDBOrder62>(500);
        m_model->SetMessageFunction(u"AMND"_s);
        SetOpenOrder62Model(m_model.get());
        TfrmO62_OwnerList window;
        try {
            window.RebuildTree();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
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
        TfrmO62_OwnerList &window = open(u"AMND"_s);
        const QList<int> before = shareholderIds();
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        ASSERT_TRUE(window.TreeManager().FocusPerson(c.focus));
        window.btDelClick();
        QList<int> expected = before;
        for (int id : c.gone)
            expected.removeAll(id);
        EXPECT_EQ(shareholderIds(), expected);
        EXPECT_EQ(window.TreeManager().IndexOfPerson(c.focus), -1);
        EXPECT_TRUE(window.IsModified());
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
        if (c.nodeIndex >= 0)
            tree.FocusNode(tree.GetNode(c.nodeIndex));
        else
            tree.FocusPerson(c.id);
        EXPECT_EQ(window.FocusedNodeKind(), c.kind);
        EXPECT_EQ(window.FocusedFolderType(), c.folder);
        EXPECT_EQ(window.Button(u"btDel"_s)->isEnabled(), c.del);
        EXPECT_EQ(window.Button(u"btEdit"_s)->isEnabled(), c.edit);
        EXPECT_EQ(window.Button(u"tbEditMode"_s)->isEnabled(), c.manual);
        EXPECT_TRUE(window.Button(u"btNew"_s)->isEnabled());
        EXPECT_TRUE(window.Button(u"tbPutOwners"_s)->isEnabled());
    }
    tree.FocusPerson(22);
    m_shots.Save(window, u"ol_owner_list_client"_s);
}

TEST_P(OwnerListWindow, AReadOnlyWindowDisablesItsFiveCommands)
{
    TfrmO62_OwnerList &window = open(u"AMND"_s, true);
    window.TreeManager().FocusPerson(11);
    EXPECT_TRUE(window.windowTitle().endsWith(u" [Только просмотр]"_s));
    for (const QString &name : {u"btNew"_s, u"btDel"_s, u"tbImportDBF"_s, u"tbGetOwners"_s,
                                u"tbEditMode"_s})
        EXPECT_FALSE(window.Button(name)->isEnabled()) << qPrintable(name);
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
    const QVariant owners = Value(u"select count(*) from rd_owner_list"_s);
    {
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
        const TLock elsewhere(TLockType::DICT_UPDATE, {}, {3, u"PC-3"_s});
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        window.tbPutOwnersClick();
        EXPECT_EQ(messages->Shown().size(), 2) << "the question and the refusal";
        EXPECT_EQ(GetDirectoryLock().Count(), 0);
    }
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list"_s), owners);
    // With both, the new owners of the ADD and REP lists go in.
    {
        const test::ScopedScriptedMessages messages;
        messages->QueueAnswer(IDYES);
        window.tbPutOwnersClick();
    }
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list where person_code in "
                    "('OWN-A', 'OWN-B', 'OWN-E', 'OWN-F', 'OWN-I')"_s)
                  .toInt(),
              5);
}

TEST_P(OwnerListWindow, AnEmptyListIsAnError)
{
    Exec(u"delete from ol_shareholders"_s);
    Exec(u"delete from ol_register_list where ol_register_id <> 1"_s);
    TfrmO62_OwnerList &window = open(u"NEWM"_s);
    window.hide();
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(window.CheckData());
    QStringList texts;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        texts << SyntaxChecker().Results().GetItem(i).Text;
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
    TdlgWarningEditArm::SetShowAgain(true);
    int shown = 0;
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
    answer(true, false);
    window.tbEditModeClick();
    EXPECT_FALSE(window.ManualEditMode());
    answer(false, true);
    window.tbEditModeClick();
    EXPECT_TRUE(window.ManualEditMode());
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(m_model->ManualEdit().MarkedIds(), QStringList{u"11"_s});
    window.CommitCurrent();
    EXPECT_FALSE(window.ManualEditMode());
    window.tbEditModeClick(); // no dialog now
    EXPECT_TRUE(window.ManualEditMode());
    EXPECT_EQ(shown, 2);
    TdlgWarningEditArm::SetShowAgain(true);
    // Closing with hand-edited clients asks whether to carry them into the directory.
    const test::ScopedScriptedMessages messages;
    m_window.reset();
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().at(0).startsWith(u"Использовался режим ручного редактирования."_s));
}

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
        Exec(u"update ol_corp_actions set issuer_nam = 'Эмитент', issuer_cod = 'ISS-1', "
             "corp_action_code = 'MEET', fixing_dat = '2024-05-01 00:00:00', r_d_code = 'LIST', "
             "finish_dat = '2024-06-10 00:00:00' where corp_action_id = 7"_s);
        Exec(u"update ol_order62 set corporate_action_reference_qvt = 'KD-7', "
             "corporate_action_code = 'MEET' where doc_id = 500"_s);
        Exec(u"insert into ol_corp_action_rests (ol_corp_action_rest_id, corp_action_id, security_c, "
             "rest_type, depo_acc_c, rest) values (1, 7, 'SEC1', '1', 'ML-ACC', 50)"_s);
        Exec(u"insert into s_counters (counter_id, counter_value, system) values "
             "('ol_order62_rest_id', 1000, 'Y')"_s);
    }

    void TearDown() override
    {
        m_page.reset();
        OwnerListWindow::TearDown();
    }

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

    void save()
    {
        TTransactionScope transaction;
        m_page->Save();
        transaction.Commit();
        m_page->SaveCommitted();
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
        page.edReferenceKD()->setText(u"KD-7"_s);
        page.edReferenceKDCodeChange();
        EXPECT_EQ(messages->Shown(), QStringList()) << "nothing to lose";
    }
    EXPECT_EQ(OpenOrder62Model()->CorpActionID(), 7);
    EXPECT_EQ(page.Params()->GetInt(u"CorpActionID"_s), 7);
    EXPECT_EQ(page.edEndDate()->text(), u"10.06.2024"_s);
    TDataSet &rests = OpenOrder62Model()->GetDataSet(TDBOrder62::dsRests);
    EXPECT_EQ(rests.RecordCount(), 1);
    EXPECT_EQ(rests.FieldByName(u"security_code"_s).AsString(), u"SEC1"_s);
    page.btShowRegisterListClick();
    EXPECT_EQ(runs, 1);
    page.resize(900, 560);
    m_shots.Save(page, u"order62_view_new"_s);
    save();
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
    deleteOne(11, QDialog::Rejected);
    EXPECT_EQ(shareholderIds(), before);
    deleteOne(12, QDialog::Accepted);
    QList<int> expected = before;
    expected.removeAll(12);
    EXPECT_EQ(shareholderIds(), expected);
    EXPECT_TRUE(page.IsModified());

    // The written rows of the page and the list go back with a failing transaction.
    Exec(u"alter table ol_shareholders rename to ol_shareholders_away"_s);
    EXPECT_ANY_THROW(save());
    Exec(u"alter table ol_shareholders_away rename to ol_shareholders"_s);
    EXPECT_EQ(Value(u"select count(*) from ol_shareholders where ol_shareholder_id = 12"_s).toInt(), 1);
    EXPECT_TRUE(page.IsModified());
    save();
    EXPECT_EQ(Value(u"select count(*) from ol_shareholders where ol_shareholder_id = 12"_s).toInt(), 0);
    EXPECT_FALSE(page.IsModified());
    m_page.reset();
    EXPECT_EQ(OpenOrder62Model(), nullptr);
    m_model.reset();
    openPage(500);
    EXPECT_EQ(shareholderIds(), expected);
}

TEST_P(Order62Page, TheDeadlineIsRedFromTodayToTwoDaysOn)
{
    TfrmOrder62View &page = openPage(500);
    EXPECT_EQ(page.edEndDate()->text(), u"10.06.2024"_s);
    for (const auto &[today, near] : {std::pair{QDate(2024, 6, 7), false}, {QDate(2024, 6, 8), true},
                                      {QDate(2024, 6, 10), true}, {QDate(2024, 6, 11), false}}) {
        page.Today = [today] { return today; };
        EXPECT_EQ(page.DeadlineIsNear(), near) << today.toString(Qt::ISODate).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, Order62Page,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
