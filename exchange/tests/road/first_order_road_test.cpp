// The README's "First order", followed step by step on a database as scripts/run makes it (the
// schema with its seeded order catalog and templates, nothing else): the crypto profile made
// with tarn-certmgr's commands from the depositor's .p12 and the depository's certificates, the
// settings dialog (exchange folders, own code, the depository's key list), the depository's
// first directory update received and applied, the order 10 made with Ctrl+O, filled, processed
// in one step, sent, answered by the depository and received: ACCEPT. Every row the road needs
// is written by the program or arrives from the depository; the test writes none. The boxes
// the program shows are answered as the clerk answers them. With TARN_WRITE_DOC_SHOTS=<folder>
// it writes the README's pictures there.

#include "road_steps.h"

#include <app/composition.h>
#include <crypto/crypto_registration.h>
#include <crypto/vcert_library.h>
#include <crypto/vcert_wrapper.h>
#include <documents/lookups/system_params.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <shell/main_window.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/depository_peer.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/test_pki.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <tests/support/build_paths.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The depositor's code at the depository; the depository's first update names it.
constexpr char16_t kOwnCode[] = u"DEP000000001";

// The clerk at the boxes that come on their own: types the personal store's password whenever
// it is asked, and reads and closes every closing box of a run ("OK"). Watches the whole
// application while it lives.
class TClerkAtTheBoxes final : public QObject
{
public:
    explicit TClerkAtTheBoxes(QByteArray password)
        : m_password(std::move(password))
    {
        qApp->installEventFilter(this);
    }
    ~TClerkAtTheBoxes() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(TClerkAtTheBoxes)

    int PasswordsAsked() const { return m_asked; }
    // The texts of the closing boxes, the details after the message.
    const QStringList &Boxes() const { return m_boxes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (window->objectName() == u"frmPsePassword"_s) {
            ++m_asked;
            QTimer::singleShot(0, window, [this, window] {
                QTest::keyClicks(window->findChild<QLineEdit *>(u"edPassword"_s),
                                 QString::fromLatin1(m_password));
                window->findChild<QPushButton *>(u"btnOk"_s)->click();
            });
        } else if (window->objectName() == u"frmExtDialog"_s) {
            QTimer::singleShot(0, window, [this, window] {
                m_boxes << window->findChild<QLabel *>(u"lbText"_s)->text() + u'\n' +
                               window->findChild<QPlainTextEdit *>(u"mmText"_s)->toPlainText();
                static_cast<QDialog *>(window)->accept();
            });
        }
        return false;
    }

private:
    QByteArray m_password;
    int m_asked = 0;
    QStringList m_boxes;
};

