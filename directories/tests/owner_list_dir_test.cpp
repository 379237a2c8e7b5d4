/*
 * Drives the owner directory through its real dialogs and checks both the rows in memory and what
 * reaches the database. The fixture fills a test database with four owners, replaces the log
 * window with a recording one and scripts the answers to message boxes. Dialogs block their
 * caller, so a test first arranges what will happen in the next dialog and then makes the call
 * that opens it. Database checks come after the window or editor has closed, because OK is what
 * writes. The tests cover adding, editing by code, passing changes on to owner lists, deleting a
 * selection and working without the right.
 */
#include <directories/owners/owner_list_item.h>
#include <directories/plugins/directory_plugins.h>
#include <directories/plugins/owner_list_dir.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>

#include <directories/owners/owner_directory_access.h>
#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <foundation/log/log_viewer.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/model/order62_model.h>
#include <ui/dialogs/reminder.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/recorded_log.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Both texts are compared in full with the messages shown, so a change of wording in the directory
// has to be repeated here.
const QString kOwnerDirNoClient =
    u"В справочнике отсутствуют данные по выбранному клиенту. Выберите другого клиента."_s;
const QString kOwnerDirNoRights = u"У Вас нет прав для совершения этой операции"_s;

// The owner directory: legal entities "LEG" (10, depo account 01/L-1 with rouble requisites)
// and "TWIN" (20), individuals "IND" (30) and "IND2" (40), all resident in Russia.
class OwnerListDir : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        // The base class may skip the test; the rest of the setup then must not run, and TearDown
        // makes the same check before it puts the log window back.
        DocStoreTest::SetUp();
        if (IsSkipped())
            return;
        // The codes match the owner rows below: '01' is their account type and '1' their tax
        // category.
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, display_order, in_use) values "
             "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
             "('TAXS', '1', '1', 'Резидент', 'Y', 1, 'Y')"_s);
        Exec(u"insert into countries (country_code, short_name, russian_name) values "
             "('RU', 'Россия', 'Российская Федерация')"_s);
        Exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, state, name, "
             "short_name, inn, tax_category, reg_country, reg_address) values "
             "(10, 'LEG', 'LEGL', 'A', 'ООО Ромашка', 'ООО Ромашка', '7700000001', '1', 'RU', "
             "'Москва'), "
             "(20, 'TWIN', 'LEGL', 'A', 'АО Лютик', 'АО Лютик', '7700000002', '1', 'RU', 'Тверь'), "
             "(30, 'IND', 'INDV', 'A', 'Иванов Иван', 'Иванов Иван', null, '1', 'RU', 'Москва'), "
             "(40, 'IND2', 'INDV', 'A', 'Петров Петр', 'Петров Петр', null, '1', 'RU', "
             "'Москва')"_s);
        Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code, transfer_income, tax_concession) values "
             "(1, 10, '01', 'L-1', 'Y', 'N'), (2, 20, '01', 'T-1', 'Y', 'N'), "
             "(3, 30, '01', 'I-1', 'Y', 'N'), (4, 40, '01', 'P-1', 'Y', 'N')"_s);
        // Only owner 10 gets a bank row, so deleting that owner must leave the table empty, which
        // the deletion test counts on.
        Exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, bank_name, "
             "pay_name, pay_accoun) values (100, 10, 'R', 'Банк', 'ООО Ромашка', "
             "'40702810000000000001')"_s);
        // The counters start at 1000, above the ids inserted by hand (the highest is 100), so new
        // rows cannot collide with them. The first owner added in a test therefore gets 1000 + 1 =
        // 1001.
        for (const char *key :
             {"owner_list_id", "bank_prop_id", "bank_prop_acc_id", "owner_account_id",
              "person_reg_doc_id", "phone_id", "tax_exemption_id", "ol_codes_id",
              "ol_shareholder_id", "ol_register_id", "ol_sec_balance_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        RegisterDirectoryEditors();
        // The recording viewer writes into m_log, and the viewer it replaces is kept so that
        // TearDown can put it back.
        m_previousLog = SetLogViewerWindow(std::make_unique<test::TRecordedLogViewer>(m_log));
    }
    void TearDown() override
    {
        // After a skipped setup m_previousLog is still null and nothing was replaced, so there is
        // nothing to restore. Otherwise the swap happens while m_log, which the recording viewer
        // was given, still exists.
        if (!IsSkipped())
            SetLogViewerWindow(std::move(m_previousLog));
        // Runs for skipped tests too, and before the base class teardown, so that counters from
        // this test's s_counters rows do not carry over into the next test.
        FreeCounterList();
        DocStoreTest::TearDown();
    }
    // Tests that leave this out check the refusals. The row belongs to the user the test database
    // works as.
    void grantEdit()
    {
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
    }
    // Returns the first column of the result as the database holds it, not as an open dataset
    // shows it. No matching rows give an empty list.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        TQuerySlotValues(sql, out);
        return out;
    }
    // Appends to out without clearing it. A null value becomes an empty string, so it still takes
    // a place in the list.
    void TQuerySlotValues(const QString &sql, QStringList &out) const
    {
        QSqlQuery query(m_db->db());
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
    }
    // The owner directory's window; act runs while it is shown, then it closes with result.
    void withWindow(const std::function<void(TfrmDirectory &)> &act, int result)
    {
        // Arranged before ShowDirectory, which returns only once the window has closed. If act
        // opens an editor, it calls whenEditor itself, so the inner dialog is handled while this
        // one is still up.
        test::WhenModalShown([act, result](QDialog *dialog) {
            auto *window = qobject_cast<TfrmDirectory *>(dialog);
            ASSERT_NE(window, nullptr);
            act(*window);
            result == QDialog::Accepted ? window->accept() : window->reject();
        });
        ShowDirectory(dtOwnerList);
    }
    // The next owner editor: change runs on its owner row, then OK (accept) or Cancel. An OK
    // the editor's checks refuse fails the test and cancels.
    void whenEditor(const std::function<void(TDataSet &owners)> &change, bool accept,
                    const QString &shot = {})
    {
        // This method returns before the editor opens, so the arguments are captured by copy;
        // references to the caller's temporaries would be dead by the time the callback runs.
        test::WhenModalShown([this, change, accept, shot](QDialog *dialog) {
            auto *editor = qobject_cast<TfrmOwnerListItem *>(dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), u"Клиент/Владелец ценных бумаг"_s);
            TDataSet &owners = OpenOwnerDirectory()->Owners();
            change(owners);
            if (!shot.isEmpty())
                m_shots.SaveWithTitleBar(*editor, shot);
            if (!accept) {
                // Queued before reject(), since the question is asked while reject() is still
                // running.
                m_messages->QueueAnswer(IDNO); // "Сохранить?"
                editor->reject();
                return;
            }
            // The editor's checks are its own business (the owners here lack documents and
            // dictionaries): their list is answered "continue" as a user may, and kept.
            auto *catcher = new QTimer(editor);
            catcher->setSingleShot(true);
            // accept() may open the check list as a nested dialog and not return until it closes.
            // The zero timer fires inside that dialog's event loop, the only place from which it
            // can be answered. As a child of the editor, the timer goes away with it.
            QObject::connect(catcher, &QTimer::timeout, editor, [this, editor] {
                auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                // With no check list open, the active window is the editor itself or none at all,
                // and there is nothing to answer.
                if (!other || other == editor)
                    return;
                m_checkLists << other->windowTitle();
                other->done(IDNO);
            });
            catcher->start(0);
            editor->accept();
            // Still being visible means OK was refused. The editor is then cancelled so that its
            // modal loop ends and the test reports a failure instead of hanging.
            if (editor->isVisible()) {
                ADD_FAILURE() << "the owner editor refused OK: "
                              << m_messages->Shown().join(u" | "_s).toStdString();
                m_messages->QueueAnswer(IDNO);
                editor->reject();
            }
        });
    }
    // Changes and posts one field at a time, so several calls in a row each reopen the row. The
    // editor's widgets are bypassed: the value goes straight into the dataset.
    static void setField(TDataSet &rows, const QString &field, const QVariant &value)
    {
        // A row just being inserted is already open for changes and must stay in Insert, so Edit
        // is called only from other states.
        if (rows.State() != TDataSetState::Edit && rows.State() != TDataSetState::Insert)
            rows.Edit();
        rows.FieldByName(field).SetValue(value);
        rows.Post();
    }

    QStringList m_log;
    QStringList m_checkLists; // titles of the check result lists passed with "continue"
    std::unique_ptr<TLogViewerWindow> m_previousLog;
    // Shown() keeps growing during a test, while queued answers must be in place before the
    // question comes up.
    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// A new owner whose editor is cancelled is gone again; an accepted one stays with the
