// The main road of one order through the exchange folder, as a clerk drives it: made in the
// new-document dialog, filled through its page, finished, checked, signed, sent with the send
// dialog; the depository answers; the receive imports the notice. Then the refused order and
// the answers that must import nothing.

#include "order_road_fixture.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>

#include <QDir>

#include <functional>
#include <vector>

#include <optional>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST_P(OrderRoadTest, AcceptedOrderEndsAcceptWithTheNoticeLinked)
{
    const int docId = NewFilledOrder();
    ASSERT_EQ(Status(docId), u"EDIT"_s);
    ASSERT_TRUE(FinishAndSign(docId));
    ASSERT_EQ(Status(docId), u"SEND"_s);

    SendWithDialog();
    ASSERT_EQ(Status(docId), u"WCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
    const QStringList sent = QDir(File(u"out"_s)).entryList(QDir::Files);
    ASSERT_EQ(sent.size(), 1) << sent.join(u' ').toStdString();

    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    const QStringList answer = m_peer->Lines().first().split(u' ');
    EXPECT_EQ(answer.value(0), m_number);
    EXPECT_EQ(answer.value(1), u"ACCEPT"_s);

    Receive();
    EXPECT_EQ(Status(docId), u"ACCEPT"_s) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(GetSQLValueFmt(u"select reg_n from orders where doc_id = :d"_s, {{u"d"_s, docId}})
                  .toString(),
              answer.value(2));
    EXPECT_EQ(StatusMoves(docId),
              (QStringList{u"CHANGESTATUS EDIT>CHECK"_s, u"CHANGESTATUS CHECK>SIGN"_s,
                           u"CHANGESTATUS SIGN>SEND"_s, u"CHANGESTATUS SEND>WCONF"_s,
                           u"CHANGESTATUS WCONF>ACCEPT"_s}));
    EXPECT_TRUE(AnswerText(docId).contains(u"<reg_no>"_s + answer.value(2) + u"</reg_no>"))
        << AnswerText(docId).toStdString();
    // A second receive finds nothing more, and the order stays where it is.
    Receive();
    EXPECT_EQ(Status(docId), u"ACCEPT"_s);
    EXPECT_EQ(StatusMoves(docId).size(), 5);
}

// The depository answers the accepted order with its notice and then with a report: the
// refusal form "GS001" ends the order unexecuted, a form terminal for every order type
// executed; each report is a received "REPORT" document linked to its order.
TEST_P(OrderRoadTest, ReportAfterTheNoticeEndsTheOrder)
{
    ExecSQL(u"insert into terminal_reports (order_type_id, report_form) values (null, 'GS002')"_s);
    for (const auto &[form, status] : {std::pair{u"GS001"_s, u"NEXECUTE"_s},
                                       std::pair{u"GS002"_s, u"EXECUTE"_s}}) {
        SCOPED_TRACE(form.toStdString());
        const int docId = NewFilledOrder();
        ASSERT_TRUE(FinishAndSign(docId));
        SendWithDialog();
        ASSERT_EQ(Status(docId), u"WCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
        m_peer->ReportForm = form;
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 2) << m_peer->Lines().join(u'\n').toStdString();
        EXPECT_EQ(m_peer->Lines().at(1), m_number + u" REPORT "_s + form);

        Receive();
        EXPECT_EQ(Status(docId), status) << m_messages->Shown().join(u'\n').toStdString();
        EXPECT_EQ(StatusMoves(docId).mid(4),
                  (QStringList{u"CHANGESTATUS WCONF>ACCEPT"_s,
                               u"CHANGESTATUS ACCEPT>"_s + status}));
        EXPECT_EQ(GetSQLValueFmt(u"select d.doc_type from reports r, documents d where "
                                 u"r.doc_id = d.doc_id and r.order_doc_id = :o"_s,
                                 {{u"o"_s, docId}})
                      .toString(),
                  u"REPORT"_s);
    }
}

TEST_P(OrderRoadTest, RefusedOrderEndsNacceptWithTheReasonInTheNotice)
{
    const int docId = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(docId));
    SendWithDialog();
    ASSERT_EQ(Status(docId), u"WCONF"_s);
    m_peer->Refuse = u"Неверно указан раздел счета депо"_s;
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines(), QStringList{m_number + u" NACCEPT "_s + m_peer->Refuse});

    Receive();
    EXPECT_EQ(Status(docId), u"NACCEPT"_s);
    EXPECT_EQ(StatusMoves(docId).constLast(), u"CHANGESTATUS WCONF>NACCEPT"_s);
    EXPECT_TRUE(AnswerText(docId).contains(m_peer->Refuse)) << AnswerText(docId).toStdString();
    EXPECT_EQ(GetSQLValueFmt(u"select rejected from orders where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                  .toString(),
              m_peer->Refuse + u" [Abort code 1]"_s);
}

// An order the depository's schema does not take (no receiving depositor) is refused, and the
// refusal names the file.
TEST_P(OrderRoadTest, OrderOutsideTheSchemaIsRefused)
{
    const int docId = NewFilledOrder(false);
    ASSERT_TRUE(FinishAndSign(docId));
    SendWithDialog();
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    EXPECT_TRUE(m_peer->Lines().first().startsWith(m_number + u" NACCEPT Файл "_s))
        << m_peer->Lines().first().toStdString();
    EXPECT_TRUE(m_peer->Lines().first().endsWith(u" не соответствует схеме"_s));
    Receive();
    EXPECT_EQ(Status(docId), u"NACCEPT"_s);
    EXPECT_TRUE(AnswerText(docId).contains(u"не соответствует схеме"_s));
}

