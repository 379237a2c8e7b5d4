// The road of one order as the clerk drives it through the main window: the new-document
// action, the editor, "Закончить ввод", "Закончить проверку", signing, the send dialog's
// "Отправить" and "Получить документы", the depository answering in between; the order then
// reads ACCEPT in the document list. Once over the exchange folder, once over SMTP and POP3.

#include "order_road_fixture.h"
#include "road_steps.h"

#include "../peer_pop3_receiver.h"

#include <crypto/widgets/certlist/validata_cert_list.h>
#include <documents/manager/doc_lock.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/tests/other_session.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/smtp_order_sender.h>
#include <foundation/connection/password.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <shell/doc_list/main_view.h>
#include <shell/main_window.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/mail_peers.h>
#include <ui/code_edit/code_edit.h>
#include <workflow/doc_workflow.h>
#include <tests/support/build_paths.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class MainWindowRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped())
            return;
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'CREATE', 1)"_s);
        RegisterNewOrderDialog();
        // Input, checking and signing as separate steps, not the one "Обработка завершена".
        SettingsStore()->SetStr(u"SIMPLE_PROCESS"_s, u"no"_s);
        m_window = std::make_unique<TfrmMain>(nullptr, RoadExchange());
        m_window->show();
        // After the start-up, which maximizes the window on the small offscreen screen.
        m_window->showNormal();
        m_window->resize(1280, 480);
        QCoreApplication::processEvents();
        m_steps = std::make_unique<TOrderListSteps>(*m_window);
    }
    void TearDown() override
    {
        m_steps.reset();
        m_window.reset();
        OrderRoadTest::TearDown();
    }

    QAction &Action(const QString &name) const { return m_steps->Action(name); }

    // A new installation knows neither the exchange folders nor the depository's key list: the
    // clerk enters them on the settings dialog ("Администрирование" > "Параметры"), choosing
    // the folder transport on "Ввод - вывод" and the depository's certificate on
    // "Криптозащита".
    void ConfigureThroughTheSettings()
    {
        TParamStore &settings = *SettingsStore();
        settings.SetStr(u"ExchangeMethod"_s, u"MAPI"_s);
        settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, QString());
        settings.SetStr(u"COMMFOLDERS_IMPORTDIR"_s, QString());
        ExecSQL(u"delete from sig_keys"_s);
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'SETSETTINGS', 1)"_s);
        NameTestDatabaseInSettings(*m_db, File(u"db"_s));
        // The program's registry holds the folder receiver whose folder the page edits.
        if (ReceiverCollection().Count() == 0)
            ReceiverCollection().Add(std::make_unique<TDirOrderReceiver>());

        EnterFirstSettings(*m_window, {{}, File(u"out"_s), File(u"in"_s)}, m_messages);

        EXPECT_EQ(settings.GetStr(u"ExchangeMethod"_s), u"CommFolders"_s) << Shown().toStdString();
        EXPECT_EQ(GetSQLValue(u"select key_id from sig_keys where person_code = 'QVT000000000'"_s)
                      .toString(),
                  u"Depository"_s);
        EXPECT_TRUE(m_env->Manager().IsDepositoryKey(u"Depository"_s)) << Shown().toStdString();
    }

    // The clerk picks "Документы" > "Создать" > "Поручение в ЖВТ" and goes through the dialog
    // and the editor.
    int CreateThroughTheWindow()
    {
        QAction &create = Action(u"acCreateNewOrder"_s);
        EXPECT_TRUE(create.isEnabled());
        WhenModalOf<TfrmNewOrder>(m_window.get(), [this](TfrmNewOrder &dialog) {
            auto *code = dialog.findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(u"10"_s);
            code->CheckExit();
            m_number = dialog.findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
            WhenModalOf<TfrmEditOrder>(m_window.get(), [](TfrmEditOrder &editor) {
                editor.resize(980, 660);
                FillOrderPage(editor);
                EXPECT_TRUE(editor.Save(true));
                editor.accept();
            });
            dialog.accept();
        });
        create.trigger();
        return CurrentDocID();
    }

    void Click(int docId, const QString &actionName) { m_steps->Click(docId, actionName); }
    QString ListedStatus(int docId) { return m_steps->ListedStatus(docId); }

    // From the new-document action to the send dialog's "Отправить": the order waits for
    // its confirmation; its id.
    int DriveToSent()
    {
        const int docId = CreateThroughTheWindow();
        EXPECT_GT(docId, 0) << Shown().toStdString();
        EXPECT_EQ(ListedStatus(docId), u"EDIT"_s) << Shown().toStdString();
        const struct
        {
            const char16_t *action;
            const char16_t *status;
        } steps[] = {
            {u"acEditDone", u"CHECK"},
            {u"acCheckDone", u"SIGN"},
            {u"acSignDoc", u"SEND"},
        };
        for (const auto &step : steps) {
            Click(docId, QString::fromUtf16(step.action));
            EXPECT_EQ(ListedStatus(docId), QString::fromUtf16(step.status))
                << QString::fromUtf16(step.action).toStdString() << " " << Shown().toStdString();
        }
        WhenModalShown(
            [](QDialog *dialog) { dialog->findChild<QPushButton *>(u"btnSend"_s)->click(); });
        Click(docId, u"acSendDoc"_s);
        EXPECT_EQ(ListedStatus(docId), u"WCONF"_s) << Shown().toStdString();
        return docId;
    }

    // The depository answers, "Получить документы": the order is accepted, with its notice.
    void AnswerAndReceive(int docId)
    {
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 1);
        EXPECT_TRUE(m_peer->Lines().first().startsWith(m_number + u" ACCEPT "_s))
            << m_peer->Lines().first().toStdString();
        AfterAnswer();
        Click(docId, u"acReceiveDocs"_s);
        EXPECT_EQ(ListedStatus(docId), u"ACCEPT"_s) << Shown().toStdString();
        EXPECT_EQ(StatusMoves(docId),
                  (QStringList{u"CHANGESTATUS EDIT>CHECK"_s, u"CHANGESTATUS CHECK>SIGN"_s,
                               u"CHANGESTATUS SIGN>SEND"_s, u"CHANGESTATUS SEND>WCONF"_s,
                               u"CHANGESTATUS WCONF>ACCEPT"_s}));
        EXPECT_TRUE(AnswerText(docId).contains(u"<reg_no>"_s)) << AnswerText(docId).toStdString();
    }
    virtual void AfterAnswer() {}

    QString Shown() const { return m_messages->Shown().join(u'\n'); }

    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TOrderListSteps> m_steps;
};

