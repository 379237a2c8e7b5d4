#include "doc_list_fixture.h"
#include "journal_fixture.h"

#include <shell/doc_list/filter/filter_frame_cache.h>
#include <shell/doc_list/main_view.h>
#include <shell/main_window.h>
#include <shell/settings/global_props_form.h>
#include <shell/status_colors.h>
#include <shell/system_messages/tarn_status_bar.h>

#include <documents/actions/availability_actions_manager.h>
#include <foundation/data/qvt_query.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/window_position_store.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/tcp_relay.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(StatusColorText, EntriesByStatusWithTheBackgroundForWhatIsNoColour)
{
    const QColor window(Qt::white);
    const TStatusColorTable table =
        ParseStatusColorText(u"EDIT=255  CHECK=abc\0 SIGN=16711680 NOSUCH=65280"_s, window);
    EXPECT_EQ(table.lines, (QStringList{u"EDIT=255"_s, u"CHECK=abc"_s, u"SIGN=16711680"_s,
                                        u"NOSUCH=65280"_s, u"OLPROGRESS=65535"_s,
                                        u"OLDELAY=255"_s, u"OLEXPIRE=9803263"_s,
                                        u"OLFINISH=32768"_s}));
    const auto colour = [&table](TDocStatus status) { return table.colors[size_t(status)]; };
    EXPECT_EQ(colour(TDocStatus::dsEdit), QColor(255, 0, 0)); // blue-green-red order
    EXPECT_EQ(colour(TDocStatus::dsSign), QColor(0, 0, 255));
    EXPECT_EQ(colour(TDocStatus::dsCheck), window);
    EXPECT_EQ(colour(TDocStatus::dsUnknown), QColor(0, 255, 0)); // the unknown code
    EXPECT_EQ(colour(TDocStatus::dsOLDelay), QColor(255, 0, 0));
    EXPECT_EQ(colour(TDocStatus::dsSend), window);

    // An OL entry of the user's own is kept, not added twice.
    const TStatusColorTable own =
        ParseStatusColorText(QString::fromUtf16(kDefaultStatusColorText) + u"OLDELAY=0"_s, window);
    EXPECT_EQ(own.lines.filter(u"OLDELAY"_s), QStringList{u"OLDELAY=0"_s});
    EXPECT_EQ(own.colors[size_t(TDocStatus::dsOLDelay)], QColor(0, 0, 0));
    EXPECT_EQ(own.colors[size_t(TDocStatus::dsAccept)], QColor(0, 0xBF, 0)); // 48896
}

class MainWindow : public test::JournalOnBothDatabases
{
protected:
    void SetUp() override
    {
        JournalOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        SettingsStore()->SetStr(u"UserName"_s, u"petrov"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0001900000"_s);
    }

    // The clerk meets the database dialog at the next exec(): it is counted, whileOpen runs
    // with it on the screen, and it is cancelled.
    void cancelDatabaseDialog(std::function<void()> whileOpen = {})
    {
        test::WhenModalShown([this, whileOpen = std::move(whileOpen)](QDialog *dialog) {
            EXPECT_EQ(dialog->objectName(), u"frmPropertyDBDialog"_s);
            ++m_propertiesShown;
            if (whileOpen)
                whileOpen();
            dialog->reject();
        });
    }

    // A file database of sizeMB megabytes that takes no disk space.
    void useSparseDatabaseFile(qint64 sizeMB)
    {
        const QString name = m_home.filePath(u"Big.db"_s);
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(sizeMB * 1048576));
        SettingsStore()->SetStr(u"DatabaseFile"_s, name);
    }

    test::ScopedScriptedMessages m_messages;
    int m_propertiesShown = 0;
};

