// The order editor: saving in one transaction, refusals, closing, and the ruler the document
// manager drives it through.

#include "order_test_pages.h"

#include <orders/edit_order.h>
#include <orders/edit_order_caption.h>
#include <orders/edit_order_ruler.h>

#include <documents/lookups/order_fillers.h>
#include <documents/manager/doc_lock.h>
#include <documents/services/order_services.h>
#include <documents/tests/other_session.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <shell/main_window.h>
#include <tests/support/held_commit.h>
#include <tests/support/menu_items.h>
#include <tests/support/test_databases.h>
#include <tests/support/wait_bound.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/custom_error_list.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/tests/modal_dialog.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/types.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using test::TTestBodyPage;
using test::TTestHeadPage;

class EditOrderTest : public test::OrderEditingTest
{
protected:
    QVariant OrderNumber(int docId) const
    {
        return Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, docId}});
    }
    QVariant DocNumber(int docId) const
    {
        return Value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}});
    }
};

TEST_P(EditOrderTest, ASaveWhoseSecondPageFailsKeepsNothingAndTheChangesForTheNextSave)
{
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
    PageOf<TTestBodyPage>(*editor.Views(), 1).SetContract(u"D-7"_s);
    // Another session wrote the body row meanwhile: the second page's insert hits its key.
    Exec(u"insert into order01 (doc_id, contr_num) values (:d, 'D-OTHER')"_s, {{u"d"_s, docId}});

    EXPECT_THROW(editor.Save(true), EDatabaseError);
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-%1"_s.arg(docId)));
    EXPECT_EQ(DocNumber(docId), QVariant(u"1"_s));
    EXPECT_EQ(ChangeRows(docId), 0);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.Saved());

    // Both pages' changes are still there for the next save.
    Exec(u"delete from order01 where doc_id = :d"_s, {{u"d"_s, docId}});
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(DocNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(Value(u"select contr_num from order01 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"D-7"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_TRUE(editor.Saved());
}

// The server ends the session in the middle of the save, inside the summary fillers' step
// whose other failures the save tolerates (a restart): the save stores nothing of it, not even
// its later half, and says in words that nothing was saved; the typed changes stay, and saving
// again stores them under the document's own lock, which stood meanwhile. A session ended while
// the clerk typed is found before the save and costs it nothing.
TEST_P(EditOrderTest, ASaveCutByTheServerIsSaidAndTheNextSaveStoresTheChanges)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    // The summary columns of order 01, as the program fills them after a save.
    auto fillers = std::make_unique<TFillFieldsForOrderList>();
    fillers->Register(u"01"_s, OrderFieldFiller(TOrderFillerKind::Order01));
    std::unique_ptr<TFillFieldsForOrderList> previous =
        SetFillFieldsForOrderList(std::move(fillers));
    const auto restore = qScopeGuard([&] { SetFillFieldsForOrderList(std::move(previous)); });
    // Held as the document manager holds it for an editor.
    const TDocLockScope own(docId, true);
    const QString ownLockId = HeldDocLockId(docId);
    ASSERT_FALSE(ownLockId.isEmpty());
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
    PageOf<TTestBodyPage>(*editor.Views(), 1).SetContract(u"D-7"_s);
    ASSERT_EQ(test::CutSessionAt(DU()->Connection(), u"update of depo_acc_code on orders"_s),
              QString());

    try {
        editor.Save(true);
        ADD_FAILURE() << "saved without a session";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(),
                  ConnectionLostText(u"Изменения не сохранены: сохраните документ еще раз."_s));
    }
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.Saved());
    EXPECT_NE(OrderNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(ChangeRows(docId), 0);

    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(Value(u"select contr_num from order01 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"D-7"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
    EXPECT_EQ(
        Value(u"select count(*) from locks where lock_id = :id"_s, {{u"id"_s, ownLockId}}).toInt(),
        1);
    EXPECT_FALSE(editor.IsModified());

    PageOf<TTestBodyPage>(*editor.Views(), 1).SetContract(u"D-8"_s);
    ASSERT_EQ(test::EndServerSession(DU()->Connection()), QString());
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(Value(u"select contr_num from order01 where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"D-8"_s));
    EXPECT_EQ(ChangeRows(docId), 2);
}

// The server's process of the window's session stops answering (SIGSTOP: the network works,
// so keep-alives and the user time-out hear nothing) just after the window's last statement, as
// the clerk saves: the save waits no longer than the bound, says so in words, stores nothing and
// keeps what was typed; once the process goes on, the next save stores it.
TEST_P(EditOrderTest, ASaveOnAServerThatStopsAnsweringEndsWithinTheBoundAndGoesThroughLater)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to wait for";
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
    const test::TWaitBound bound(std::chrono::seconds(2));
    const auto backend = pid_t(GetSQLValue(u"select pg_backend_pid()"_s).toLongLong());
    if (::kill(backend, SIGSTOP) != 0)
        GTEST_SKIP() << "the test may not stop the server's processes: " << std::strerror(errno);
    auto resume = qScopeGuard([backend] { ::kill(backend, SIGCONT); });
    QElapsedTimer waited;
    waited.start();
    try {
        editor.Save(true);
        ADD_FAILURE() << "saved on a server that does not answer";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(),
                  ConnectionLostText(u"Изменения не сохранены: сохраните документ еще раз."_s,
                                     u"Сервер базы данных не ответил за 2 с, соединение с ним "
                                     "прервано."_s));
    }
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.Saved());

    ::kill(backend, SIGCONT);
    resume.dismiss();
    // The program asks the server off this thread whether it answers again; it does at once.
    for (int tries = 0; tries < 100 && DU()->Db().AwaitsServer(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(DU()->Db().AwaitsServer());
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(ChangeRows(docId), 1) << "the cut save stored nothing";
}

// What a save's failure says to the clerk: its words, whether it ended the connection; what
// a save that went through returns.
static std::pair<QString, bool> eotSaveWords(TfrmEditOrder &editor)
{
    try {
        return {editor.Save(true) ? u"<saved>"_s : u"<refused>"_s, false};
    } catch (const EDatabaseError &e) {
        return {e.Message(), e.ConnectionLost()};
    }
}

// The server holds the save's COMMIT past the bound (as with a synchronous standby that does
// not answer, or a disk that hangs at its flush): whether it is applied only the server knows,
// and the clerk reads that it is not known yet, again at a second OK while the server still
// holds it; that OK stores nothing. Once the server has ended it, the next OK says what it did
// and does nothing else. Stored: the window holds no change any more, and a further OK stores
// nothing, no second change-log row. Refused: the changes are still in the window, and the OK
// after stores them once.
TEST_P(EditOrderTest, ASaveWhoseCommitTheServerHoldsIsToldAsTheServerSays)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to hold a commit";
    const test::TWaitBound bound(std::chrono::seconds(2));
    const QString notKnownYet =
        u"Сервер базы данных не ответил за 2 с, соединение с ним прервано. Сохранены ли "
        "изменения, станет известно, когда сервер ответит: программа скажет об этом при "
        "следующем сохранении.\rСоединение будет восстановлено при следующем действии."_s;
    const QString stillHeld =
        u"Сервер базы данных еще не завершил сохранение изменений, прерванное потерей "
        "соединения. Сохранены ли они, программа скажет при следующем сохранении; это действие "
        "не выполнено."_s;
    struct Case
    {
        const char *name;
        bool stored;
        QString said;
    };
    const Case cases[] = {
        {"stored", true,
         u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, "
         "сохранены. Это действие не выполнено: повторите его, если оно еще нужно."_s},
        {"refused", false,
         u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, не "
         "сохранены. Это действие не выполнено: повторите его."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
        TfrmEditOrder editor(m_factory);
        editor.OpenDocument(docId);
        PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
        test::THeldCommit held(DU()->Connection(), u"s_change_log"_s);
        ASSERT_EQ(held.Error(), QString());

        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(eotSaveWords(editor), std::pair(notKnownYet, true));
        EXPECT_LT(waited.elapsed(), 3000);
        EXPECT_TRUE(held.Holding());
        EXPECT_TRUE(editor.IsModified());
        // The server answers others at once: the program's probe hears it.
        for (int tries = 0; tries < 100 && DU()->Db().AwaitsServer(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(eotSaveWords(editor), std::pair(stillHeld, true));
        EXPECT_EQ(ChangeRows(docId), 0);

        ASSERT_EQ(c.stored ? held.Release() : held.Refuse(), QString());
        EXPECT_EQ(eotSaveWords(editor), std::pair(c.said, true));
        EXPECT_EQ(ChangeRows(docId), c.stored ? 1 : 0);
        EXPECT_EQ(editor.IsModified(), !c.stored);
        EXPECT_EQ(eotSaveWords(editor), std::pair(u"<saved>"_s, false));
        EXPECT_EQ(ChangeRows(docId), 1);
        EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
        EXPECT_FALSE(editor.IsModified());
    }
}

// The session's login loses its access to the database while the editor is open (as a deleted
// user's does): the save is refused as a closed access, not as a fault, stores nothing and keeps
// what was typed; with the access back, the same save stores it.
TEST_P(EditOrderTest, ASaveOfALoginWhoseAccessWasTakenKeepsWhatWasTyped)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no logins";
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
    const QString role = u"tarn_no_access_"_s + QString::number(QCoreApplication::applicationPid());
    ExecSQL(u"create role "_s + role);
    const auto dropRole = qScopeGuard([this, &role] {
        ExecSQL(u"reset role"_s);
        Exec(u"drop role "_s + role);
    });
    ExecSQL(u"set role "_s + role);

    try {
        editor.Save(true);
        ADD_FAILURE() << "saved without access";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(IsAccessLost(e)) << e.Message().toStdString();
    }
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.Saved());

    ExecSQL(u"reset role"_s);
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
}

TEST_P(EditOrderTest, AFailingSummaryFillerDoesNotUndoTheSave)
{
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s});
    // The filler of order type 01 reads the securities list, which is gone.
    Exec(u"alter table order_sec rename to order_sec_gone"_s);
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);

    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-NEW"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
}