TEST_P(MainWindowRoadTest, OrderMadeAndSentFromTheMainWindowEndsAccept)
{
    ConfigureThroughTheSettings();
    const int docId = DriveToSent();
    ASSERT_EQ(QDir(File(u"out"_s)).entryList(QDir::Files).size(), 1);
    AnswerAndReceive(docId);

    // The columns as wide as their texts, so that the picture shows the whole status.
    m_window->GetMainView()->findChild<QTableView *>(u"grdOrders"_s)->resizeColumnsToContents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(*m_window, u"road_accepted_in_list"_s)));
}

// "Подписать все готовые" (Ctrl+S) over two orders waiting for their signature, the first held
// open by another clerk: the first is refused (his program named), the second is signed after
// it, and the run ends naming the order it left unsigned, never with an empty box.
TEST_P(MainWindowRoadTest, SigningAllReadyOrdersNamesTheOrderItCouldNotSign)
{
    QList<int> ready;
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        const int docId = NewFilledOrder();
        numbers << m_number;
        TDocWorkflow &workflow = DocWorkflow();
        ASSERT_TRUE(workflow.SyntaxCheck(docId, false) && workflow.DoneEdit(docId) &&
                    workflow.SyntaxCheck(docId, false) && workflow.DoneChecking(docId))
            << DocumentManager().GetLastError().toStdString() << Shown().toStdString();
        ready << docId;
    }
    ExecSQL(u"insert into s_users (user_id, user_code, user_name, user_status) "
            "values (31, 'ivanov', 'Иванов', 'A')"_s);
    const TLock heldOpen(TLockType::DOC_EDIT, QString::number(ready[0]),
                         TLockIdentity{31, u"PC-9"_s});
    const qsizetype before = m_messages->Shown().size();
    m_messages->QueueAnswer(IDYES);

    Action(u"acSignAllReadyOrders"_s).trigger();

    const QStringList shown = m_messages->Shown().mid(before);
    ASSERT_EQ(shown.size(), 3) << Shown().toStdString();
    EXPECT_EQ(shown[0], u"Вы действительно хотите подписать 2 поручений"_s);
    EXPECT_TRUE(shown[1].contains(u"\"Иванов\" на компьютере \"PC-9\""_s))
        << shown[1].toStdString();
    EXPECT_EQ(shown[2], u"Не подписано поручений: 1 из 2.\r№ "_s + numbers[0] + u'.');
    EXPECT_EQ(Status(ready[0]), u"SIGN"_s);
    EXPECT_EQ(Status(ready[1]), u"SEND"_s);
}