// directory's defaults and is written at OK. The window shows the owners under the plug-in's
// caption and columns.
TEST_P(OwnerListDir, NewOwnerIsRemovedWhenCancelledAndKeptWhenAccepted)
{
    grantEdit();
    QStringList seen;
    withWindow(
        [&](TfrmDirectory &window) {
            EXPECT_EQ(window.windowTitle(), u"Реквизиты клиентов / владельцев ценных бумаг"_s);
            EXPECT_EQ(window.Grid().GetColumnCaption(u"short_name"_s),
                      u"Краткое наименование/ имя"_s);
            m_shots.SaveWithTitleBar(window, u"owner_list_dir"_s);
            // The owner directory reminds the user to save it now and then.
            const auto *reminder = window.findChild<TReminder *>();
            ASSERT_NE(reminder, nullptr);
            EXPECT_TRUE(reminder->IsActive());
            // Four owners from the fixture: the cancelled add must come back to 4 and the accepted
            // one reach 5.
            const int before = window.GetDataSet()->RecordCount();
            whenEditor(
                [](TDataSet &owners) {
                    // Checks that the new row already has its key from the counter while the
                    // editor is open, before anything is saved.
                    EXPECT_EQ(owners.FieldByName(u"owner_list_id"_s).AsInteger(), 1001);
                },
                false);
            window.btAddClick(nullptr);
            EXPECT_EQ(window.GetDataSet()->RecordCount(), before);
            whenEditor(
                [](TDataSet &owners) {
                    // Only these five fields are filled in; the type, state, tax category, country
                    // and pay types are left to the directory's defaults, checked in the database
                    // below.
                    setField(owners, u"person_code"_s, u"NEW"_s);
                    setField(owners, u"name"_s, u"ООО Новое"_s);
                    setField(owners, u"short_name"_s, u"ООО Новое"_s);
                    setField(owners, u"inn"_s, u"7700000003"_s);
                    setField(owners, u"reg_address"_s, u"Москва"_s);
                },
                true, u"owner_list_dir_new_owner"_s);
            window.btAddClick(nullptr);
            EXPECT_EQ(window.GetDataSet()->RecordCount(), before + 1);
        },
        QDialog::Accepted);
    // Joining with || gives null as soon as one part is null, so a single missing default spoils
    // the whole string. The trailing 111 is the three tm_ fields, each '1'.
    EXPECT_EQ(column(u"select person_type || '/' || state || '/' || tax_category || '/' || "
                     "reg_country || '/' || tm_pay_type || tm_acc_type || tm_tax_type "
                     "from rd_owner_list where person_code = 'NEW'"_s),
              QStringList{u"LEGL/A/1/RU/111"_s});
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list"_s).toInt(), 5);
}

