// Two programs on a database the wizard made, and the administrator deletes the clerk as the
// program deletes (his role taken out of the owner role through the wizard's routine, no grant of
// the test's): the deleted clerk's program says why at each action, what he typed stays in his
// editor, and his locks stop nobody: the other workstation sends and runs its background mode
// while his program still runs, and its lock list removes his rows saying why.

#include "deleted_user_fixture.h"

#include <shell/admin/lock_list_form.h>
#include <shell/admin/user_store.h>
#include <shell/editor_host.h>
#include <shell/exception_handler.h>
#include <shell/receive_with_progress.h>
#include <shell/system_messages/tarn_status_bar.h>

#include <crypto/pse_password_prompt.h>
#include <crypto/tests/crypto_test_env.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <documents/tests/other_session.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/online/exchanger.h>
#include <exchange/online/online_monitor.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/tests/online/test_exchanger.h>
#include <exchange/tests/road/road_orders.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <foundation/connection/dm.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/message_service.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/base_order_view.h>
#include <orders/edit_order.h>
#include <orders/editor_doc_operations.h>
#include <orders/order_pages.h>
#include <orders/order_view_list.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <ui/tests/modal_dialog.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::DeletedUserLogin;

// A receiver of the exchange folder whose preparation asks nothing (no crypto session): the
// receive meets the database first.
class TPlainFolderReceiver final : public TDirOrderReceiver
{
public:
    bool Initialize() override { return true; }
};

// The crypto profile and the exchange folders the programs send and receive through (crypto's
// "out" and "in"), the own depositor of the orders a test makes.
static void prepareExchange(test::TCryptoTestEnv &crypto)
{
    crypto.InstallInProgram();
    for (const QString &folder : {u"out"_s, u"in"_s, u"Tmp"_s})
        QDir().mkpath(crypto.File(folder));
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, crypto.File(u"out"_s));
    SettingsStore()->SetStr(u"COMMFOLDERS_IMPORTDIR"_s, crypto.File(u"in"_s));
    SettingsStore()->SetStr(u"TempDir"_s, crypto.File(u"Tmp"_s));
    // The moved database holds the transfer types; the orders are of the own depositor.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    ExecSQL(u"insert into persons (person_code, short_name, is_deponent) "
            "values ('DEP000000001', 'Свой депонент', 'Y') on conflict do nothing"_s);
}

