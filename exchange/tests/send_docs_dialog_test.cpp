// The manual send dialog: what it lists, what it sends, and the test choice that lasts until the
// program ends.

#include "send_run_fixture.h"
#include "road/road_program.h"

#include <exchange/widgets/outgoing/send_docs_dialog.h>

#include <crypto/pse_password_prompt.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/column_fit.h>
#include <ui/grid/filtered_grid.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class SendDocsDialog : public SendRunFixture
{
protected:
    void SetUp() override
    {
        SendRunFixture::SetUp();
        if (IsSkipped())
            return;
        // The program's folder transport; the setting makes it active.
        m_sender = std::make_unique<TProgramFolderSender>(m_env->Manager());
        SettingsStore()->SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
        SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, File(u"out"_s));
        for (const QString &type : {u"31"_s, u"51"_s}) {
            ExecSQLFmt(u"delete from order_codes where order_type_id = :t"_s, {{u"t"_s, type}});
            ExecSQLFmt(u"insert into order_codes (order_type_id, order_name) values (:t, :n)"_s,
                       {{u"t"_s, type}, {u"n"_s, QString(u"Поручение "_s + type)}});
        }
    }
    void TearDown() override
    {
        m_sender.reset();
        SendRunFixture::TearDown();
    }

    // A transit document in SEND, of a type the order codes do not list.
    int AddTransit()
    {
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (50, 'QVT0STND', 'Y')"_s);
        const int docId = InsertDocument(TDocType::dtTranzit, u"Т-1"_s, TDocStatus::dsSend,
                                         QDateTime::currentDateTime());
        ExecSQLFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current) "
                   "values (:d, 50, 'Y')"_s,
                   {{u"d"_s, docId}});
        return docId;
    }

    std::unique_ptr<TProgramFolderSender> m_sender;
    TShotFolder m_shots;
};

TEST_P(SendDocsDialog, ListsOrdersAndSendsEverythingWaiting)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int b = AddOrder(u"b.xml"_s, 202);
    AddOrder(u"kept.xml"_s, 7, TDocStatus::dsEdit);
    const int transit = AddTransit();

    TSendDocsForm form;
    EXPECT_EQ(form.windowTitle(), u"Отправка документов в ЖВТ (через папки)"_s)
        << form.windowTitle().toStdString();
    TQVTQuery &orders = form.Orders();
    ASSERT_EQ(orders.RecordCount(), 2);
    orders.First();
    EXPECT_EQ(orders.GetStr(u"order_kind"_s), u"31 Поручение 31"_s);
    EXPECT_EQ(form.Documents().Count(), 3);
    auto *sendOrders = form.findChild<QCheckBox *>(u"cbxSendOrders"_s);
    auto *send = form.findChild<QPushButton *>(u"btnSend"_s);
    EXPECT_TRUE(sendOrders->isChecked() && sendOrders->isEnabled());
    EXPECT_TRUE(send->isEnabled());
    form.resize(538, 420);
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(form, u"send_docs"_s)));

    form.findChild<QCheckBox *>(u"cbxSendTestMessage"_s)->setChecked(true);
    form.btnSendClick();
    for (int docId : {a, b})
        EXPECT_EQ(Status(docId), u"WCONF"_s);
    // The transit document went too (it has no files: its package is the covering letter).
    EXPECT_NE(Status(transit), u"SEND"_s);
    EXPECT_TRUE(SettingsStore()->GetBool(u"TestMessages"_s));
    if (auto *ini = dynamic_cast<TINIParamStore *>(SettingsStore())) {
        EXPECT_FALSE(ini->IsSaved(u"TestMessages"_s));
    }
    EXPECT_FALSE(QDir(File(u"out"_s)).entryList(QDir::Files).isEmpty());
}