// Mode "EDIT" edits the one owner of the key and saves it without showing the window; an
// unknown code only tells the user, and without the right nothing is opened or written.
TEST_P(OwnerListDir, EditModeEditsOneOwnerWithoutTheWindow)
{
    // An empty message selects the whole success path: the editor is expected, no message may
    // appear and the new name must be saved. A filled one means the reverse on all three points.
    struct Case
    {
        const char *name;
        bool right;
        QString code;
        QString message; // empty: the editor opens and OK saves
    };
    // The known code comes last because it renames owner 10 in the database, and the other cases
    // expect the old name. Its lower case "leg" must still find "LEG", and the code with a quote
    // must be compared as one plain value that matches nobody.
    const Case cases[] = {
        {"unknown code", true, u"NOPE"_s, kOwnerDirNoClient},
        {"a quote in the code", true, u"LEG' or '1'='1"_s, kOwnerDirNoClient},
        {"no right", false, u"LEG"_s, kOwnerDirNoRights},
        {"known code", true, u"leg"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.right)
            grantEdit();
        // A directory window that would be shown is counted and closed.
        int windows = 0;
        // If a directory window did open, the call would block; the timer then fires in the
        // window's own event loop, counts it and closes it, so the test fails on the count instead
        // of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&windows] {
            if (auto *window = qobject_cast<TfrmDirectory *>(QApplication::activeModalWidget())) {
                ++windows;
                window->reject();
            }
        });
        if (c.message.isEmpty())
            whenEditor([](TDataSet &owners) { setField(owners, u"name"_s, u"ООО Ромашка 2"_s); },
                       true);
        else
            guard.start(0);
        // Messages of earlier cases are still in the list. In the second case one is already
        // there, so mid(1) leaves just the new ones.
        const qsizetype shown = m_messages->Shown().size();
        ShowDirectoryEx(dtOwnerList, QVariantList{u"EDIT"_s}, {}, false, c.code, u"person_code"_s);
        // When no dialog opened, the timer may still be waiting; it is stopped before the count is
        // read.
        guard.stop();
        EXPECT_EQ(windows, 0);
        const QStringList messages = m_messages->Shown().mid(shown);
        if (c.message.isEmpty())
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u" | "_s).toStdString();
        else
            EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(Value(u"select name from rd_owner_list where owner_list_id = 10"_s).toString(),
                  c.message.isEmpty() ? u"ООО Ромашка 2"_s : u"ООО Ромашка"_s);
        // Takes the right away again, so that the "no right" case does not inherit it from the
        // case before.
        Exec(u"delete from s_perm_items"_s);
    }
}

