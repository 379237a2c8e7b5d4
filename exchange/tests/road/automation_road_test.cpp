// The road of an order that another program hands over: the order 10 as the workstation
// writes it is imported with ImportDoc of the automation service over the session bus, then
// finished, checked, signed, sent and received through the main window's actions; the
// depository accepts it.

#include "order_road_fixture.h"
#include "road_orders.h"

#include <shell/automation/automation_server.h>
#include <shell/automation/quiet_messages.h>
#include <shell/doc_list/main_view.h>
#include <shell/main_window.h>

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <tests/support/session_bus.h>
#include <ui/tests/modal_dialog.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <tests/support/build_paths.h>

#include <QAction>
#include <QDBusConnection>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class AutomationRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped())
            return;
        static const bool loaderRegistered = [] {
            RegisterXmlLoader();
            return true;
        }();
        Q_UNUSED(loaderRegistered);
        StoreLoadableOrder10();
        // Imported orders start in input, where the clerk takes them on.
        SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"EDIT"_s);
        m_peer->Xsd = SourcePath(u"exchange/tests/road/order10_loadable.xsd");
    }

    // ImportDoc of the automation service, called by another program over the session bus;
    // the new document's id, 0 when the call failed. The service runs as in the program the
    // bus starts: under automation, nobody to answer boxes.
    int ImportOverTheBus(const QString &fileName)
    {
        const QString connectionName = u"road-automation"_s;
        TestSessionBus bus;
        int docId = 0;
        {
            SetStartedForAutomation(true);
            const auto interactiveAgain = qScopeGuard([] { SetStartedForAutomation(false); });
            const TQuietMessages quiet;
            TAutomationServer server;
            EXPECT_TRUE(
                server.Register(QDBusConnection::connectToBus(bus.address(), connectionName)));
            const TGdbusResult result =
                GdbusCall(TAutomationServer::ServiceName(), TAutomationServer::ObjectPath(),
                          u"tarn.ITARNTiver.ImportDoc"_s, {u"'"_s + fileName + u"'"_s});
            EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
            EXPECT_EQ(quiet.Texts(), QStringList());
            const QRegularExpressionMatch reply =
                QRegularExpression(u"^\\((\\d+),\\)$"_s).match(result.output.trimmed());
            EXPECT_TRUE(reply.hasMatch()) << result.output.toStdString();
            docId = reply.captured(1).toInt();
        }
        QDBusConnection::disconnectFromBus(connectionName);
        return docId;
    }

    // The body and the securities lines of an order as "a|b|c" texts.
    QStringList Body(int docId) const
    {
        QStringList rows;
        const QString columns = Order10BodyColumns().join(u", "_s);
        for (const QString &sql :
             QStringList{u"select "_s + columns + u" from order10 where doc_id = :d"_s,
                         u"select sec_dir, sec_code, quantity from order_sec where doc_id = :d "
                         "order by order_sec_id"_s}) {
            TQuerySlot slot;
            TQVTQuery &query = slot.Open(sql, {{u"d"_s, docId}});
            PreScan(&query);
            while (Scan(query)) {
                QStringList cells;
                for (int i = 0; i < query.FieldCount(); ++i)
                    cells << query.Field(i)->AsString();
                rows << cells.join(u'|');
            }
        }
        return rows;
    }

    // The summary columns of the order that the document list shows.
    QString Summary(int docId) const
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select depo_acc_code, section_code, depz_with, "
                                     "contragent, sec_code_count, secur_name, base, "
                                     "detalisation from orders where doc_id = :d"_s,
                                     {{u"d"_s, docId}});
        QStringList cells;
        for (int i = 0; i < query.FieldCount(); ++i)
            cells << query.Field(i)->AsString();
        return cells.join(u'|');
    }

    // Triggers the action, which must be enabled for the current row, and then runs what the
    // list's timer runs after the refresh: the actions follow the document's new status.
    static void Trigger(TfrmMain &window, const char *name)
    {
        auto *action = window.findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        TfrmMainView &list = *window.GetMainView();
        auto *followUp = list.findChild<QTimer *>(u"tmRefreshDocState"_s);
        EXPECT_TRUE(followUp->isActive()) << "no follow-up after " << name;
        list.RefreshDocSt();
    }

    // The road of one order: written by this workstation, imported by another program,
    // taken on by the clerk in the main window step by step or with the one-step processing,
    // sent, answered by the depository and received; the order ends accepted.
    void DriveImportedOrder(bool simpleProcess)
    {
        // The file another program hands over: an order as this workstation writes it. The order
        // it came from keeps another number, so that the answer can only be about the import.
        const int sourceId = NewFilledOrder();
        const QString file = File(u"order10.xml"_s);
        DocToXMLFile(sourceId, file, false);
        ExecSQLFmt(u"update documents set doc_num = 'SOURCE' where doc_id = :d"_s,
                   {{u"d"_s, sourceId}});

        const int docId = ImportOverTheBus(file);
        ASSERT_GT(docId, sourceId) << m_messages->Shown().join(u'\n').toStdString();
        EXPECT_EQ(Status(docId), u"EDIT"_s);
        EXPECT_EQ(
            GetSQLValueFmt(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}})
                .toString(),
            m_number);
        EXPECT_EQ(Body(docId), Body(sourceId));
        // What the document list shows of an order without opening it.
        EXPECT_EQ(Summary(docId), Summary(sourceId));
        EXPECT_FALSE(Summary(docId).remove(u'|').isEmpty());

        SettingsStore()->SetBool(u"SIMPLE_PROCESS"_s, simpleProcess);
        TfrmMain window(nullptr, RoadExchange());
        window.show();
        window.GetMainView()->LocateDocument(docId, 1);
        ASSERT_EQ(CurrentDocID(), docId);
        if (simpleProcess) {
            Trigger(window, "acProcessingDone");
        } else {
            Trigger(window, "acEditDone");
            Trigger(window, "acCheckDone");
            Trigger(window, "acSignDoc");
        }
        ASSERT_EQ(ListedStatus(window, docId), u"SEND"_s)
            << m_messages->Shown().join(u'\n').toStdString();
        WhenModalShown(
            [](QDialog *dialog) { dialog->findChild<QPushButton *>(u"btnSend"_s)->click(); });
        Trigger(window, "acSendDoc");
        ASSERT_EQ(ListedStatus(window, docId), u"WCONF"_s)
            << m_messages->Shown().join(u'\n').toStdString();

        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 1);
        const QStringList answer = m_peer->Lines().first().split(u' ');
        EXPECT_EQ(answer.value(0), m_number);
        ASSERT_EQ(answer.value(1), u"ACCEPT"_s) << m_peer->Lines().first().toStdString();

        Trigger(window, "acReceiveDocs");
        EXPECT_EQ(ListedStatus(window, docId), u"ACCEPT"_s)
            << m_messages->Shown().join(u'\n').toStdString();
        if (!simpleProcess) {
            window.resize(1100, 700);
            QCoreApplication::processEvents();
            EXPECT_TRUE(
                TShotFolder::HasContent(m_shots.Save(window, u"automation_road_accepted"_s)));
        }
        EXPECT_EQ(StatusMoves(docId),
                  (QStringList{u"CHANGESTATUS EDIT>CHECK"_s, u"CHANGESTATUS CHECK>SIGN"_s,
                               u"CHANGESTATUS SIGN>SEND"_s, u"CHANGESTATUS SEND>WCONF"_s,
                               u"CHANGESTATUS WCONF>ACCEPT"_s}));
        EXPECT_TRUE(AnswerText(docId).contains(u"<reg_no>"_s + answer.value(2) + u"</reg_no>"))
            << AnswerText(docId).toStdString();
        EXPECT_EQ(Status(sourceId), u"EDIT"_s);
    }

    // The status the document list shows for the document.
    static QString ListedStatus(TfrmMain &window, int docId)
    {
        TQVTADOQuery &list = window.GetMainView()->Orders();
        if (!list.Locate(u"doc_id"_s, docId))
            return {};
        return list.FieldByName(u"doc_status"_s).AsString();
    }
};

TEST_P(AutomationRoadTest, ImportedOrderTakenStepByStepIsAccepted)
{
    if (!IsSkipped())
        DriveImportedOrder(false);
}

TEST_P(AutomationRoadTest, ImportedOrderProcessedInOneStepIsAccepted)
{
    if (!IsSkipped())
        DriveImportedOrder(true);
}

INSTANTIATE_TEST_SUITE_P(Db, AutomationRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