class FirstOrderRoadTest : public OnBothDatabasesWithDataModule
{
protected:
    FirstOrderRoadTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_pki.Ready()) << m_pki.Error().toStdString();
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        // The user's configuration folder, where the crypto profile file goes.
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // The program folder holds the crypto library beside the program.
        ASSERT_TRUE(QFile::link(BuiltFile(TBuiltFile::CryptoLibrary),
                                m_home.filePath(VcertLibraryFileName())));
        // What the program's start and the login leave: the settings with their defaults, the
        // database and user they name, the run's temporary folder.
        CreateSettingsStore();
        SettingsStore()->SetStr(u"UserID"_s, u"1"_s);
        NameTestDatabaseInSettings(*m_db, m_home.filePath(u"db"_s));
        CreateProgramTempDir(SettingsStore()->GetStr(u"TempDir"_s));
        // What the program entry installs before the main window opens: the program's own
        // composition, so the road meets every window and run the clerk meets. The hooks are set
        // again for every test; the registries keep one entry per transport, importer and page.
        InstallWorkstationServices();
        // The exchange folders the depository shares with the depositor.
        for (const QString &folder : {u"exchange/out"_s, u"exchange/in"_s})
            QDir().mkpath(m_home.filePath(folder));
        m_peer = std::make_unique<TDepositoryPeer>(m_pki, Outgoing(), Incoming());
        m_peer->Xsd = SourcePath(u"exchange/tests/road/orders.xsd");
    }

    void TearDown() override
    {
        m_steps.reset();
        m_window.reset();
        FreeCryptoServices();
        FreeValidataLibrary();
        FreeCounterList();
        if (SettingsStore()) {
            RemoveProgramTempDir();
            FreeSettingsStore();
        }
        SetCurrentDBKind(TDBKind::SQLite);
        if (m_oldConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        OnBothDatabasesWithDataModule::TearDown();
    }

    QString Outgoing() const { return m_home.filePath(u"exchange/out"_s); }
    QString Incoming() const { return m_home.filePath(u"exchange/in"_s); }
    QString Shown() const { return m_messages->Shown().join(u'\n') + m_clerk.Boxes().join(u'\n'); }

    // Step 2: the crypto profile "Основной" over a folder of the depositor's, the personal store
    // made from the .p12 file of the depository's certification centre (its password, then the
    // new store's twice, empty: the file's), the depository's root as the trust anchor and the
    // depository's own certificate beside it, and the readable name of the depository's key
    // usage.
    void MakeTheCryptoProfile()
    {
        const QString base = m_config.filePath(u"tarn-pki"_s);
        const QByteArray p12Password = TestPki::Password() + "\n\n\n";
        const struct
        {
            QStringList arguments;
            QByteArray input;
        } commands[] = {
            {{u"create-profile"_s, u"--name"_s, u"Основной"_s, u"--base"_s, base}, {}},
            {{u"import-pkcs12"_s, u"--p12"_s, m_pki.File(u"own.p12"_s), u"--pse"_s,
              base + u"/local.pse"_s},
             p12Password},
            {{u"import-root"_s, u"--cert"_s, m_pki.File(u"root.pem"_s), u"--store"_s,
              base + u"/local.gdbm"_s},
             {}},
            {{u"import-cert"_s, u"--cert"_s, m_pki.File(u"depo.pem"_s), u"--store"_s,
              base + u"/local.gdbm"_s},
             {}},
            {{u"register-oid"_s, u"--oid"_s, TVcertWrapper::DefaultDepositoryEKUs(), u"--sn"_s,
              u"edoQVT"_s, u"--ln"_s, u"ЭДО с ЖВТ"_s},
             {}},
        };
        for (const auto &command : commands) {
            QByteArray output;
            EXPECT_EQ(TestPki::CertMgr(command.arguments, command.input, &output), 0)
                << command.arguments.join(u' ').toStdString() << "\n"
                << output.toStdString();
        }
        ASSERT_TRUE(QFile::exists(m_config.filePath(u"tarn/mpki.ini"_s)));
    }

    void OpenTheMainWindow()
    {
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        // After the start-up, which maximizes the window on the small offscreen screen.
        m_window->showNormal();
        m_window->resize(1280, 520);
        QCoreApplication::processEvents();
        m_steps = std::make_unique<TOrderListSteps>(*m_window);
    }

    // Step 3: "Администрирование" > "Параметры": the own code on "Общие", the exchange folders
    // on "Ввод - вывод", the depository's certificate in "Криптоключи ЖВТ" on "Криптозащита";
    // OK, and "Да" to reload the crypto keys.
    void EnterTheSettings()
    {
        TFirstSettings settings{QString::fromUtf16(kOwnCode), Outgoing(), Incoming()};
        settings.KeyListShot = u"first_order_keys"_s;
        EnterFirstSettings(*m_window, settings, m_messages);

        EXPECT_EQ(SettingsStore()->GetStr(u"ExchangeMethod"_s), u"CommFolders"_s)
            << Shown().toStdString();
        EXPECT_EQ(GetOwnCode(), QString::fromUtf16(kOwnCode));
        EXPECT_EQ(GetSQLValue(u"select key_id from sig_keys where person_code = 'QVT000000000'"_s)
                      .toString(),
                  u"Depository"_s);
        EXPECT_GT(m_clerk.PasswordsAsked(), 0);
    }

    // Step 4: the depository's first directory update in the incoming folder, "Получить
    // документы", "Да" to "Получено обновление справочников. Выполнить его сейчас ?", and in
    // "Обновление справочников" "Выполнить", "Список", "Закрыть".
    void ReceiveAndApplyTheFirstUpdate()
    {
        ASSERT_TRUE(m_peer->SendInitialUpdate(QString::fromUtf16(kOwnCode)))
            << m_peer->Error().toStdString();
        m_messages->QueueAnswer(IDYES);
        QAction &receive = m_steps->Action(u"acReceiveDocs"_s);
        ASSERT_TRUE(receive.isEnabled());
        receive.trigger();
        // The command returns with the update window open over the program, holding it.
        auto *form = qobject_cast<TApplyUpdateForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr) << Shown().toStdString();
        const QPointer<TApplyUpdateForm> open(form);
        form->findChild<QPushButton *>(u"btnApplyUpdate"_s)->click();
        form->resize(760, 420);
        QCoreApplication::processEvents();
        WriteDocShot(*form, u"first_order_update"_s);
        form->findChild<QPushButton *>(u"btnShowUpdateList"_s)->click();
        form->findChild<QPushButton *>(u"btnClose"_s)->click();
        // Its close frees it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());

        EXPECT_EQ(GetSQLValue(u"select applied from s_update_log"_s).toString(), u"Y"_s)
            << Shown().toStdString();
        EXPECT_EQ(GetSQLValue(u"select count(*) from persons where person_code in "
                              "('QVT000000000', 'DEP000000001', 'DEP000000002')"_s)
                      .toInt(),
                  3);
        EXPECT_TRUE(QDir(Incoming()).entryList(QDir::Files).isEmpty());
        ASSERT_FALSE(m_clerk.Boxes().isEmpty());
        EXPECT_TRUE(
            m_clerk.Boxes().last().contains(u"Файл - update.xml\nОбновление справочников"_s))
            << m_clerk.Boxes().last().toStdString();
    }

    // Step 5: "Документы" > "Создать" > "Поручение в ЖВТ" (Ctrl+O), operation 10, OK; the order's
    // page filled and OK. The new order's id.
    int MakeTheOrder()
    {
        QAction &create = m_steps->Action(u"acCreateNewOrder"_s);
        EXPECT_EQ(create.shortcut(), QKeySequence(u"Ctrl+O"_s));
        EXPECT_TRUE(create.isEnabled());
        WhenModalOf<TfrmNewOrder>(m_window.get(), [this](TfrmNewOrder &dialog) {
            auto *code = dialog.findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(u"10"_s);
            code->CheckExit();
            m_number = dialog.findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
            WhenModalOf<TfrmEditOrder>(m_window.get(), [](TfrmEditOrder &editor) {
                editor.resize(980, 660);
                // The sections are chosen with "..." right after their accounts.
                FillOrder10Page(editor, true, TSectionEntry::ThroughLookup);
                QCoreApplication::processEvents();
                WriteDocShot(editor, u"first_order_filled"_s);
                EXPECT_TRUE(editor.Save(true));
                editor.accept();
            });
            dialog.accept();
        });
        create.trigger();
        return CurrentDocID();
    }

    ScopedScriptedMessages m_messages;
    const TestPki &m_pki = TestPki::Instance();
    QTemporaryDir m_config;
    QByteArray m_oldConfigHome;
    TempProgramDir m_home;
    TClerkAtTheBoxes m_clerk{TestPki::Password()};
    std::unique_ptr<TDepositoryPeer> m_peer;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TOrderListSteps> m_steps;
    TShotFolder m_shots;
    QString m_number;
};