// Saving changed owners: the list open in the editor is refreshed in memory and left out of the
// search; a list being prepared ("EDIT") is offered and, agreed, refreshed and saved, unless
// another user edits it (then it is named in the log); a sent one ("WCONF" on) is reported;
// "CHECK" to "SEND" are left alone; a registered one (reg_n) is no longer looked at.
TEST_P(OwnerListDir, SavingChangedOwnersCarriesThemIntoOwnerLists)
{
    grantEdit();
    // The lists differ only in status, number and registration, plus the lock and the open model
    // set up further down. docId is filled in when the document is created.
    struct List
    {
        const char *name;
        TDocStatus status;
        QString number;
        QString regN;
        int docId = 0;
    };
    List lists[] = {
        {"editable", TDocStatus::dsEdit, u"E-1"_s, {}},
        {"editable, locked elsewhere", TDocStatus::dsEdit, u"E-2"_s, {}},
        {"sent", TDocStatus::dsWConf, u"W-1"_s, {}},
        {"accepted", TDocStatus::dsAccept, u"A-1"_s, {}},
        {"checked", TDocStatus::dsCheck, u"C-1"_s, {}},
        {"sending", TDocStatus::dsSend, u"S-1"_s, {}},
        {"registered", TDocStatus::dsEdit, u"R-1"_s, u"REG-1"_s},
        {"open in the editor", TDocStatus::dsEdit, u"O-1"_s, {}},
    };
    int registerId = 1;
    for (List &list : lists) {
        list.docId = AddDoc(TDocType::dtOrder, list.status, TDocKeepStatus::dksWork, list.number);
        // An empty regN is stored as null, not as an empty string; only "registered" gets a real
        // number.
        Exec(u"insert into orders (doc_id, reg_n) values (:d, :r)"_s,
             {{u"d"_s, list.docId}, {u"r"_s, list.regN.isEmpty() ? QVariant() : list.regN}});
        Exec(u"insert into ol_order62 (doc_id, message_function) values (:d, 'NEWM')"_s,
             {{u"d"_s, list.docId}});
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (:r, :d, 'ADD')"_s,
             {{u"r"_s, registerId}, {u"d"_s, list.docId}});
        // Every list holds the same shareholder, LEG with account 01/L-1, under the old name
        // "Старое". A list that still shows that name afterwards was not refreshed. One number
        // serves as the id of both the register and the shareholder, since each list has one of
        // each.
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "short_name, shareholder_category, individual_or_entity, tax_status_code, name, "
             "account_type, account_code) values (:r, :r, 'LEG', 'Старое', 'ADD', 'LEGL', '1', "
             "'Старое', '01', 'L-1')"_s,
             {{u"r"_s, registerId}});
        ++registerId;
    }
    // Compares the text of the names, not the pointers, and throws on an unknown name so that a
    // typing mistake cannot pass for a list that was left alone.
    const auto listOf = [&lists](const char *name) -> const List & {
        for (const List &list : lists)
            if (QByteArray(list.name) == name)
                return list;
        throw std::logic_error(name);
    };
    // Reads the holder's name from the database, so changes held only in an open model do not show
    // up here.
    const auto savedName = [this](int docId) {
        return Value(u"select s.name from ol_shareholders s inner join ol_register_list r on "
                     "r.ol_register_id = s.ol_register_id where r.doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toString();
    };
    const int lockedId = listOf("editable, locked elsewhere").docId;
    // Held until the test ends, in the name of another user at PC-3; the log line about the
    // skipped list must name that computer.
    const TLock elsewhere(TLockType::DOC_EDIT, QString::number(lockedId), {3, u"PC-3"_s});
    // Created after the rows were inserted, so it starts with the old name and any new one must
    // come from the refresh.
    TDBOrder62 open(listOf("open in the editor").docId);
    SetOpenOrder62Model(&open);
    // Declared after the model, so it runs first on leaving the test, even when an ASSERT returns
    // early; the global pointer never outlives the model it points to.
    const auto closeOpen = qScopeGuard([] { SetOpenOrder62Model(nullptr); });

    m_messages->QueueAnswer(IDYES); // "Обновлять данные в распоряжениях?"
    whenEditor([](TDataSet &owners) { setField(owners, u"name"_s, u"ООО Ромашка 2"_s); }, true);
    ShowDirectoryEx(dtOwnerList, QVariantList{u"EDIT"_s}, {}, false, u"LEG"_s, u"person_code"_s);

    // AddDoc is given no date here, so this suffix has to match the date it sets on documents by
    // itself.
    const QString date = u" от 01.03.2024"_s;
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    // The locked E-2 is offered along with E-1: the lock matters only after the user has agreed.
    // The registered R-1 and the open O-1 are missing from the question.
    EXPECT_EQ(m_messages->Shown().back(),
              u"Изменены данные о клиентах в редактируемых распоряжениях:\r\n№ E-1"_s + date +
                  u"\r\n№ E-2"_s + date + u"\r\nОбновлять данные в распоряжениях?"_s);
    // The log window was waited for with the sent lists; then the skipped one was named.
    ASSERT_EQ(m_log.size(), 1) << m_log.join(u" | "_s).toStdString();
    EXPECT_TRUE(m_log[0].startsWith(u"[предупреждение] Распоряжение № E-2"_s + date))
        << m_log[0].toStdString();
    EXPECT_TRUE(m_log[0].contains(u"PC-3"_s));

    EXPECT_EQ(savedName(listOf("editable").docId), u"ООО Ромашка 2"_s);
    for (const char *name : {"editable, locked elsewhere", "sent", "accepted", "checked", "sending",
                             "registered", "open in the editor"}) {
        SCOPED_TRACE(name);
        // The list open in the editor is among these on purpose: its stored row keeps the old
        // name, and the new one is looked for in the model below.
        EXPECT_EQ(savedName(listOf(name).docId), u"Старое"_s);
    }
    TDataSet &holders = open.GetDataSet(TDBOrder62::dsShareholders);
    holders.First();
    EXPECT_EQ(holders.FieldByName(u"name"_s).AsString(), u"ООО Ромашка 2"_s);
}