TEST_P(MainWindow, StartsWithCaptionListStatusBarAndTaggedActions)
{
    TfrmMain window;
    window.show();
    EXPECT_FALSE(window.EndRequested());
    EXPECT_EQ(window.windowTitle(),
              u"ПО \"Тивер\"  [Собственный код - MC0001900000; Код пользователя - petrov]"_s);
    EXPECT_EQ(MainForm(), &window);
    ASSERT_NE(window.StatusBarManager(), nullptr);
    EXPECT_EQ(window.findChild<QMdiArea *>(u"mdiArea"_s)->subWindowList().size(), 1);
    EXPECT_NO_THROW(window.GetMainView());
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();

    // The availability rules govern exactly the 31 document actions, tags 1 to 31; the other
    // document actions carry tag 0.
    std::set<int> tags;
    for (QAction *action : window.ActionList()) {
        const int tag = action->property(kActionTagProperty).toInt();
        if (action->property(kActionCategoryProperty).toString() ==
                QString::fromUtf16(kCatDocRelated) &&
            tag != 0)
            tags.insert(tag);
    }
    EXPECT_EQ(tags.size(), size_t(kTARNActionCount));
    EXPECT_EQ(*tags.begin(), 1);
    EXPECT_EQ(*tags.rbegin(), kTARNActionCount);

    // The kinds of new document are in the "Документы" menu too.
    const auto *popup = window.findChild<QMenu *>(u"ppm_New"_s);
    const auto *createMenu = window.findChild<QMenu *>(u"itmCreateNewDoc"_s);
    ASSERT_TRUE(popup && createMenu);
    EXPECT_EQ(createMenu->actions(), popup->actions());
    EXPECT_FALSE(window.findChild<QAction *>(u"acCreateRepoDeal"_s)->isVisible());
    EXPECT_EQ(window.findChild<QAction *>(u"acMigrateToSQL"_s)->isVisible(), !m_db->isPostgres());
    window.EnableShortcutActions(false);
    EXPECT_FALSE(window.findChild<QAction *>(u"acExit"_s)->isEnabled());
    EXPECT_TRUE(window.findChild<QAction *>(u"acCompactDatabase"_s)->isEnabled());
    window.EnableShortcutActions(true);

    window.ApplySimpleProcess(true);
    EXPECT_TRUE(window.findChild<QAction *>(u"acProcessingDone"_s)->isVisible());
    EXPECT_FALSE(window.findChild<QAction *>(u"acSignDoc"_s)->isVisible());

    QCoreApplication::processEvents();
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"main_window"_s)));
}

TEST_P(MainWindow, ArchiveDatabaseSaysSoOnceInCaptionAndBox)
{
    SetControlVar(u"SYS"_s, u"IS_ARCHIVE"_s, u"Yes"_s);
    TfrmMain window;
    window.show();
    EXPECT_TRUE(window.windowTitle().endsWith(u"petrov] Архивная база"_s));
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"Вы работаете в архивной базе данных.\rСоздание и изменение "
                          u"документов, по умолчанию, не допускается."_s});
    EXPECT_TRUE(SettingsStore()->GetBool(u"IS_ARCHIVE"_s));
}

// The settings dialog's OK shows what it saved at once, without a restart: the own code of a
// new installation in the caption, the exchange mode in the status bar, the one-step
// processing among the actions. A cancelled dialog changes nothing.
TEST_P(MainWindow, SettingsOkShowsOwnCodeExchangeModeAndProcessingAtOnce)
{
    exec(u"insert into s_perm_items (object_id, permission_id) values (2, 'SETSETTINGS')"_s);
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, QString());
    SettingsStore()->SetBool(u"SIMPLE_PROCESS"_s, false);
    // As an installation's settings name its database, so that the dialog's OK finds it.
    test::NameTestDatabaseInSettings(*m_db, m_home.path());
    // The clerk enters the own code, the automatic exchange and the one-step processing.
    const auto enterSettings = [](bool ok) {
        test::WhenModalShown([ok](QDialog *dialog) {
            auto *form = qobject_cast<TGlobalPropsForm *>(dialog);
            ASSERT_NE(form, nullptr) << dialog->objectName().toStdString();
            form->findChild<QLineEdit *>(u"OwnDepCode"_s)->setText(u"MC0001900000"_s);
            form->findChild<QAbstractButton *>(u"cbxOperModeAvtoIE"_s)->click();
            form->findChild<QAbstractButton *>(u"cbSimpleProcess"_s)->setChecked(true);
            if (ok)
                form->accept();
            if (form->result() == QDialog::Accepted)
                return;
            EXPECT_FALSE(ok) << "OK refused on "
                             << form->Tabs().tabText(form->Tabs().currentIndex()).toStdString();
            form->reject();
        });
    };
    TfrmMain window;
    window.show();
    const QString before = u"ПО \"Тивер\"  [Собственный код - ; Код пользователя - petrov]"_s;
    EXPECT_EQ(window.windowTitle(), before);
    QLabel *mode = window.StatusBarManager()->Panel(1);
    EXPECT_EQ(mode->text(), u"Режим обмена: Пользовательский "_s);
    QAction *props = window.findChild<QAction *>(u"acProgramProps"_s);
    enterSettings(false);
    props->trigger();
    EXPECT_EQ(window.windowTitle(), before);

    enterSettings(true);
    props->trigger();
    EXPECT_EQ(window.windowTitle(),
              u"ПО \"Тивер\"  [Собственный код - MC0001900000; Код пользователя - petrov]"_s);
    EXPECT_EQ(mode->text(), u"Режим обмена: Авто экспорт-импорт (Неактивен)"_s);
    EXPECT_TRUE(window.findChild<QAction *>(u"acProcessingDone"_s)->isVisible());
    EXPECT_FALSE(window.findChild<QAction *>(u"acSignDoc"_s)->isVisible());
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();
}

