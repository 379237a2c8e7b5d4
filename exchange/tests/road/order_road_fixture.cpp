/*
 * Drives an order along its whole road inside a test: created and filled through the program's own
 * dialogs, signed, sent as a package into the folder out, answered by a depository peer into the
 * folder in, and received back. SetUp must run first, since it builds the sender, receiver,
 * importers and peer that share those folders and one crypto environment. The steps pass an order
 * on by its doc_id while its state lives in the database, so the reading helpers look there and
 * not at what a step returned.
 */
#include "order_road_fixture.h"

#include "road_child.h"
#include "road_orders.h"
#include "road_steps.h"

#include <exchange/exchange_registration.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/online/online_monitor.h>
#include <exchange/online/requests.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/exchange_widgets.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <exchange/widgets/webservice/remains_security_form.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <documents/widgets/document_widgets.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>
#include <orders/order_pages.h>
#include <platform/codec/text_codec.h>
#include <shell/new_doc/new_order_form.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>
#include <workflow/doc_workflow.h>
#include <workflow/workstation_parts.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/typed/doc_unloader.h>
#include <tests/support/build_paths.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void OrderRoadTest::SetUp()
{
    CryptoWorkstationTest::SetUp();
    // A skip or a fatal assertion in the base SetUp only returns from that function, so it has to
    // be tested here before m_env and m_db are used.
    if (IsSkipped() || HasFatalFailure())
        return;
    SetRoadSettings(m_env->Dir());
    for (const QString &folder : {u"in"_s, u"out"_s})
        QDir().mkpath(File(folder));

    // The seeding reports an error as text, and an empty text means success. A failure ends SetUp
    // here, with the sender and the peer still null.
    ASSERT_EQ(SeedOrderRoad(m_db->db()), QString());

    RegisterProgramServices();
    m_env->InstallInProgram();
    m_folderSender = std::make_unique<TProgramFolderSender>(m_env->Manager());
    // Not an owner: the pointer leads into m_folderSender and dies when TearDown resets it.
    m_sender = &m_folderSender->Sender();
    RegisterDocImporters(m_importers);
    // The collection takes ownership and returns a reference, so the receiver is configured in
    // place.
    TOrderReceiver &receiver = m_receivers.Add(std::make_unique<TDirOrderReceiver>());
    receiver.SetCryptoManager(&m_env->Manager());
    receiver.SetImporters(&m_importers);
    receiver.ShowResults = false;
    // The folders are crossed on purpose: what the program puts out is the peer's input, and the
    // peer's answers land where the program receives.
    m_peer = std::make_unique<TDepositoryPeer>(m_env->Pki(), File(u"out"_s), File(u"in"_s));
    m_peer->Xsd = SourcePath(u"exchange/tests/road/order10.xsd");
}

void OrderRoadTest::TearDown()
{
    // The sender was built on the environment's crypto manager, so it goes before the base class
    // tears down.
    m_folderSender.reset();
    CryptoServices().CryptoManager.reset();
    CryptoWorkstationTest::TearDown();
}

int OrderRoadTest::NewFilledOrder(bool receivingSide)
{
    TfrmNewOrder dialog(TDocTypeExt::dteOrder);
    // Has to be set up before Execute, which blocks in the modal loop until this handler accepts
    // the dialog. m_number keeps the number of the latest order only.
    WhenModalShown([&](QDialog *shown) {
        auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        code->SetCode(u"10"_s);
        code->CheckExit();
        m_number = shown->findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
        shown->accept();
    });
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(dialog.Execute());
    const int docId = dialog.NewDocId();
    // Written before the editor opens the document, so that the form loads the row with this value
    // already in it.
    ExecSQLFmt(u"update orders set deposit_c = 'QVT000000000' where doc_id = :d"_s,
               {{u"d"_s, docId}});

    TfrmEditOrder editor(OrderEditorFactory());
    editor.resize(760, 900);
    editor.OpenDocument(docId);
    FillOrderPage(editor, receivingSide);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"road_filled_order"_s)));
    EXPECT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    return docId;
}

void OrderRoadTest::FillOrderPage(TfrmEditOrder &editor, bool receivingSide)
{
    FillOrder10Page(editor, receivingSide);
}