// Two programs on the moved database: the clerk's on the window's thread, logged in as his role,
// and the administrator's, logged in as his: its window's connection and its background thread's.
// The clerk's program holds an editor's lock, a send under way (its exchange lock and its claim)
// and the background mode when the administrator deletes him, as the program deletes (the role
// out of the owner role through the wizard's routine). The deletion takes away what would stop
// the others' exchange; the rest stops nobody: while the clerk's program still runs, the
// administrator's takes the edit lock of the clerk's document, its send run (the send window's,
// here without the window) sends the orders the clerk's send had claimed, and its background mode
// starts and its turn sends another; his lock list removes the clerk's rows saying why. The clerk's
// program says in words that his access was closed at each action (a send, opening a document, a
// status move, a receive), its background mode stops without a box and the status bar says why; its
// error box reads nothing of the database.
TEST_F(DeletedUserLogin, ADeletedClerksProgramSaysWhyAndHisLocksStopNobody)
{
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_clerk));
    SetOperMode(TOperMode::ONLINE);
    QStatusBar statusBar;
    TTarnStatusBar status(&statusBar);
    const int clerkId = userId(m_clerk);
    // Both programs send through one exchange folder, three orders waiting.
    test::TCryptoTestEnv crypto;
    ASSERT_EQ(crypto.Error(), QString());
    prepareExchange(crypto);
    const QList<int> orders =
        test::AddSignedOrders10(crypto.Manager(), crypto.File(u"src"_s), 1, 3);
    const QString outbox = crypto.File(u"out"_s);
    const int sent = orders.at(0);
    const int edited =
        InsertDocument(TDocType::dtOrder, u"7"_s, TDocStatus::dsEdit, QDateTime::currentDateTime());
    std::unique_ptr<TLock> edit;
    std::unique_ptr<TLock> exchange;
    std::unique_ptr<TLock> background;
    ASSERT_TRUE(AcquireLock(edit, TLockType::DOC_EDIT, QString::number(edited)));
    ASSERT_TRUE(AcquireLock(exchange, TLockType::RECEIVE_SEND));
    ASSERT_TRUE(AcquireLock(background, TLockType::ONLINE));
    auto claim = std::make_unique<TLock>(TLockType::DOC_SEND, QString::number(sent));
    ASSERT_TRUE(claim->CheckGranted());

    // The administrator's program: his own login on a connection of its own.
    const test::TProgramLogin adminLogin(u"admin-program"_s, m_admin);
    ASSERT_EQ(adminLogin.Error(), QString());
    const int adminId = userId(m_admin);
    std::optional<test::TOtherSession> admin;
    admin.emplace(adminLogin.Name(), TLockIdentity{adminId, u"WS-ADMIN"_s});
    TUserDeletion deletion;
    ASSERT_EQ(admin->Run([&] { deletion = MarkUserDeleted(clerkId); }), QString());
    ASSERT_EQ(deletion.Roles.size(), 1);
    EXPECT_TRUE(deletion.Roles.first().AccessEnded);
    EXPECT_TRUE(deletion.ExchangeLockRemoved);
    EXPECT_TRUE(deletion.BackgroundLockRemoved);
    EXPECT_EQ(deletion.ClaimsRemoved, 1);
    EXPECT_EQ(deletion.LocksRemovedText(),
              u"Сняты блокировки программы удаленного пользователя: блокировка отправки и "
              "получения документов, блокировка фонового режима обмена, блокировки отправки "
              "документов (1). Другие рабочие места отправляют и получают документы без них."_s);

    // The administrator's program edits the document the clerk's editor holds while the clerk's
    // still runs.
    const TLockIdentity adminPc{adminId, u"WS-ADMIN"_s};
    EXPECT_EQ(admin->Run([&] {
        std::unique_ptr<TLock> editing;
        EXPECT_TRUE(AcquireLock(editing, TLockType::DOC_EDIT, QString::number(edited), adminPc));
    }),
              QString());

    // The clerk's program: each action ends in the words of a closed access, the question
    // whether to close the program answered "no".
    const qsizetype shownBefore = (*m_messages)->Shown().size();
    TDirOrderSender sender;
    TDocumentCollection docs;
    docs.Add(sent, TDocType::dtOrder);
    expectAccessClosedSaid("a send", [&] { SendDocumentsWithProgress(&sender, docs, {}, false); });
    expectAccessClosedSaid("opening a document", [&] {
        TDocManager manager;
        manager.OpenDocument(edited);
    });
    expectAccessClosedSaid("a status move",
                           [&] { (void)RunDocTransition(sent, TDocTransition::Rollback); });
    TPlainFolderReceiver receiver;
    expectAccessClosedSaid("a receive", [&] { ReceiveDocuments(receiver); });
    EXPECT_EQ((*m_messages)->Shown().size(), shownBefore + 4);

    // Its background mode stops at its next turn, without a box; the status bar says why.
    TOnlineMonitor monitor;
    monitor.ReceiverEnabled = false;
    monitor.SenderEnabled = false;
    monitor.Interval = std::chrono::milliseconds(100);
    monitor.Start();
    EXPECT_TRUE(test::SpinUntil([&] { return !monitor.Running(); }));
    EXPECT_EQ((*m_messages)->Shown().size(), shownBefore + 4);
    status.Tick();
    EXPECT_EQ(status.PanelText(1),
              u"Режим обмена: Фоновый (Остановлен: доступ к базе данных закрыт)"_s);

    // While the clerk's program still runs, the administrator's sends the two orders the clerk's
    // send had claimed, and its background turn the third.
    {
        // Its runs take their locks as his workstation's.
        const TLockIdentity clerkPc = CurrentLockIdentity();
        const auto setIdentity = [](const TLockIdentity &identity) {
            SettingsStore()->SetStr(u"UserID"_s, QString::number(identity.UserId));
            SettingsStore()->SetStr(u"ComputerName"_s, identity.ComputerName);
        };
        setIdentity(adminPc);
        // Its numbers come from a counter list of its own, as in a process of its own.
        FreeCounterList();
        const auto backToTheClerk = qScopeGuard([&] {
            FreeCounterList();
            setIdentity(clerkPc);
        });
        TDirOrderSender adminSender;
        adminSender.SetCryptoManager(&crypto.Manager());
        adminSender.ShowResult = false;
        QStringList turnErrors;
        EXPECT_EQ(admin->Run([&] {
            TDocumentCollection handSent;
            handSent.Add(orders.at(0), TDocType::dtOrder);
            handSent.Add(orders.at(1), TDocType::dtOrder);
            SendDocuments(&adminSender, handSent, {}, false);
            // Its background mode starts (the clerk's stood in its way) and takes a turn.
            std::unique_ptr<TLock> backgroundMode;
            EXPECT_TRUE(AcquireLock(backgroundMode, TLockType::ONLINE, {}, adminPc));
            TOnlineSender turn;
            turn.SetSender(&adminSender);
            turn.SetActive(true);
            turn.Events().OnError = [&turnErrors](const QString &, const QString &text, int) {
                turnErrors << text;
            };
            turn.Execute();
            for (const int docId : orders)
                EXPECT_EQ(GetDocStatusName(docId), u"WCONF"_s) << docId;
        }),
                  QString());
        EXPECT_EQ(turnErrors, QStringList());
        admin.reset();
    }
    EXPECT_EQ(QDir(outbox).entryList(QDir::Files).size(), 2) << "one package of each run";

    // The clerk's rows left (his editor's lock) are removed by the administrator's lock list,
    // which says why.
    FreeThreadDU();
    {
        const test::TProgramLogin adminWindow(u"admin-window"_s, m_admin);
        ASSERT_EQ(adminWindow.Error(), QString());
        InitThreadDU(adminWindow.Name());
        const auto backToTheClerk = qScopeGuard([] {
            FreeThreadDU();
            InitThreadDU(TDm::PriorConnectionName());
        });
        TLockListForm list;
        TQVTQuery &locks = list.Locks();
        locks.First();
        while (!locks.Eof() && (locks.GetInt(u"user_id"_s) != clerkId ||
                                locks.GetStr(u"lock_type"_s) != u"DOC_EDIT"_s))
            locks.Next();
        ASSERT_FALSE(locks.Eof()) << "the clerk's editor's lock is listed";
        EXPECT_EQ(locks.GetStr(u"holder_state"_s), u"пользователь удален"_s);
        (*m_messages)->QueueAnswer(IDYES);
        list.findChild<QPushButton *>(u"btnRemoveLock"_s)->click();
        EXPECT_TRUE((*m_messages)->Shown().last().contains(u"а он удален"_s))
            << (*m_messages)->Shown().last().toStdString();
        EXPECT_EQ(
            test::PsqlValue(m_target->name(), u"select count(*) from locks where user_id = %1 and "
                                              "lock_type = 'DOC_EDIT'"_s.arg(clerkId)),
            u"0"_s);
    }
    // His program's own objects let go of rows that are gone: nothing is thrown.
    claim.reset();
    edit.reset();
    exchange.reset();
    background.reset();
}