// The type of each document shows whole, however long its name: the dialog widens for it up to
// its bound (two thirds of the screen), and the column takes the list's room. The test's screen
// is 800×600; at 1,280×800 the dialog may be 853 pixels wide, which the picture shows.
TEST_P(SendDocsDialog, TheDocumentTypeShowsWhole)
{
    ExecSQL(u"delete from order_codes where order_type_id = 'QVT0STND'"_s);
    ExecSQL(u"insert into order_codes (order_type_id, order_name, doc_type) values "
            "('QVT0STND', 'Нетипизированный документ для передачи участнику транзита', "
            "'TRANZIT')"_s);
    AddOrder(u"a.xml"_s, 7);
    AddTransit();
    TSendDocsForm form;
    form.show();
    QCoreApplication::processEvents();
    auto *grid = form.findChild<TFiltereddxDBGrid *>(u"grdOrders"_s);
    ASSERT_NE(grid, nullptr);
    const int kind = grid->ModelColumnOf(grid->ColumnOfField(u"order_kind"_s));
    ASSERT_GE(kind, 0);
    const int whole = SampleTextWidth(*grid, kind, grid->font(), 10);
    const auto shownWhole = [&] {
        return grid->columnWidth(kind) >= whole && grid->horizontalScrollBar()->maximum() == 0;
    };
    // On the test's screen the dialog stands at its bound, the column taking what it can.
    EXPECT_TRUE(shownWhole() || form.width() == form.maximumWidth()) << form.width();
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    // The bound on a screen of 1,280×800.
    form.setMaximumSize(1280 * 2 / 3, 800 * 2 / 3);
    form.resize(form.maximumSize());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownWhole()) << grid->columnWidth(kind) << " < " << whole;
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.SaveWithTitleBar(form, u"send_docs_types"_s)));
}

// A run that failed (the outgoing folder cannot be written) leaves the dialog open with its
// orders: the next "Отправить" sends them, and nothing says there is nothing to send.
TEST_P(SendDocsDialog, AFailedRunKeepsTheOrdersForTheNextSend)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int b = AddOrder(u"b.xml"_s, 202);
    const QString out = File(u"out"_s);
    QDir(out).removeRecursively();
    QFile blocker(out);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder should be";
    blocker.close();

    TSendDocsForm form;
    EXPECT_ANY_THROW(form.btnSendClick());
    EXPECT_EQ(Status(a), u"SEND"_s);
    EXPECT_EQ(form.Orders().RecordCount(), 2);

    ASSERT_TRUE(QFile::remove(out));
    form.btnSendClick();
    EXPECT_FALSE(m_messages->Shown().contains(u"Нечего посылать"_s))
        << m_messages->Shown().join(u'|').toStdString();
    for (int docId : {a, b})
        EXPECT_EQ(Status(docId), u"WCONF"_s);
}

// Transit documents alone are not listed: nothing can be sent from the dialog.
TEST_P(SendDocsDialog, OnlyTransitDocumentsLeaveNothingToSendHere)
{
    AddTransit();
    TSendDocsForm form;
    EXPECT_EQ(form.Orders().RecordCount(), 0);
    auto *sendOrders = form.findChild<QCheckBox *>(u"cbxSendOrders"_s);
    EXPECT_FALSE(sendOrders->isChecked());
    EXPECT_FALSE(sendOrders->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton *>(u"btnSend"_s)->isEnabled());
    // Forced, the run finds nothing to send and says so.
    form.btnSendClick();
    EXPECT_TRUE(m_messages->Shown().contains(u"Нечего посылать"_s))
        << m_messages->Shown().join(u'|').toStdString();
}