// Answers that must not move the order: nothing of them is imported and the order waits for
// its confirmation still. A package whose notice's signature fails goes to the bad documents as
// it came, nothing decrypted beside it, and leaves the exchange folder once; a package that
// cannot be decrypted goes there whole too; a notice about an order the workstation never made is filed
// with the notices, signature and all. A depository that does not answer leaves the order as it is.
TEST_P(OrderRoadTest, BadAnswersImportNothingAndTheOrderWaits)
{
    using TFault = TDepositoryPeer::TFault;
    const struct
    {
        const char *name;
        std::optional<TFault> fault; // none: the depository cannot read the order
        QString logged;
        int leftUnread; // packages still in the exchange folder
        int bad;        // files in the bad documents' folder
        int filed;      // files among the notices (a notice with its signature)
    } cases[] = {
        {"changed after signing", TFault::Tamper,
         u"[Ошибка] Проверка подписи - ЭЦП ЖВТ не верна."_s, 0, 1, 0},
        {"signed outside the trust anchors", TFault::Stranger,
         u"[Ошибка] Проверка подписи - ЭЦП ЖВТ не верна."_s, 0, 1, 0},
        {"encrypted for another participant", TFault::OtherParticipant,
         u"[Ошибка] Не удалось расшифровать пакет."_s, 0, 1, 0},
        {"about another participant's order", TFault::ForeignOrder,
         u"[Ошибка] В базе Zozada не найдено поручение, по которому пришло уведомление о "
         u"приеме (отказе) к исполнению."_s,
         0, 0, 2},
        // Last: its order's package stays unanswered in the outgoing folder.
        {"no answer to an order signed by another certificate", std::nullopt, u"Просмотр выделенной папки для входящих документов ..."_s,
         0, 0, 0},
    };
    auto files = [this](const QString &folder) {
        return QDir(File(folder)).entryList(QDir::Files).size();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = NewFilledOrder();
        ASSERT_TRUE(FinishAndSign(docId));
        SendWithDialog();
        ASSERT_EQ(Status(docId), u"WCONF"_s);
        if (c.fault) {
            m_peer->Fault = *c.fault;
        } else {
            // The depository expects another participant's certificate on this order.
            m_peer->Participant = u"participant"_s;
        }
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 1);
        if (!c.fault) {
            const QString line = m_peer->Lines().first();
            EXPECT_TRUE(line.contains(u" UNREAD Файл "_s) &&
                        line.endsWith(u" подписан не участником"_s))
                << line.toStdString();
        }
        ASSERT_EQ(files(u"in"_s), c.fault ? 1 : 0);

        Receive();
        const QString log = m_receiveLog.join(u'\n');
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_EQ(Status(docId), u"WCONF"_s);
        EXPECT_EQ(StatusMoves(docId).constLast(), u"CHANGESTATUS SEND>WCONF"_s);
        EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'ANS_ORDER'"_s,
                        {{u"d"_s, docId}}),
                  0);
        EXPECT_TRUE(GetSQLValueFmt(u"select reg_n from orders where doc_id = :d"_s,
                                   {{u"d"_s, docId}})
                        .toString()
                        .isEmpty());
        EXPECT_EQ(files(u"in"_s), c.leftUnread);
        EXPECT_EQ(files(u"Bad"_s), c.bad);
        EXPECT_EQ(files(u"Notices"_s), c.filed)
            << QDir(File(u"Notices"_s)).entryList(QDir::Files).join(u' ').toStdString();
        // The next case starts with empty folders.
        for (const QString &folder : {u"in"_s, u"Bad"_s, u"Notices"_s}) {
            QDir(File(folder)).removeRecursively();
            QDir().mkpath(File(folder));
        }
    }
}

// A restart of the server ends every session of the program while it stands idle. Each first
// action after it goes through at the first try, as if nothing had happened: the program finds
// its connections dropped before the work, not by it. The receive that meets the restart parks
// no package among the faulty ones.
TEST_P(OrderRoadTest, EachFirstActionAfterTheServerEndedEverySessionGoesThrough)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    int docId = 0;
    const QString sessionsEnded = m_db->connectionName();
    struct Step
    {
        const char *name;
        std::function<void()> act;
    };
    const std::vector<Step> steps{
        {"new order", [&] { docId = NewFilledOrder(); }},
        {"save",
         [&] {
             TfrmEditOrder editor(OrderEditorFactory());
             editor.OpenDocument(docId);
             editor.SetForceModified(true);
             ASSERT_EQ(EndEverySession(sessionsEnded), QString());
             EXPECT_TRUE(editor.Save(true));
         }},
        {"counter draw",
         [&] { EXPECT_FALSE(GetCounterList(sessionsEnded).NextValue(u"ROAD_NO"_s).isEmpty()); }},
        {"signing", [&] { ASSERT_TRUE(FinishAndSign(docId)); }},
        {"send",
         [&] {
             SendWithDialog();
             EXPECT_EQ(Status(docId), u"WCONF"_s);
             ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
         }},
        {"receive",
         [&] {
             Receive();
             EXPECT_EQ(Status(docId), u"ACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();
             EXPECT_TRUE(QDir(File(u"Bad"_s)).entryList(QDir::Files).isEmpty());
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(EndEverySession(sessionsEnded), QString());
        step.act();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_messages->Shown().filter(u"Соединение с сервером"_s), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, OrderRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