TEST_P(EditOrderTest, APageRefusingToSaveLeavesEveryPageUnsaved)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_refuse"_s});
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);

    EXPECT_FALSE(editor.Save(true));
    EXPECT_EQ((*m_messages)->Shown(),
              QStringList{u"Документ невозможно сохранить.\rНе указан договор"_s});
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-%1"_s.arg(docId)));
    EXPECT_EQ(ChangeRows(docId), 0);
    EXPECT_TRUE(editor.IsModified());
}

// The editor's copy of the main window's directory menu: the main menu without the
// dictionary update and the separator before it, whose window must not open from inside the
// modal editor; an item whose window the program cannot open is disabled there as in the main
// menu, and follows the main menu's item; an enabled one runs the main window's action.
// A save writes only under the lock its editor was opened under: when an administrator removed
// it and another workstation saved its own change meanwhile, or the document went, the save
// writes nothing, says why, and the window stays open with what was typed.
TEST_P(EditOrderTest, ASaveWhoseLockIsGoneWritesNothingAndKeepsTheWindowOpen)
{
    struct Case
    {
        const char *name;
        std::function<void(int docId)> meanwhile;
        QString said;
        bool otherSaved;
    };
    const Case cases[] = {
        {"lock removed, the other workstation saved",
         [this](int docId) {
             Exec(u"delete from locks where param = :p"_s, {{u"p"_s, QString::number(docId)}});
             test::TOtherSession other(m_db->connectionName(), {3, u"WS-C"_s});
             EXPECT_EQ(other.Run([docId] {
                 TDocLockScope lock(docId, true);
                 ExecSQLFmt(u"update orders set contr_d_id = 'N-OTHER' where doc_id = :d"_s,
                            {{u"d"_s, docId}});
             }),
                       QString());
         },
         u"не сохранен: блокировка документа, под которой он был открыт, снята"_s, true},
        {"document deleted",
         [this](int docId) {
             Exec(u"delete from documents where doc_id = :d"_s, {{u"d"_s, docId}});
         },
         u"не сохранен: его больше нет в базе данных"_s, false},
    };
    SettingsStore()->SetStr(u"ComputerName"_s, u"WS-A"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s});
        TDocLockScope lock(docId, true);
        ASSERT_TRUE(lock.Granted());
        TfrmEditOrder editor(m_factory);
        editor.OpenDocument(docId);
        PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-MINE"_s);
        c.meanwhile(docId);
        const qsizetype shownBefore = (*m_messages)->Shown().size();

        EXPECT_FALSE(editor.Save(true));
        editor.done(QDialog::Accepted);

        const QStringList shown = (*m_messages)->Shown().mid(shownBefore);
        ASSERT_EQ(shown.size(), 2);
        for (const QString &text : shown)
            EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
        EXPECT_EQ(OrderNumber(docId), QVariant(c.otherSaved ? u"N-OTHER"_s : u"N-%1"_s.arg(docId)));
        EXPECT_EQ(ChangeRows(docId), 0);
        EXPECT_TRUE(editor.IsModified());
        EXPECT_FALSE(editor.Saved());
        EXPECT_FALSE(editor.HasModalResult()) << "the window stays open";
    }
}