// The sent lists are reported in the action log, and the user reads it before anything else.
TEST_P(OwnerListDir, SentOwnerListsAreReportedOnce)
{
    grantEdit();
    int registerId = 1;
    // The first two statuses must be reported, while the signed G-1 must not appear in the log at
    // all.
    for (const auto &[status, number] :
         {std::pair{TDocStatus::dsWConf, u"W-1"_s}, std::pair{TDocStatus::dsExecute, u"X-1"_s},
          std::pair{TDocStatus::dsSign, u"G-1"_s}}) {
        const int docId = AddDoc(TDocType::dtOrder, status, TDocKeepStatus::dksWork, number);
        Exec(u"insert into orders (doc_id) values (:d)"_s, {{u"d"_s, docId}});
        Exec(u"insert into ol_register_list (ol_register_id, doc_id) values (:r, :d)"_s,
             {{u"r"_s, registerId}, {u"d"_s, docId}});
        // Two holders per list check that a list is still named once, not once per holder. The ids
        // come from the length of the code: in list 1 LEG gets 10 + 3 = 13 and TWIN 10 + 4 = 14,
        // in list 2 they get 23 and 24.
        for (const QString &code : {u"LEG"_s, u"TWIN"_s})
            Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code) "
                 "values (:id, :r, :c)"_s,
                 {{u"id"_s, registerId * 10 + int(code.size())},
                  {u"r"_s, registerId},
                  {u"c"_s, code}});
        ++registerId;
    }
    whenEditor([](TDataSet &owners) { setField(owners, u"name"_s, u"ООО Ромашка 2"_s); }, true);
    ShowDirectoryEx(dtOwnerList, QVariantList{u"EDIT"_s}, {}, false, u"LEG"_s, u"person_code"_s);
    const QString date = u" от 01.03.2024"_s;
    // One heading followed by one line per list, in this order. Nobody has to be asked here,
    // because no list is still being prepared, so the message list stays empty.
    EXPECT_EQ(m_log, (QStringList{u"Изменены данные о клиентах в распоряжениях, не доступных для "
                                  "редактирования, по которым нет данных о регистрационных "
                                  "номерах ЖВТ:"_s,
                                  u"№ W-1"_s + date, u"№ X-1"_s + date}));
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u" | "_s).toStdString();
}