// An order in "Подпись" open in the clerk's editor holds no lock (only an order in "Ввод" does):
// another clerk signs it meanwhile with nothing in his way, and the editor's "Подписать" then
// says what became of the order, not a bare "Операция неприменима".
TEST_P(MainWindowRoadTest, TheEditorsSigningOfAnOrderSignedMeanwhileSaysWhatBecameOfIt)
{
    const int docId = NewFilledOrder();
    TDocWorkflow &workflow = DocWorkflow();
    ASSERT_TRUE(workflow.SyntaxCheck(docId, false) && workflow.DoneEdit(docId) &&
                workflow.SyntaxCheck(docId, false) && workflow.DoneChecking(docId))
        << DocumentManager().GetLastError().toStdString() << Shown().toStdString();
    ExecSQL(u"insert into s_users (user_id, user_code, user_name, user_status) "
            "values (31, 'ivanov', 'Иванов', 'A')"_s);
    const qsizetype before = m_messages->Shown().size();
    bool lockedByTheEditor = true;
    WhenModalOf<TfrmEditOrder>(m_window.get(), [&](TfrmEditOrder &editor) {
        {
            TOtherSession other(m_db->connectionName(), TLockIdentity{31, u"PC-9"_s});
            EXPECT_EQ(other.Run([&] {
                const TDocLockScope lock(docId, true);
                lockedByTheEditor = !lock.Granted();
                ExecSQLFmt(u"update documents set doc_status = 'SEND' where doc_id = :d"_s,
                           {{u"d"_s, docId}});
            }),
                      QString());
        }
        auto *sign = editor.findChild<QToolButton *>(u"btn_acSignDoc"_s);
        ASSERT_NE(sign, nullptr);
        ASSERT_TRUE(sign->isEnabled());
        sign->click();
        if (editor.isVisible())
            editor.reject();
    });
    // The clerk's list shows the order as it stood when he opened it.
    m_window->GetMainView()->RefreshDocList();
    ASSERT_EQ(ListedStatus(docId), u"SIGN"_s);
    m_steps->Click(docId, u"acOpenDoc"_s);

    EXPECT_FALSE(lockedByTheEditor);
    EXPECT_EQ(m_messages->Shown().mid(before),
              QStringList{u"Операция неприменима: поручение теперь в состоянии «К отправке»"_s});
    EXPECT_EQ(Status(docId), u"SEND"_s);
}