std::unique_ptr<IExchangeCommands> OrderRoadTest::RoadExchange()
{
    // Holds a reference to the fixture, so the window given this object must be destroyed before
    // the fixture is.
    class TRoadExchange final : public IExchangeCommands
    {
    public:
        explicit TRoadExchange(OrderRoadTest &road)
            : m_road(road)
        {}
        void ReceiveDocuments(const std::function<void()> &received) override
        {
            // Receiving is finished when this call returns, so the callback, which may be empty,
            // sees the documents already processed.
            m_road.Receive();
            if (received)
                received();
        }
        void ShowSendForm(QWidget *parent) override { ShowSendDocsForm(parent); }
        void ShowApplyUpdateForm(std::function<void()> onApplied) override
        {
            // The namespace is needed here and in ToggleOnlineMode: the bare name would find the
            // member itself and recurse without end.
            tarn::ShowApplyUpdateForm(std::move(onApplied));
        }
        void SendOrderStateRequest() override { SendRequest(int(TRequestKind::OrderState)); }
        void ToggleOnlineMode() override { tarn::ToggleOnlineMode(); }
        bool OnlineModeRunning() const override { return GetOnlineMonitor().Running(); }
        void ShowSecurityRemains() override { ShowRemainsSecurity(); }

    private:
        OrderRoadTest &m_road;
    };
    return std::make_unique<TRoadExchange>(*this);
}

bool OrderRoadTest::FinishAndSign(int docId)
{
    // A failure is recorded but does not stop the test, so callers that depend on the signed order
    // assert the returned value.
    const bool done = FinishAndSignOrder(docId);
    EXPECT_TRUE(done) << DocumentManager().GetLastError().toStdString()
                      << m_messages->Shown().join(u'\n').toStdString();
    return done;
}

void OrderRoadTest::SendWithDialog()
{
    // The form is not shown here; the button's handler is called directly. With the folder
    // transport an order in SEND is in WCONF afterwards.
    TSendDocsForm form;
    form.btnSendClick();
}

void OrderRoadTest::Receive()
{
    // The log gathers the lines of every configured receiver for this call, while m_lastReceive
    // keeps the last receiver's result alone. With no configured receiver the log is empty and
    // m_lastReceive stays as it was.
    m_receiveLog.clear();
    for (TOrderReceiver *receiver : ConfiguredReceivers(m_receivers)) {
        m_lastReceive = ReceiveDocuments(*receiver);
        m_receiveLog += m_lastReceive.LogLines;
    }
}

QMap<QString, int> OrderRoadTest::AnswersPerOrder()
{
    QMap<QString, int> answers;
    EXPECT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    for (const QString &line : m_peer->Lines()) {
        // A line holds the order's key, then the verdict. Two lines starting "7 ACCEPT" give 7 a
        // count of 2, which exposes a double answer. value() yields an empty string for a short
        // line, so that line fails the check instead of reading out of range.
        const QStringList parts = line.split(u' ');
        EXPECT_EQ(parts.value(1), u"ACCEPT"_s) << line.toStdString();
        ++answers[parts.value(0)];
    }
    return answers;
}

QString OrderRoadTest::Status(int docId) const
{
    return GetDocStatusName(docId);
}

QStringList OrderRoadTest::StatusMoves(int docId) const
{
    QStringList moves;
    TQuerySlot slot;
    // Ordering by log_id gives the moves in log order. A row with p1 SEND and p2 WCONF becomes
    // "CHANGESTATUS SEND>WCONF".
    TQVTQuery &rows = slot.Open(u"select event_id, p1, p2 from s_change_log where doc_id = :d "
                                "and event_id = 'CHANGESTATUS' order by log_id"_s,
                                {{u"d"_s, docId}});
    PreScan(&rows);
    while (Scan(rows))
        moves << rows.GetStr(u"event_id"_s) + u' ' + rows.GetStr(u"p1"_s) + u'>' +
                     rows.GetStr(u"p2"_s);
    return moves;
}

qint64 OrderRoadTest::Count(const QString &sql, const QVariantMap &args) const
{
    // The argument is the tail of the query after "from", such as "locks where lock_type =
    // 'ONLINE'". It is joined in as text, so values belong in args.
    return GetSQLValueFmt(u"select count(*) as id from "_s + sql, args).toLongLong();
}

QString OrderRoadTest::AnswerText(int docId) const
{
    const qint64 fileId = GetSQLValueFmt(u"select file_id from doc_file where doc_id = :d and "
                                         "relation_type = 'ANS_ORDER'"_s,
                                         {{u"d"_s, docId}})
                              .toLongLong();
    // An order with no stored answer gives an id of 0 and so an empty text.
    if (fileId <= 0)
        return {};
    const QString path = File(u"answer.xml"_s);
    ExtractStoredFile(fileId, path, true, false);
    // The extracted bytes are in Windows-1251 and must be decoded before they are compared as a
    // QString.
    return FromWin1251(TCryptoTestEnv::ReadFile(path));
}

} // namespace tarn::test