TEST_P(MainWindow, StatusColoursOfTheUserOrTheDefault)
{
    TfrmMain window;
    window.LoadStatusColors();
    const QColor background = window.palette().color(QPalette::Base);
    EXPECT_EQ(window.StatusColors()[size_t(TDocStatus::dsAccept)], QColor(0, 0xBF, 0));
    EXPECT_EQ(window.StatusColors()[size_t(TDocStatus::dsEdit)], background);

    exec(u"insert into user_props (user_id, prop_name, prop_data) "
         "values (2, 'CUSTOMCOLORS', 'EDIT=255  CHECK=abc')"_s);
    exec(u"insert into user_props (user_id, prop_name, prop_data) "
         "values (3, 'CUSTOMCOLORS', 'EDIT=65280')"_s);
    window.LoadStatusColors();
    EXPECT_EQ(window.StatusColors()[size_t(TDocStatus::dsEdit)], QColor(255, 0, 0));
    EXPECT_EQ(window.StatusColors()[size_t(TDocStatus::dsCheck)], background);
    EXPECT_EQ(window.StatusColors()[size_t(TDocStatus::dsAccept)], background);
    EXPECT_EQ(window.StatusColorList().size(), 6);
}

// Above the warning size the start advises compaction and runs it; past the old file
// database's 1 GB, and far past it, the start goes on just the same.
TEST_P(MainWindow, DatabaseNearOrPastTheOldLimitIsCompactedAndTheStartGoesOn)
{
    if (m_db->isPostgres())
        GTEST_SKIP() << "a server database has no size limit";
    const QString advice = u"Объем базы данных приближается к критическому. Необходимо "
                           u"произвести оптимизацию базы данных."_s;
    int compactions = 0;
    for (const qint64 sizeMB : {800, 1025, 8 * 1024}) {
        SCOPED_TRACE(sizeMB);
        useSparseDatabaseFile(sizeMB);
        cancelDatabaseDialog();
        TfrmMain window;
        window.show();
        EXPECT_FALSE(window.EndRequested());
        EXPECT_EQ(m_messages->Shown().last(), advice);
        EXPECT_EQ(m_propertiesShown, ++compactions) << "the compaction runs after the warning";
    }
    EXPECT_FALSE(logText().contains(u"Приложение будет закрыто"_s));
}

// "Сжать базу данных" stops both timers of the list while the database dialog runs, so that
// neither the periodic reload nor the current row's follow-up reads the database being
// replaced, and starts both again afterwards.
TEST_P(MainWindow, CompactionStopsBothListTimersAndStartsThemAgain)
{
    SettingsStore()->SetInt(u"RefreshList"_s, 5);
    TfrmMain window;
    window.show();
    QObject *view = window.GetMainView();
    auto *reload = view->findChild<QTimer *>(u"tmRefreshList"_s);
    auto *followUp = view->findChild<QTimer *>(u"tmRefreshDocState"_s);
    ASSERT_NE(reload, nullptr);
    ASSERT_NE(followUp, nullptr);
    bool reloadRan = true;
    bool followUpRan = true;
    cancelDatabaseDialog([&] {
        reloadRan = reload->isActive();
        followUpRan = followUp->isActive();
    });
    followUp->start(); // a row has just been moved to
    window.findChild<QAction *>(u"acCompactDatabase"_s)->trigger();
    EXPECT_EQ(m_propertiesShown, 1);
    EXPECT_FALSE(reloadRan);
    EXPECT_FALSE(followUpRan);
    EXPECT_TRUE(reload->isActive());
    EXPECT_TRUE(followUp->isActive());
}