// The administrator deletes the clerk on his own workstation while the clerk's editor is open:
// the save, and OK of the window, are refused in words, write nothing and leave the window open
// with what was typed. The status is read at each save: taken back, the same typed data is saved.
TEST_P(EditOrderTest, ASaveOfAUserDeletedMeanwhileWritesNothingAndKeepsWhatWasTyped)
{
    Exec(u"insert into s_users (user_id, user_code, user_name, user_status) "
         "values (:u, 'CLERK2', 'Кассир второй', 'A')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s});
    TDocLockScope lock(docId, true);
    ASSERT_TRUE(lock.Granted());
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-TYPED"_s);
    test::TOtherSession administrator(m_db->connectionName(), {1, u"WS-ADM"_s});
    const auto setStatus = [&](const QString &status) {
        EXPECT_EQ(administrator.Run([status] {
            ExecSQLFmt(u"update s_users set user_status = :s where user_id = :u"_s,
                       {{u"s"_s, status}, {u"u"_s, test::kDocTestUserId}});
        }),
                  QString());
    };
    setStatus(u"D"_s);
    const qsizetype shownBefore = (*m_messages)->Shown().size();

    EXPECT_FALSE(editor.Save(true));
    editor.done(QDialog::Accepted);

    const QString said = u"Документ не сохранен. Пользователь «Кассир второй» удален "
                         "администратором: действия от его имени больше невозможны. Введенные "
                         "данные остались в окне."_s;
    EXPECT_EQ((*m_messages)->Shown().mid(shownBefore), QStringList({said, said}));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-%1"_s.arg(docId)));
    EXPECT_EQ(ChangeRows(docId), 0);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.Saved());
    EXPECT_FALSE(editor.HasModalResult()) << "the window stays open";

    setStatus(u"A"_s);
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-TYPED"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
}

