#include "journal_fixture.h"

#include <shell/system_messages/system_messages_form.h>
#include <shell/system_messages/tarn_status_bar.h>

#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/oper_mode.h>

#include <tests/support/scripted_messages.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(StatusBarLayout, FixedPanelsFromTheRightAndTheRestForTheHint)
{
    using W = TTarnStatusBar::TPanelWidths;
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(600), (W{0, 0, 300, 150}));
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(1000), (W{250, 300, 300, 150}));
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(751), (W{1, 300, 300, 150}));
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(150), (W{0, 0, 0, 0}));
    // A mode text wider than its panel takes its width from the hint's.
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(1000, 420), (W{130, 420, 300, 150}));
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(1000, 120), (W{250, 300, 300, 150}));
    EXPECT_EQ(TTarnStatusBar::LayoutPanels(800, 420), (W{0, 0, 300, 150}));
}

class StatusBarMode : public test::JournalOnBothDatabases
{
protected:
    void SetUp() override
    {
        JournalOnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        m_bar.resize(1000, 24);
    }
    void TearDown() override
    {
        if (m_otherSession.isValid()) {
            m_otherSession.close();
            m_otherSession = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"status_bar_other"_s);
        }
        JournalOnBothDatabases::TearDown();
    }

    // Another workstation takes a lock of kind on a connection of its own.
    void lockElsewhere(const QString &kind)
    {
        m_otherSession = QSqlDatabase::cloneDatabase(m_db->db(), u"status_bar_other"_s);
        ASSERT_TRUE(m_otherSession.open()) << m_otherSession.lastError().text().toStdString();
        ASSERT_EQ(test::ExecSql(m_otherSession,
                                u"insert into locks (lock_id, lock_type, user_id, pc_name, "
                                "create_date) values ('other-1', '"_s +
                                    kind + u"', 3, 'PC-3', '2024-05-01 10:00:00')"_s),
                  QString());
    }

    QStatusBar m_bar;
    QSqlDatabase m_otherSession;
};

TEST_P(StatusBarMode, ShowsTheModeAndAnnouncesNewErrorsWhileAnAutomaticModeRuns)
{
    SetOperMode(TOperMode::AUTOIE);
    TTarnStatusBar status(&m_bar);
    int listOpened = 0;
    status.OnSystemMessagesClick = [&listOpened] { ++listOpened; };
    EXPECT_EQ(status.PanelText(1), u"Режим обмена: Авто экспорт-импорт (Неактивен)"_s);

    lockElsewhere(u"AUTO_IE"_s);
    AddSystemMessage(u"Предупреждение обмена"_s, SystemMessageKind::Warning);
    AddSystemMessage(u"Сообщение обмена"_s, SystemMessageKind::Message);
    status.UpdateModePanel();
    EXPECT_EQ(status.PanelText(1), u"Режим обмена: Авто экспорт-импорт (Активен)"_s);
    EXPECT_EQ(status.PanelText(2), QString());

    AddSystemMessage(u"Ошибка обмена"_s, SystemMessageKind::Error);
    status.UpdateModePanel();
    EXPECT_EQ(status.PanelText(2), u"Обновлены cистемные сообщения"_s);
    EXPECT_EQ(status.PanelText(2).at(10), u'c') << "the notice keeps its Latin letter";

    {
        const test::ScopedScriptedMessages messages;
        TfrmSystemMessages list;
        list.Refresh();
    }
    status.UpdateModePanel();
    EXPECT_EQ(status.PanelText(2), QString());

    QTest::mouseClick(status.Panel(1), Qt::LeftButton);
    EXPECT_EQ(listOpened, 0);
    QTest::mouseClick(status.Panel(2), Qt::LeftButton);
    EXPECT_EQ(listOpened, 1);
}