// Another clerk moves the listed orders while the dialog is open: one back to signing, one
// into the archive, one deleted. "Отправить" finds nothing to send and says what became of
// each order the list still shows, and who moved it.
TEST_P(SendDocsDialog, NothingToSendSaysWhatBecameOfTheListedOrders)
{
    const int returned = AddOrder(u"a.xml"_s, 7);
    const int archived = AddOrder(u"b.xml"_s, 202);
    const int deleted = AddOrder(u"c.xml"_s, 7);
    TSendDocsForm form;
    ASSERT_EQ(form.Orders().RecordCount(), 3);

    ExecSQL(u"insert into s_users (user_id, user_code, user_name, user_status) "
            "values (31, 'ivanov', 'Иванов', 'A')"_s);
    ExecSQLFmt(u"update documents set doc_status = 'SIGN' where doc_id = :d"_s,
               {{u"d"_s, returned}});
    ExecSQLFmt(u"insert into s_change_log (doc_id, event_id, user_id, p1, p2) "
               "values (:d, 'CHANGESTATUS', 31, 'SEND', 'SIGN')"_s,
               {{u"d"_s, returned}});
    ExecSQLFmt(u"update documents set keep_status = 'ARCHIVE' where doc_id = :d"_s,
               {{u"d"_s, archived}});
    for (const QString &table : {u"doc_file"_s, u"orders"_s, u"documents"_s})
        ExecSQLFmt(u"delete from "_s + table + u" where doc_id = :d"_s, {{u"d"_s, deleted}});
    form.btnSendClick();

    EXPECT_EQ(m_messages->Shown().last(),
              u"Нечего посылать\rПоручения списка больше не ждут отправки: пока окно было "
              "открыто, их состояние изменили.\r№ a.xml — в состоянии «Подпись» (пользователь "
              "«Иванов»)\r№ b.xml — перенесен в архив\r№ c.xml — удален"_s);
    EXPECT_EQ(Status(returned), u"SIGN"_s);
}

// The dialog lists three orders; another clerk takes two of them back before "Отправить". The
// third goes, and the box counts it against the three the clerk was shown and names the two,
// in the list's order, with what became of them: it never says the documents were sent.
TEST_P(SendDocsDialog, TheBoxCountsAgainstTheOrdersTheDialogListed)
{
    const int first = AddOrder(u"a.xml"_s, 7);
    const int second = AddOrder(u"b.xml"_s, 7);
    const int third = AddOrder(u"c.xml"_s, 202);
    TSendDocsForm form;
    ASSERT_EQ(form.Orders().RecordCount(), 3);
    for (const int docId : {second, first})
        ExecSQLFmt(u"update documents set doc_status = 'EDIT' where doc_id = :d"_s,
                   {{u"d"_s, docId}});
    QString box;
    const auto previousBox = std::exchange(
        MessageWidgetHooks().ShowExtDialog,
        [&box](const QString &text, const QString &, unsigned, bool, bool) {
            box = text;
            return IDOK;
        });
    const auto restoreBox =
        qScopeGuard([&previousBox] { MessageWidgetHooks().ShowExtDialog = previousBox; });
    m_sender->Sender().ShowResult = true;
    const auto quiet = qScopeGuard([this] { m_sender->Sender().ShowResult = false; });

    form.btnSendClick();

    EXPECT_EQ(Status(third), u"WCONF"_s);
    EXPECT_TRUE(box.startsWith(u"Успешно отправлено документов: 1 из 3, остальные не "
                               "отправлены\r\r"_s))
        << box.toStdString();
    EXPECT_FALSE(box.contains(u"Документы успешно отправлены"_s)) << box.toStdString();
    const qsizetype a = box.indexOf(u"Документ № a.xml не отправлен: документ в состоянии"_s);
    const qsizetype b = box.indexOf(u"Документ № b.xml не отправлен: документ в состоянии"_s);
    EXPECT_GT(a, 0) << box.toStdString();
    EXPECT_GT(b, a) << box.toStdString();
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
}

// While the store's password is asked, the program holds no exchange lock: a clerk who leaves
// the question open keeps nobody else from sending or receiving.
TEST_P(SendDocsDialog, NoExchangeLockIsHeldWhileThePasswordIsAsked)
{
    const int docId = AddOrder(u"a.xml"_s, 7);
    TSendDocsForm form;
    m_env->Manager().Uninitialize();
    TPsePasswordPrompt typed;
    int held = -1;
    typed = SetPsePasswordPrompt([&](const QString &store) {
        held = Count(u"select count(*) from locks where lock_type = 'RECEIVE_SEND'"_s);
        return typed(store);
    });
    const auto restore = qScopeGuard([&typed] { SetPsePasswordPrompt(typed); });

    form.btnSendClick();

    EXPECT_EQ(held, 0);
    EXPECT_EQ(Status(docId), u"WCONF"_s);
}