// The lock standing, the same save goes through.
TEST_P(EditOrderTest, ASaveUnderItsStandingLockWrites)
{
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s});
    TDocLockScope lock(docId, true);
    TfrmEditOrder editor(m_factory);
    editor.OpenDocument(docId);
    PageOf<TTestHeadPage>(*editor.Views(), 0).SetField(u"contr_d_id"_s, u"N-MINE"_s);
    EXPECT_TRUE(editor.Save(true));
    EXPECT_EQ(OrderNumber(docId), QVariant(u"N-MINE"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
}

TEST_P(EditOrderTest, DirectoryMenuIsTheMainMenuWithoutTheUpdate)
{
    const int docId = AddOrder(u"01"_s, TDocStatus::dsEdit, {u"T_head"_s});
    const auto copyOf = [](const QMenu &menu, const QString &text) -> QAction * {
        for (QAction *item : menu.actions()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    };
    int updatesShown = 0;
    // The main window's exchange commands: only the update window is counted here.
    class TUpdateCounter final : public IExchangeCommands
    {
    public:
        explicit TUpdateCounter(int &shown)
            : m_shown(shown)
        {}
        void ReceiveDocuments(const std::function<void()> &) override {}
        void ShowSendForm(QWidget *) override {}
        void ShowApplyUpdateForm(std::function<void()>) override { ++m_shown; }
        void SendOrderStateRequest() override {}
        void ToggleOnlineMode() override {}
        bool OnlineModeRunning() const override { return false; }
        void ShowSecurityRemains() override {}

    private:
        int &m_shown;
    };
    // The main window's directory windows: every kind available, the opened ones recorded.
    class TOpenedDirectories final : public IDirectoryWindows
    {
    public:
        explicit TOpenedDirectories(QList<int> &opened)
            : m_opened(opened)
        {}
        void Show(int directoryType) override { m_opened.append(directoryType); }
        bool Available(int) const override { return true; }

    private:
        QList<int> &m_opened;
    };

    for (const bool directoriesOpen : {false, true}) {
        SCOPED_TRACE(directoriesOpen ? "directory windows installed" : "no directory window");
        QList<int> opened;
        std::unique_ptr<IDirectoryWindows> directories;
        if (directoriesOpen)
            directories = std::make_unique<TOpenedDirectories>(opened);
        TfrmMain main(nullptr, std::make_unique<TUpdateCounter>(updatesShown),
                      std::move(directories));
        const QMenu &source = main.DirectoriesMenu();
        QStringList expected = test::VisibleMenuItems(source);
        ASSERT_GE(expected.size(), 2);
        EXPECT_EQ(expected.mid(expected.size() - 2),
                  (QStringList{u"-"_s, u"Обновление справочников"_s}));
        expected.resize(expected.size() - 2);

        TfrmEditOrder editor(m_factory, main.EditorHost());
        editor.OpenDocument(docId);
        const QMenu &menu = *editor.findChild<QMenu *>(u"pmDirectories"_s);
        EXPECT_EQ(test::VisibleMenuItems(menu), expected);
        QAction *update = copyOf(menu, u"Обновление справочников"_s);
        ASSERT_NE(update, nullptr);
        update->trigger();
        EXPECT_EQ(updatesShown, 0);

        QAction *securities = copyOf(menu, u"Ценные бумаги"_s);
        ASSERT_NE(securities, nullptr);
        EXPECT_EQ(securities->isEnabled(), directoriesOpen);
        if (!directoriesOpen)
            continue;
        securities->trigger();
        EXPECT_EQ(opened, QList<int>{1});
        // The main menu's item closes: the copy follows.
        main.findChild<QAction *>(u"acDirSecurity"_s)->setEnabled(false);
        EXPECT_FALSE(securities->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EditOrderTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The ruler as the document manager reaches it.
class EditOrderRulerTest : public test::OrderEditingTest
{
protected:
    void SetUp() override
    {
        OrderEditingTest::SetUp();
        if (m_ready)
            OrderServices().EditOrderRuler = std::make_unique<TEditOrderRuler>(m_factory, nullptr);
    }
    void TearDown() override
    {
        OrderServices().EditOrderRuler.reset();
        OrderEditingTest::TearDown();
    }
    static IEditOrderRuler &Ruler() { return *OrderServices().EditOrderRuler; }
    static TfrmEditOrder &Editor(QDialog *dialog) { return *qobject_cast<TfrmEditOrder *>(dialog); }
};

TEST_P(EditOrderRulerTest, ClosingAModifiedDocumentAsksToSave)
{
    struct Case
    {
        const char *name;
        std::vector<int> answers; // to the question, in turn, one per closing attempt
        bool edited;
        bool saved;
    };
    const Case cases[] = {
        {"No drops the changes", {IDNO}, false, false},
        {"Yes saves them", {IDYES}, true, true},
        {"Cancel keeps the window, No then drops", {IDCANCEL, IDNO}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s});
        for (int answer : c.answers)
            (*m_messages)->QueueAnswer(answer);
        const qsizetype shownBefore = (*m_messages)->Shown().size();
        int stillOpen = 0;
        test::WhenModalShown([&](QDialog *dialog) {
            PageOf<TTestHeadPage>(*Editor(dialog).Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
            for (size_t i = 0; i < c.answers.size(); ++i) {
                dialog->reject();
                stillOpen += dialog->isVisible() ? 1 : 0;
            }
        });
        EXPECT_EQ(Ruler().EditDocument(docId, false), c.saved);
        EXPECT_EQ(stillOpen, int(c.answers.size()) - 1);
        EXPECT_EQ((*m_messages)->Shown().mid(shownBefore),
                  QStringList(qsizetype(c.answers.size()), u"Данные были изменены. Сохранить?"_s));
        EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, docId}}),
                  QVariant(c.edited ? u"N-NEW"_s : u"N-%1"_s.arg(docId)));
        EXPECT_FALSE(Ruler().HasEditor());
    }
}

TEST_P(EditOrderRulerTest, ADocumentInCheckOpensReadOnlyAndNeverAsks)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsCheck, {u"T_head"_s});
    QString caption;
    test::WhenModalShown([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        Editor(dialog).Views()->GetView(0)->SetModified();
        dialog->reject();
    });
    EXPECT_FALSE(Ruler().EditDocument(docId, false));
    EXPECT_EQ(caption,
              u"Поручение №N-%1 от 01.03.2024, операция 10  [Только просмотр]"_s.arg(docId));
    EXPECT_EQ((*m_messages)->Shown(), QStringList());
}