// Three selected owners go with their rows, whatever the current row is; the fourth stays.
TEST_P(OwnerListDir, DeletingSelectedOwnersDeletesExactlyThose)
{
    grantEdit();
    withWindow(
        [&](TfrmDirectory &window) {
            TDataSet &owners = *window.GetDataSet();
            ASSERT_EQ(owners.RecordCount(), 4);
            QItemSelectionModel &selection = *window.Grid().selectionModel();
            // The current row is the one owner left out of the selection, so deleting by current
            // row instead of by selection would remove the wrong owner.
            ASSERT_TRUE(owners.Locate(u"person_code"_s, u"TWIN"_s));
            const int current = owners.CurrentRow();
            // Moving to TWIN may have selected its row in the grid; clearing first makes sure that
            // only the three chosen rows are selected.
            selection.clearSelection();
            for (int row = 0; row < owners.RecordCount(); ++row)
                if (row != current)
                    selection.select(window.Grid().model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Selecting rows through the selection model must not move the dataset away from TWIN,
            // or the test would no longer tell the two apart.
            EXPECT_EQ(owners.FieldByName(u"person_code"_s).AsString(), u"TWIN"_s);
            ASSERT_EQ(selection.selectedRows().size(), 3);
            m_shots.SaveWithTitleBar(window, u"owner_list_dir_selected"_s);
            m_messages->QueueAnswer(IDYES); // "Вы уверены...?"
            window.btDelClick();
            EXPECT_EQ(owners.RecordCount(), 1);
        },
        QDialog::Accepted);
    EXPECT_EQ(column(u"select person_code from rd_owner_list"_s), QStringList{u"TWIN"_s});
    // Accounts of the deleted owners must go with them; T-1 belongs to TWIN. The bank row of owner
    // 10 is checked next in the same way.
    EXPECT_EQ(column(u"select account_code from rd_owner_account"_s), QStringList{u"T-1"_s});
    EXPECT_EQ(Value(u"select count(*) from rd_bank_prop"_s).toInt(), 0);
}

// Without the right the window refuses every change; the plug-in's caption stays as it is.
TEST_P(OwnerListDir, ReadOnlyWithoutTheRight)
{
    withWindow(
        [&](TfrmDirectory &window) {
            EXPECT_TRUE(window.IsReadOnly());
            EXPECT_EQ(window.windowTitle(), u"Реквизиты клиентов / владельцев ценных бумаг"_s);
            // Each of the three clicks must end in the same refusal without opening an editor, so
            // the expected list is that text three times.
            window.btAddClick(nullptr);
            window.btEditClick();
            window.btDelClick();
            EXPECT_EQ(m_messages->Shown(), QStringList(3, kOwnerDirNoRights));
        },
        QDialog::Accepted);
    // The window was closed with OK, which would have written any change that had slipped through;
    // the four fixture owners must be all there is.
    EXPECT_EQ(Value(u"select count(*) from rd_owner_list"_s).toInt(), 4);
}

// Each of the six tests runs once per database kind, twelve runs in all, so the SQL in this
// fixture has to be valid for both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListDir,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