// The clerk's send waits at the personal store's password question when the administrator's
// program deletes him: that send, and then his receive, whose preparation opens the crypto
// session anew, each end in the words of a closed access, never as a fault of the program nor in
// the driver's words: the key check's database error reaches the window with its code, and the
// catalog says why.
TEST_F(DeletedUserLogin, ADeletedClerksSendAndReceiveAfterThePasswordSayWhy)
{
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_clerk));
    test::TCryptoTestEnv crypto;
    ASSERT_EQ(crypto.Error(), QString());
    prepareExchange(crypto);
    const QList<int> orders =
        test::AddSignedOrders10(crypto.Manager(), crypto.File(u"src"_s), 1, 1);
    const int clerkId = userId(m_clerk);
    const test::TProgramLogin adminLogin(u"admin-program"_s, m_admin);
    ASSERT_EQ(adminLogin.Error(), QString());
    test::TOtherSession admin(adminLogin.Name(), TLockIdentity{userId(m_admin), u"WS-ADMIN"_s});
    // The password is typed while the administrator's program deletes the clerk.
    int asked = 0;
    bool deleted = false;
    TPsePasswordPrompt typed;
    typed = SetPsePasswordPrompt([&](const QString &store) {
        ++asked;
        if (!deleted) {
            TUserDeletion deletion;
            EXPECT_EQ(admin.Run([&] { deletion = MarkUserDeleted(clerkId); }), QString());
            deleted = deletion.Roles.size() == 1 && deletion.Roles.first().AccessEnded;
        }
        return typed(store);
    });
    const auto restorePrompt = qScopeGuard([&typed] { SetPsePasswordPrompt(typed); });

    TDirOrderSender sender;
    TDocumentCollection docs;
    docs.Add(orders.at(0), TDocType::dtOrder);
    TReceiverCollection receivers;
    receivers.Add(std::make_unique<TDirOrderReceiver>());
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
    const struct
    {
        const char *What;
        std::function<void()> Run;
    } runs[] = {
        {"a send", [&] { SendDocumentsWithProgress(&sender, docs, {}, false); }},
        {"a receive", [&] { ReceiveWithProgress({}, receivers); }},
    };
    for (const auto &run : runs) {
        // Each run opens the crypto session.
        crypto.Manager().Uninitialize();
        expectAccessClosedSaid(run.What, run.Run);
        EXPECT_TRUE(deleted) << run.What;
    }
    EXPECT_EQ(asked, 1) << "the send asked for the password";
    EXPECT_EQ(
        test::PsqlValue(m_target->name(),
                        u"select doc_status from documents where doc_id = %1"_s.arg(orders.at(0))),
        u"SEND"_s);
    EXPECT_TRUE(QDir(crypto.File(u"out"_s)).entryList(QDir::Files).isEmpty());
}