TEST_P(EditOrderRulerTest, EditDoneSavesSilentlyAndEndsTheEditorWithYes)
{
    EXPECT_TRUE(Ruler().EditDone(true)); // no editor: nothing to save
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s});
    int paramsDocId = 0;
    bool done = false;
    test::WhenModalShown([&](QDialog *dialog) {
        paramsDocId = GetEditedOrderParams() ? GetEditedOrderParams()->GetInt(u"DocID"_s) : 0;
        PageOf<TTestHeadPage>(*Editor(dialog).Views(), 0).SetField(u"contr_d_id"_s, u"N-NEW"_s);
        done = Ruler().EditDone(true);
    });
    EXPECT_TRUE(Ruler().EditDocument(docId, true));
    EXPECT_TRUE(done);
    EXPECT_EQ(paramsDocId, docId);
    EXPECT_EQ(GetEditedOrderParams(), nullptr);
    EXPECT_EQ(Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, docId}}),
              QVariant(u"N-NEW"_s));
    EXPECT_EQ(ChangeRows(docId), 1);
    EXPECT_EQ((*m_messages)->Shown(), QStringList());
}

TEST_P(EditOrderRulerTest, ACleanCheckSaysSoWithoutShowingAWindow)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});

    EXPECT_TRUE(Ruler().CheckDocument(docId, true));
    EXPECT_EQ(TTestBodyPage::ChecksRun, 1);
    EXPECT_FALSE(TTestBodyPage::CheckedWhileVisible);
    EXPECT_EQ((*m_messages)->Shown(), QStringList{u"Ошибок не обнаружено."_s});
    EXPECT_FALSE(Ruler().HasEditor());
    // Nothing was opened for editing: the body row the page appended was never written.
    EXPECT_EQ(Value(u"select count(*) from order01"_s), QVariant(0));
}