TEST_P(FirstOrderRoadTest, NewInstallationSendsItsFirstOrderAsTheReadmeSays)
{
    MakeTheCryptoProfile();
    OpenTheMainWindow();
    EnterTheSettings();
    ReceiveAndApplyTheFirstUpdate();

    const int docId = MakeTheOrder();
    ASSERT_GT(docId, 0) << Shown().toStdString();
    EXPECT_EQ(m_steps->ListedStatus(docId), u"EDIT"_s) << Shown().toStdString();
    // "Упрощенная обработка документов" is on: one action ends input, checking and signing.
    EXPECT_FALSE(m_steps->Action(u"acEditDone"_s).isVisible());
    m_steps->Click(docId, u"acProcessingDone"_s);
    EXPECT_EQ(m_steps->ListedStatus(docId), u"SEND"_s) << Shown().toStdString();
    WhenModalOf<TSendDocsForm>(m_window.get(), [](TSendDocsForm &dialog) {
        dialog.findChild<QPushButton *>(u"btnSend"_s)->click();
    });
    m_steps->Click(docId, u"acSendDoc"_s);
    EXPECT_EQ(m_steps->ListedStatus(docId), u"WCONF"_s) << Shown().toStdString();
    ASSERT_EQ(QDir(Outgoing()).entryList({u"*.CRY"_s}, QDir::Files).size(), 1);

    // Step 6: the depository's answer, "Получить документы" (F11).
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    EXPECT_TRUE(m_peer->Lines().first().startsWith(m_number + u" ACCEPT "_s))
        << m_peer->Lines().first().toStdString();
    m_steps->Click(docId, u"acReceiveDocs"_s);
    EXPECT_EQ(m_steps->ListedStatus(docId), u"ACCEPT"_s) << Shown().toStdString();

    m_window->findChild<QTableView *>(u"grdOrders"_s)->resizeColumnsToContents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(*m_window, u"first_order_accepted"_s)));
    WriteDocShot(*m_window, u"first_order_accepted"_s);
    ASSERT_FALSE(m_clerk.Boxes().isEmpty());
    EXPECT_TRUE(m_clerk.Boxes().last().contains(u"Уведомление о приеме (отказе) к исполнению"_s))
        << m_clerk.Boxes().last().toStdString();
    // No run met a warning or an error on the way.
    for (const QString &box : m_clerk.Boxes())
        EXPECT_FALSE(box.contains(u"[Ошибка]"_s) || box.contains(u"[Предупреждение]"_s))
            << box.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, FirstOrderRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