// The server's administrator revokes by hand, from the database's owner role, the rights on the
// lock table. The program's user, still a user of the database, reads the server's refusal naming
// the table at his send, with no question whether to close the program; his background mode's
// turns write it once to the journal and the mode runs on; with the rights back, its turn takes
// its lock and his send goes through.
TEST_F(DeletedUserLogin, ARightRevokedByHandIsThatRefusalAndTheBackgroundModeGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_admin));
    SetOperMode(TOperMode::ONLINE);
    test::TCryptoTestEnv crypto;
    ASSERT_EQ(crypto.Error(), QString());
    prepareExchange(crypto);
    const QList<int> orders =
        test::AddSignedOrders10(crypto.Manager(), crypto.File(u"src"_s), 1, 1);
    const auto onLocks = [this](const QString &statement) {
        return test::PsqlValue(m_target->name(), statement.arg(m_ownerRole));
    };
    onLocks(u"revoke all on table locks from %1"_s);

    const qsizetype shownBefore = (*m_messages)->Shown().size();
    TDirOrderSender sender;
    TDocumentCollection docs;
    docs.Add(orders.at(0), TDocType::dtOrder);
    try {
        SendDocumentsWithProgress(&sender, docs, {}, false);
        ADD_FAILURE() << "sent without the lock table";
    } catch (const Exception &e) {
        aeEventHandlerException(e);
    }
    ASSERT_EQ((*m_messages)->Shown().size(), shownBefore + 1);
    const QString said = (*m_messages)->Shown().last();
    EXPECT_TRUE(said.startsWith(u"Сервер базы данных отказал пользователю «%1» в доступе. "
                                "Действие не выполнено, обратитесь к администратору базы "
                                "данных.\r"_s.arg(m_admin.toUpper())))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"locks"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"Закрыть программу?"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"Доступ к базе данных закрыт"_s)) << said.toStdString();

    TOnlineMonitor monitor;
    monitor.ReceiverEnabled = false;
    monitor.SenderEnabled = false;
    monitor.Interval = std::chrono::milliseconds(100);
    monitor.Start();
    const auto refusals = [&] {
        return test::PsqlValue(m_target->name(),
                               u"select count(*) from system_messages where sm_type = 'W' and "
                               "description like '%обмен отложен%locks%'"_s)
            .toInt();
    };
    EXPECT_TRUE(test::SpinUntil([&] { return refusals() > 0; }));
    // Further turns meet the same refusal: it is not written again.
    QElapsedTimer turns;
    turns.start();
    test::SpinUntil([&] { return turns.hasExpired(500); });
    EXPECT_EQ(refusals(), 1);
    EXPECT_TRUE(monitor.Running());

    onLocks(u"grant all on table locks to %1"_s);
    const auto backgroundLock = [&] {
        return test::PsqlValue(m_target->name(),
                               u"select count(*) from locks where lock_type = 'ONLINE'"_s)
            .toInt();
    };
    EXPECT_TRUE(test::SpinUntil([&] { return backgroundLock() == 1; }));
    EXPECT_TRUE(monitor.Running());
    monitor.Stop();
    EXPECT_EQ((*m_messages)->Shown().size(), shownBefore + 1)
        << "the background mode showed no box";

    SendDocumentsWithProgress(&sender, docs, {}, false);
    EXPECT_EQ(GetDocStatusName(orders.at(0)), u"WCONF"_s);
}