// A check from the document list that the clerk stops to fix ("Исправить") opens the document
// made for the check, and its activation shows the findings again.
TEST_P(EditOrderRulerTest, ACheckStoppedToFixOpensTheDocumentOnItsFindings)
{
    const int docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {u"T_head"_s, u"T_body"_s});
    TTestBodyPage::Finding = u"Договор не найден"_s;
    QString openedOn;
    test::WhenModalShown([&](QDialog *box) {
        ASSERT_EQ(box->objectName(), u"frmExtDialog"_s);
        box->findChild<QPushButton *>(u"OKBtn"_s)->click(); // "Исправить"
    });
    test::WhenModalOfTypeShown<TfrmEditOrder>([&](TfrmEditOrder *editor) {
        QCoreApplication::processEvents();
        if (TfrmCustomErrorList *errors = SyntaxChecker().ErrorWindow();
            errors && errors->isVisible())
            openedOn = errors->GetErrorsText();
        editor->reject();
    });
    EXPECT_FALSE(Ruler().CheckDocument(docId, false));
    EXPECT_TRUE(openedOn.contains(u"Договор не найден"_s)) << openedOn.toStdString();
    EXPECT_FALSE(Ruler().HasEditor());
    SyntaxChecker().EndCheck();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EditOrderRulerTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(EditOrderCaption, TellsTheKindNumberDateOperationAndMode)
{
    struct Case
    {
        TDocType kind;
        const char16_t *orderType;
        bool readOnly;
        const char16_t *expected;
    };
    const Case cases[] = {
        {TDocType::dtOrder, u"10", false,
         u"Поручение №7 от 01.03.2024, операция 10  [Редактирование]"},
        {TDocType::dtOrder, u"62", true,
         u"Распоряжение по сбору списка №7 от 01.03.2024, операция 62  [Только просмотр]"},
        {TDocType::dtOrder, u"ASADVICE", false,
         u"Уведомление о согласии №7 от 01.03.2024  [Редактирование]"},
        {TDocType::dtPattern, u"10", false, u"Шаблон поручения депо"},
        {TDocType::dtTranzit, u"2SELL4RU", true,
         u"Договор/подписной лист №7 от 01.03.2024,  [Только просмотр] . Заключен"},
        {TDocType::dtCorpAct, u"", false, u"Корпоративное действие  CA-1, 01.03.2024 "},
    };
    for (const Case &c : cases) {
        TParamStore params;
        params.SetStr(u"DocType"_s, DocTypeToStr(c.kind));
        params.SetStr(u"OrderTypeId"_s, QString::fromUtf16(c.orderType));
        params.SetStr(u"OrderType"_s, QString::fromUtf16(c.orderType));
        params.SetStr(u"TranzitType"_s, QString::fromUtf16(c.orderType));
        params.SetBool(u"ReadOnly"_s, c.readOnly);
        params.SetBool(u"AGREED"_s, true);
        params.SetStr(u"DocNum"_s, u"7"_s);
        params.SetStr(u"DocDate"_s, u"01.03.2024"_s);
        params.SetStr(u"Reference"_s, u"CA-1"_s);
        EXPECT_EQ(EditOrderCaption(c.kind, params), QString::fromUtf16(c.expected));
    }
    EXPECT_EQ(EditOrderCaption(TDocType::dtReport, TParamStore()), std::nullopt);
}

} // namespace tarn