INSTANTIATE_TEST_SUITE_P(Db, MainWindowRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The same road over mail: the orders leave by SMTP (aiosmtpd keeps the message), the peer
// reads them from there and answers into the workstation's POP3 mailbox (dovecot).
class MainWindowMailRoadTest : public MainWindowRoadTest
{
protected:
    void SetUp() override
    {
        MainWindowRoadTest::SetUp();
        if (IsSkipped())
            return;
        for (const QString &reason : {SmtpPeer::SkipReason(), DovecotPeer::SkipReason()}) {
            if (!reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        }
        m_smtp = std::make_unique<SmtpPeer>(true, true);
        ASSERT_EQ(m_smtp->Error(), QString());
        m_pop3 = std::make_unique<DovecotPeer>();
        ASSERT_EQ(m_pop3->Error(), QString());

        TParamStore &settings = *SettingsStore();
        settings.SetStr(u"ExchangeMethod"_s, u"pop3smtp"_s);
        settings.SetStr(u"TLS_CAFILE"_s, TrustBoth());
        settings.SetStr(u"MAILER_QVTADDRESS"_s, u"depo@example.org"_s);
        settings.SetStr(u"MAILER_SMTPHOST"_s, u"127.0.0.1:%1"_s.arg(m_smtp->Port()));
        settings.SetStr(u"MAILER_SMTPUSERNAME"_s, m_smtp->User());
        settings.SetStr(u"MAILER_SMTPPASSWORD"_s, EncodePassword(m_smtp->Password()));
        settings.SetBool(u"MAILER_SMTPCHECKAUTHENTICITY"_s, true);
        settings.SetStr(u"MAILER_SMTPSENDERNAME"_s, u"Депонент"_s);
        settings.SetStr(u"MAILER_SMTPSENDERADDR"_s, u"depositor@example.org"_s);
        settings.SetStr(u"MAILER_POP3HOST"_s, u"127.0.0.1:%1"_s.arg(m_pop3->Pop3Port()));
        settings.SetStr(u"MAILER_POP3USERNAME"_s, m_pop3->User());

        // The program's registry gets the SMTP transport once; the setting makes it active.
        static TOrderSender *smtpSender =
            &SenderCollection().Add(std::make_unique<TSMTPOrderSender>());
        m_smtpSender = smtpSender;
        m_smtpSender->SetCryptoManager(&m_env->Manager());
        m_smtpSender->ShowResult = false;
        TOrderReceiver &receiver =
            m_receivers.Add(std::make_unique<TPeerPop3Receiver>(m_pop3->Password()));
        receiver.SetCryptoManager(&m_env->Manager());
        receiver.SetImporters(&m_importers);
        receiver.ShowResults = false;

        m_peer = std::make_unique<TDepositoryPeer>(m_env->Pki(), m_smtp->SpoolDir(), QString());
        m_peer->Xsd = SourcePath(u"exchange/tests/road/order10.xsd");
        m_peer->OutgoingIsMailSpool = true;
        m_peer->AnswerMaildir = m_pop3->Maildir();
    }
    void TearDown() override
    {
        if (m_smtpSender)
            m_smtpSender->SetCryptoManager(nullptr);
        MainWindowRoadTest::TearDown();
        m_pop3.reset();
        m_smtp.reset();
    }

    // Each peer has a self-signed certificate of its own; the one setting trusts both.
    QString TrustBoth() const
    {
        const QString bundle = File(u"mail-ca.pem"_s);
        QFile out(bundle);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QString &ca : {m_smtp->CaFile(), m_pop3->CaFile()})
            out.write(TCryptoTestEnv::ReadFile(ca));
        return bundle;
    }

    // The peer wrote the answer as its own user; the POP3 server reads it as the mail user.
    void AfterAnswer() override { m_pop3->Own(); }

    std::unique_ptr<SmtpPeer> m_smtp;
    std::unique_ptr<DovecotPeer> m_pop3;
    TOrderSender *m_smtpSender = nullptr; // owned by SenderCollection()
};

TEST_P(MainWindowMailRoadTest, OrderSentBySmtpIsAcceptedByPop3)
{
    const int docId = DriveToSent();
    ASSERT_EQ(m_smtp->Messages().size(), 1);
    EXPECT_TRUE(QDir(File(u"out"_s)).entryList(QDir::Files).isEmpty());
    AnswerAndReceive(docId);
    // The answer was taken off the server once the run committed.
    EXPECT_TRUE(QDir(m_pop3->Maildir() + u"/new"_s).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(m_pop3->Maildir() + u"/cur"_s).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, MainWindowMailRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