// An order 10 in input, filled as a clerk fills it (its checks find nothing), with the
// directory rows it names; its basis reads "Договор".
static int addFilledOrder10()
{
    ExecSQL(u"insert into persons (person_code, short_name, is_deponent) values "
            "('DEP000000001', 'Свой депонент', 'Y'), ('DEP000000002', 'Другой депонент', 'Y')"_s);
    ExecSQL(u"insert into accounts (person_code, account_type, account_code) values "
            "('DEP000000001', 'S', 'MS0000000022'), ('DEP000000002', 'S', 'MS0000000044')"_s);
    ExecSQL(u"insert into securities (security_c, short_name, dc) values "
            "('RU0001', 'Акции А', 'QVT')"_s);
    const int docId =
        InsertDocument(TDocType::dtOrder, u"7"_s, TDocStatus::dsEdit, QDateTime::currentDateTime());
    ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contr_d_id, contrag_c, createdate, "
               "execute_dt, expirat_dt, deposit_c) values (:d, 10100, 'N-7', 'DEP000000001', :c, "
               ":c, :e, 'QVT000000000')"_s,
               {{u"d"_s, docId},
                {u"c"_s, QDate::currentDate()},
                {u"e"_s, QDate::currentDate().addDays(30)}});
    ExecSQLFmt(u"insert into order10 (doc_id, deponent_c, dep_acc_c, sec_c, corr_code, "
               "cor_acc_c, cor_sec_c, base_on, based_numb) values (:d, 'DEP000000001', "
               "'MS0000000022', '10000000000000001', 'DEP000000002', 'MS0000000044', "
               "'20000000000000002', 'Договор', 'Д-15/3')"_s,
               {{u"d"_s, docId}});
    ExecSQLFmt(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) "
               "values (:d, 'O', 'RU0001', '10')"_s,
               {{u"d"_s, docId}});
    return docId;
}