TEST_P(StatusBarMode, UserModeLeavesTheNoticeAloneAndAnUnknownModeFails)
{
    TTarnStatusBar status(&m_bar);
    EXPECT_EQ(status.PanelText(1), u"Режим обмена: Пользовательский "_s);
    status.SetPanelText(2, u"прежнее"_s);
    lockElsewhere(u"ONLINE"_s);
    SetOperMode(TOperMode::ONLINE);
    AddSystemMessage(u"Ошибка"_s, SystemMessageKind::Error);
    status.UpdateModePanel();
    EXPECT_EQ(status.PanelText(1), u"Режим обмена: Фоновый (Активен)"_s);
    // The first look of a run takes the errors so far as seen.
    EXPECT_EQ(status.PanelText(2), QString());

    exec(u"update control set varvalue = 'MANUAL' where varname = 'OPERMODE'"_s);
    try {
        status.UpdateModePanel();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Не определен режим обмена. Параметр OPERMODE может принимать "
                               "значения: USER, AUTOIE, ONLINE"_s);
    }
}

// A background mode stopped for its reason says it whole in the main window's bar at its
// opening width; the panel is back to its width once the mode is said as usual.
TEST_P(StatusBarMode, AStoppedModeShowsItsReasonWhole)
{
    m_bar.resize(1280, 24);
    m_bar.show();
    TTarnStatusBar status(&m_bar);
    const QString stopped = TTarnStatusBar::AccessLostText(TOperMode::ONLINE);
    EXPECT_EQ(stopped, u"Режим обмена: Фоновый (Остановлен: доступ к базе данных закрыт)"_s);
    status.SetPanelText(1, stopped);
    QCoreApplication::processEvents();
    const QLabel *mode = status.Panel(1);
    EXPECT_GE(mode->contentsRect().width(), mode->fontMetrics().horizontalAdvance(stopped));
    EXPECT_GT(status.Panel(0)->width(), 100) << "the hint keeps a share of the bar";
    EXPECT_EQ(status.Panel(2)->width(), 300);

    status.UpdateModePanel();
    QCoreApplication::processEvents();
    EXPECT_EQ(status.PanelText(1), u"Режим обмена: Пользовательский "_s);
    EXPECT_EQ(mode->width(), 300);
}

// The tick is nobody's action: with the server away it says so in the mode panel and raises no
// box, and once the server is back it connects again by itself.
TEST_P(StatusBarMode, TicksWithTheServerAwayRaiseNoBoxAndConnectAgainOnceItIsBack)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    TTarnStatusBar status(&m_bar);
    const QString userMode = status.PanelText(1);
    const test::ScopedScriptedMessages messages;
    QSqlDatabase db = m_db->db();
    const int port = db.port();
    // The session ended and nobody listening where the connection goes: the server is away.
    ASSERT_EQ(test::EndServerSession(m_db->connectionName()), QString());
    db.setPort(1);
    for (int i = 0; i < 3; ++i) {
        status.Tick();
        EXPECT_EQ(status.PanelText(1), TTarnStatusBar::NoServerText());
    }
    EXPECT_EQ(messages->Shown(), QStringList());

    db.setPort(port);
    status.Tick();
    EXPECT_EQ(status.PanelText(1), userMode);
    EXPECT_EQ(messages->Shown(), QStringList());
    EXPECT_EQ(GetSQLValue(u"select count(*) from s_users where user_id = 2"_s).toInt(), 1);
}

// The server ends every session (a restart) and a statement that does not go through the
// program's runner meets it first, under a transaction or outside one: the driver closes itself
// without the connection's object being told. The next tick opens the connection again,
// quietly, and says the mode as before.
TEST_P(StatusBarMode, TheTickOpensAgainAConnectionWhoseDriverClosedWithoutItsOwner)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    TTarnStatusBar status(&m_bar);
    const QString userMode = status.PanelText(1);
    const test::ScopedScriptedMessages messages;
    const auto meetTheEnd = [this] {
        ASSERT_EQ(test::EndEverySession(m_db->connectionName()), QString());
        QSqlQuery straight(m_db->db());
        EXPECT_FALSE(straight.exec(u"select 1"_s));
        EXPECT_FALSE(m_db->db().isOpen()) << "the driver closes itself";
    };
    for (const bool underTransaction : {true, false}) {
        SCOPED_TRACE(underTransaction ? "under a transaction" : "outside a transaction");
        if (underTransaction) {
            TTransactionScope cut;
            meetTheEnd();
        } else {
            meetTheEnd();
        }
        status.SetPanelText(1, u"прежнее"_s);
        status.Tick();
        EXPECT_EQ(status.PanelText(1), userMode);
    }
    EXPECT_EQ(messages->Shown(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Both, StatusBarMode,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