TEST_P(MainWindow, ToolbarsAndPlaceComeBackAtTheNextStart)
{
    const QRect place(5, 10, 790, 560);
    {
        TfrmMain window;
        window.show();
        window.showNormal();
        window.setGeometry(place);
        auto *system = window.findChild<QToolBar *>(u"tbSystem"_s);
        auto *document = window.findChild<QToolBar *>(u"tbDocument"_s);
        window.insertToolBar(system, document); // the user drags the document bar first
        QCoreApplication::processEvents();
        ASSERT_LT(document->x(), system->x());
    }
    auto store = TINIParamStore::Create<TWindowPositionStore>(u"frmMain"_s);
    store->Load();
    EXPECT_TRUE(store->HasPosition());
    EXPECT_EQ(store->GetStr(u"Maximized"_s), u"no"_s);

    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.geometry().size(), place.size());
    EXPECT_LT(window.findChild<QToolBar *>(u"tbDocument"_s)->x(),
              window.findChild<QToolBar *>(u"tbSystem"_s)->x());
}

// At the first start, with no place kept, the window fills the screen's free area, maximised
// and as its own place too: a desktop that does not maximise it leaves it filling the screen,
// not at the size it was drawn at.
TEST_P(MainWindow, AFirstStartFillsTheScreen)
{
    TfrmMain window;
    const QRect screen = window.screen()->availableGeometry();
    ASSERT_NE(screen.size(), QSize(1024, 720)) << "the drawn size would pass for the screen's";
    EXPECT_EQ(window.normalGeometry(), screen);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(screen.contains(window.geometry()))
        << window.geometry().width() << "x" << window.geometry().height();
    EXPECT_GE(window.geometry().width(), screen.width() - 20);
}

// With the server gone (the session ended, nobody listening where the connection goes),
// "Выход" still ends the program; the next start finds the server back.
TEST_P(MainWindow, ExitClosesTheWindowWhileTheServerIsAway)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    const int port = db.port();
    const auto serverBack = qScopeGuard([&db, port] { db.setPort(port); });
    ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    db.setPort(1);
    window.findChild<QAction *>(u"acExit"_s)->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    for (const QString &shown : m_messages->Shown())
        EXPECT_FALSE(shown.startsWith(u"Внутренняя ошибка"_s)) << shown.toStdString();
}

TEST_P(MainWindow, WithoutListTheViewIsMissingAndAutomationRefreshDoesNothing)
{
    TfrmMain window; // never shown, as under automation
    try {
        window.GetMainView();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"ActiveMDIChild Unassigned!\r"_s);
    }
    SetStartedForAutomation(true);
    window.RefreshAfterAction(false, true);
    SetStartedForAutomation(false);
    EXPECT_TRUE(m_messages->Shown().isEmpty());
}

// The administration actions open their windows read-only, or not at all for the lock list,
// without the user's right.
TEST_P(MainWindow, AdministrationActionsFollowTheUsersRights)
{
    TfrmMain window;
    QStringList captions;
    const auto trigger = [&](const char *action) {
        test::WhenModalShown([&captions](QDialog *dialog) {
            captions.append(dialog->windowTitle());
            dialog->reject();
        });
        window.findChild<QAction *>(QString::fromLatin1(action))->trigger();
    };
    trigger("acUserList");
    trigger("acPermissions");
    const qsizetype shownBefore = m_messages->Shown().size();
    window.findChild<QAction *>(u"acShowLockList"_s)->trigger();
    EXPECT_EQ(m_messages->Shown().mid(shownBefore),
              QStringList{u"У Вас нет прав для совершения этой операции"_s});

    for (const char *permission : {"CHANGEUSERS", "SETPERMISSIONS", "SHOWLOCKS"})
        exec(u"insert into s_perm_items (object_id, permission_id) values (2, '"_s +
             QString::fromLatin1(permission) + u"')"_s);
    trigger("acUserList");
    trigger("acGroupList");
    trigger("acPermissions");
    trigger("acShowLockList");
    EXPECT_EQ(captions,
              (QStringList{u"Пользователи (только чтение)"_s, u"Разрешения (только чтение)"_s,
                           u"Пользователи"_s, u"Группы пользователей"_s, u"Разрешения"_s,
                           u" Наложенные блокировки"_s}));
}