// The clerk's order editor is open as the program opens it (the document manager, the order
// pages with the main window's host, the document's lock), and he has typed into it, when the
// administrator's program deletes him. His OK, and closing the window with "Да" at its question
// whether to save, each end in the words of a closed access; nothing is written, and the window
// stays open with what he typed until he closes it without saving.
TEST_F(DeletedUserLogin, ADeletedClerksSaveInHisEditorSaysWhyAndKeepsWhatHeTyped)
{
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_clerk));
    // As the program's composition installs them.
    RegisterDocumentManager();
    RegisterOrderPages(&MainWindowEditorHost);
    const auto uninstall = qScopeGuard([] {
        EditorDocOperations() = {};
        OrderServices().EditOrderRuler.reset();
        SetDocManager(nullptr);
    });
    const int clerkId = userId(m_clerk);
    const int docId = addFilledOrder10();
    const test::TProgramLogin adminLogin(u"admin-program"_s, m_admin);
    ASSERT_EQ(adminLogin.Error(), QString());
    test::TOtherSession admin(adminLogin.Name(), TLockIdentity{userId(m_admin), u"WS-ADMIN"_s});
    const QString typed = u"Договор мены № 12"_s;
    const auto stored = [&](const QString &sql) {
        return test::PsqlValue(m_target->name(), sql.arg(docId));
    };

    bool shown = false;
    qsizetype shownAtClose = 0;
    test::WhenModalShown([&](QDialog *dialog) {
        shown = true;
        auto *editor = qobject_cast<TfrmEditOrder *>(dialog);
        ASSERT_NE(editor, nullptr) << "the document opened no order editor";
        editor->ShowPage(1);
        auto *base = editor->Views()->GetView(1)->findChild<QLineEdit *>(u"edBase"_s);
        ASSERT_NE(base, nullptr) << "the order's page has no basis";
        base->setFocus();
        base->selectAll();
        base->insert(typed);
        TFieldBinder::Of(base)->UpdateRecord();
        TUserDeletion deletion;
        ASSERT_EQ(admin.Run([&] { deletion = MarkUserDeleted(clerkId); }), QString());
        ASSERT_EQ(deletion.Roles.size(), 1);
        ASSERT_TRUE(deletion.Roles.first().AccessEnded);

        const auto button = [editor](const char *name) {
            return editor->findChild<QToolButton *>(QString::fromLatin1(name));
        };
        const qsizetype shownBefore = (*m_messages)->Shown().size();
        expectAccessClosedSaid("OK", [&] { button("btOk")->click(); });
        (*m_messages)->QueueAnswer(IDYES);
        expectAccessClosedSaid("closed with \"Да\"", [&] { button("btCancel")->click(); });
        EXPECT_EQ((*m_messages)->Shown().mid(shownBefore, 3).value(1),
                  u"Данные были изменены. Сохранить?"_s);
        EXPECT_EQ((*m_messages)->Shown().size(), shownBefore + 3);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(editor->HasModalResult()) << "the window stays open";
        EXPECT_TRUE(editor->IsModified());
        EXPECT_EQ(base->text(), typed);
        EXPECT_EQ(stored(u"select count(*) from s_change_log where doc_id = %1 "
                         "and event_id = 'CHANGE'"_s),
                  u"0"_s);
        EXPECT_EQ(stored(u"select base_on from order10 where doc_id = %1"_s), u"Договор"_s);

        // He closes it without saving: it closes, and nothing more is said of it.
        (*m_messages)->QueueAnswer(IDNO);
        button("btCancel")->click();
        shownAtClose = (*m_messages)->Shown().size();
    });
    try {
        DocumentManager().OpenDocument(docId);
    } catch (const Exception &e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    ASSERT_TRUE(shown) << (*m_messages)->Shown().join(u" / "_s).toStdString();
    EXPECT_EQ((*m_messages)->Shown().size(), shownAtClose)
        << (*m_messages)->Shown().last().toStdString();
    EXPECT_FALSE(DocumentManager().IsEditorOpen());
}

} // namespace
} // namespace tarn