// The right is read when "Отправить" is pressed, not when the dialog opened: taken away while
// it is open, or its user deleted, the send is refused in words and nothing leaves; given back,
// the same button sends.
TEST_P(SendDocsDialog, SendReadsTheRightAsItIsPressed)
{
    struct Case
    {
        const char *name;
        QString takeAway;
        QString giveBack;
        QString said;
    };
    // The fixture's user is the database's administrator, who holds every right through his
    // group.
    const Case cases[] = {
        {"the right taken away",
         u"delete from s_perm_items where object_id = -1 and permission_id = 'SENDRECIEVEDOCS'"_s,
         u"insert into s_perm_items (object_id, permission_id, relation_kind) "
         "values (-1, 'SENDRECIEVEDOCS', 1)"_s,
         u"У Вас нет прав для совершения этой операции"_s},
        {"the user deleted", u"update s_users set user_status = 'D' where user_id = 1"_s,
         u"update s_users set user_status = 'A' where user_id = 1"_s,
         u"Пользователь «Администратор» удален администратором: действия от его имени больше "
         "невозможны"_s},
    };
    const auto packagesOut = [this] { return QDir(File(u"out"_s)).entryList(QDir::Files).size(); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddOrder(QString::fromLatin1(c.name).replace(u' ', u'_') + u".xml"_s, 7);
        TSendDocsForm form;
        ExecSQL(c.takeAway);
        const qsizetype shownBefore = m_messages->Shown().size();
        const qsizetype packagesBefore = packagesOut();

        form.btnSendClick();

        EXPECT_EQ(m_messages->Shown().mid(shownBefore), QStringList{c.said});
        EXPECT_EQ(Status(docId), u"SEND"_s);
        EXPECT_EQ(packagesOut(), packagesBefore);
        EXPECT_TRUE(form.findChild<QPushButton *>(u"btnSend"_s)->isEnabled());
        ExecSQL(c.giveBack);
        form.btnSendClick();
        EXPECT_EQ(Status(docId), u"WCONF"_s);
        EXPECT_GT(packagesOut(), packagesBefore);
    }
}

// The user is deleted while his send waits at the store's password question (his right to send
// read at the button already): once he types it, the run claims its documents, reads his
// standing in its transaction and stops in words before anything leaves; the order waits to be
// sent, and no claim or send lock stays.
TEST_P(SendDocsDialog, AUserDeletedAtThePasswordQuestionSendsNothingAndReadsWhy)
{
    const int docId = AddOrder(u"a.xml"_s, 7);
    TSendDocsForm form;
    m_env->Manager().Uninitialize();
    TPsePasswordPrompt typed;
    typed = SetPsePasswordPrompt([&typed](const QString &store) {
        ExecSQL(u"update s_users set user_status = 'D' where user_id = 1"_s);
        return typed(store);
    });
    const auto restore = qScopeGuard([&typed] { SetPsePasswordPrompt(typed); });

    try {
        form.btnSendClick();
        ADD_FAILURE() << "a deleted user's send went on";
    } catch (const ERefusal &e) {
        EXPECT_EQ(e.Message(), u"Документы не отправлены: Пользователь «Администратор» удален "
                               "администратором: действия от его имени больше невозможны"_s);
    }
    EXPECT_EQ(Status(docId), u"SEND"_s);
    EXPECT_TRUE(QDir(File(u"out"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(Count(u"select count(*) from files where file_type = 'PACKAGE'"_s), 0);
    EXPECT_EQ(Count(u"select count(*) from locks where lock_type in ('DOC_SEND', "
                    "'RECEIVE_SEND')"_s),
              0);
}

INSTANTIATE_TEST_SUITE_P(Db, SendDocsDialog,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