INSTANTIATE_TEST_SUITE_P(Shell, MainWindow,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

namespace tarn {

// The main window with the document list over PostgreSQL, its connection going through a relay
// of the test's own that can fall silent as a cut network would, with short bounds: a round
// trip after 100 ms idle, answered within 500 ms.
class MainWindowSilentNetwork : public test::DocListOnBothDatabases
{
protected:
    void SetUp() override
    {
        DocListOnBothDatabases::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!m_db->isPostgres())
            GTEST_SKIP() << "the file database has no network to lose";
        SettingsStore()->SetStr(u"UserName"_s, u"petrov"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0001900000"_s);
        m_relay = std::make_unique<test::TTcpRelay>(test::TestServerPort());
        m_bounds.emplace();
        // The window's connection is opened again through the relay at its next work.
        QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
        m_host = db.hostName();
        m_port = db.port();
        m_options = db.connectOptions();
        test::ConnectThroughRelay(db, *m_relay);
        ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    }
    void TearDown() override
    {
        if (m_relay) {
            m_relay->SetSilent(false);
            QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
            db.close();
            db.setHostName(m_host);
            db.setPort(m_port);
            db.setConnectOptions(m_options);
            m_bounds.reset();
            m_relay.reset();
        }
        DocListOnBothDatabases::TearDown();
    }

    // The action run as a click runs it: through the application's failure handling.
    static void trigger(TfrmMain &window, const QString &name)
    {
        QAction *action = window.findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
    static void click(QTreeWidget &tree, QTreeWidgetItem *item)
    {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(item).center());
        QCoreApplication::processEvents();
    }
    // The network is silent and the connection idle past its bound.
    void fallSilent()
    {
        m_relay->SetSilent(true);
        QThread::msleep(150);
    }

    test::ScopedScriptedMessages m_messages;
    std::unique_ptr<test::TTcpRelay> m_relay;
    std::optional<test::TShortServerBounds> m_bounds;
    QString m_host;
    int m_port = 0;
    QString m_options;
};

// A receive and a send that a silent network stops say what was not done; after the box the
// list keeps its rows and the tree its category. A category clicked meanwhile does not stay
// current, and once the server answers again the same click shows it.
TEST_P(MainWindowSilentNetwork, ALossSaysWhatWasNotDoneAndTheListAndTreeStay)
{
    TfrmMain window;
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    TfrmMainView *view = window.GetMainView();
    auto *tree = view->findChild<QTreeWidget *>(u"tvDocTypes"_s);
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *listed = tree->currentItem();
    ASSERT_NE(listed, nullptr);
    QTreeWidgetItem *other = tree->itemBelow(listed);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(view->Orders().Active());
    const int rows = view->Orders().RecordCount();
    ASSERT_GT(rows, 0) << "the first category lists no documents";
    const auto listStands = [&] {
        EXPECT_EQ(tree->currentItem(), listed);
        EXPECT_EQ(view->SelectedCategory()->Node, listed);
        EXPECT_TRUE(view->Orders().Active()) << "the list went blank";
        EXPECT_EQ(view->Orders().RecordCount(), rows);
    };

    struct Case
    {
        const char16_t *action;
        QString said;
    };
    const Case cases[] = {
        {u"acReceiveDocs", ConnectionLostText(u"Документы не получены: сообщения остались на "
                                              "месте и будут получены при следующем приеме."_s)},
        {u"acSendDoc", ConnectionLostText(u"Документы не отправлены и ожидают отправки."_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.action).toStdString());
        fallSilent();
        const qsizetype before = m_messages->Shown().size();
        trigger(window, QString::fromUtf16(c.action));
        ASSERT_FALSE(m_messages->Shown().mid(before).isEmpty()) << "no box";
        EXPECT_EQ(m_messages->Shown().at(before), c.said);
        listStands();
        m_relay->SetSilent(false);
    }

    fallSilent();
    const qsizetype before = m_messages->Shown().size();
    click(*tree, other);
    ASSERT_FALSE(m_messages->Shown().mid(before).isEmpty()) << "the loss was not said";
    EXPECT_TRUE(IsConnectionLostText(m_messages->Shown().at(before)));
    listStands();

    m_relay->SetSilent(false);
    QElapsedTimer back;
    back.start();
    while (DU()->Db().AwaitsServer() && !back.hasExpired(10000))
        QThread::msleep(50);
    ASSERT_FALSE(DU()->Db().AwaitsServer()) << "the server was never heard again";
    click(*tree, other);
    EXPECT_EQ(tree->currentItem(), other);
    EXPECT_EQ(view->SelectedCategory()->Node, other);
    EXPECT_TRUE(view->Orders().Active());
    for (const QString &shown : m_messages->Shown())
        EXPECT_FALSE(shown.startsWith(u"Внутренняя ошибка"_s)) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Server, MainWindowSilentNetwork,
                         ::testing::Values(test::TestDbKind::PostgreSQL), test::TestDbKindName);

} // namespace tarn

namespace tarn {

// The main window over the document list's documents: the orders category lists O1, O2, O3.
class MainWindowList : public test::DocListOnBothDatabases
{
protected:
    void SetUp() override
    {
        DocListOnBothDatabases::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SettingsStore()->SetStr(u"UserName"_s, u"petrov"_s);
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"MC0001900000"_s);
        // The filter frames are kept for the program's run: this test is a run of its own,
        // its frames filled from this database.
        FreeFilterFrames();
    }
    void TearDown() override
    {
        FreeFilterFrames();
        DocListOnBothDatabases::TearDown();
    }

    // The doc_num of every row the list shows, sorted.
    static QStringList shown(TfrmMainView &view)
    {
        QStringList nums;
        const TQVTADOQuery &orders = view.Orders();
        const int field = orders.FieldByName(u"doc_num"_s).Index();
        for (int row = 0; row < orders.RecordCount(); ++row)
            nums.append(orders.RowValue(row, field).toString());
        nums.sort();
        return nums;
    }
    static QTreeWidgetItem *rootNamed(TfrmMainView &view, const QString &caption)
    {
        auto *tree = view.findChild<QTreeWidget *>(u"tvDocTypes"_s);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == caption)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }
    static void choose(TfrmMainView &view, const QString &caption)
    {
        QTreeWidgetItem *item = rootNamed(view, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        view.findChild<QTreeWidget *>(u"tvDocTypes"_s)->setCurrentItem(item);
        QCoreApplication::processEvents();
    }

    test::ScopedScriptedMessages m_messages;
};

// The list never filters by a pane the clerk does not see: "Окно фильтра" closed lifts the
// pane's filter, and the orders shown again after another category are all there, the pane
// still closed. Opened again, the pane shows the choice it kept, and "Применить" applies it;
// a category left with its pane open comes back filtered with the pane on the screen.
TEST_P(MainWindowList, AHiddenFilterPaneFiltersNothing)
{
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    TfrmMainView &view = *window.GetMainView();
    QAction *paneAction = window.findChild<QAction *>(u"acViewFilters"_s);
    QWidget *pane = view.findChild<QWidget *>(u"pnlFilters"_s);
    auto *status = view.findChild<QComboBox *>(u"cbStatus"_s);
    auto *apply = view.findChild<QToolButton *>(u"btFilterOn"_s);
    ASSERT_TRUE(paneAction && pane && status && apply);
    const QStringList all = {u"O1"_s, u"O2"_s, u"O3"_s};
    const QStringList filtered = {u"O2"_s};
    choose(view, u"Поручения"_s);
    ASSERT_EQ(shown(view), all);

    paneAction->trigger();
    ASSERT_TRUE(pane->isVisible());
    status->setCurrentText(QString::fromUtf16(test::kDocListQuotedStatusName));
    apply->click();
    ASSERT_EQ(shown(view), filtered);

    paneAction->trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(shown(view), all) << "hiding the pane lifts its filter";
    choose(view, u"Отчеты"_s);
    choose(view, u"Поручения"_s);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(paneAction->isChecked());
    EXPECT_EQ(shown(view), all) << "a hidden pane's filter does not come back with its category";

    paneAction->trigger();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(status->currentText(), QString::fromUtf16(test::kDocListQuotedStatusName));
    EXPECT_EQ(shown(view), all);
    apply->click();
    EXPECT_EQ(shown(view), filtered);
    choose(view, u"Отчеты"_s);
    choose(view, u"Поручения"_s);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(paneAction->isChecked());
    EXPECT_EQ(shown(view), filtered) << "a filter on the screen comes back with its category";
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"main_window_filter"_s)));
}

INSTANTIATE_TEST_SUITE_P(Shell, MainWindowList,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
