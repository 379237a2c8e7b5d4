#include "order_road_fixture.h"

#include "road_child.h"
#include "road_steps.h"

#include <exchange/exchange_registration.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/exchange_widgets.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>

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

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the depository reads of an order: the batch envelope, and per order its number, its
// initiator and its date (the keys of the registration notice), and the transfer itself.
const char16_t kBatchTemplate[] =
    u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch><Documents_amount>1"
    u"</Documents_amount><Document version=\"%d\">%s</Document></Batch>";
const char16_t kOrder10Template[] =
    u"<ORDER10><#doc_num><#contrag_c><#createdate type=DATE><#deponent_c><#dep_acc_c>"
    u"<#corr_code><#cor_acc_c><#base_on></ORDER10>";
const char16_t kOrder10Sql[] =
    u"select d.doc_num, o.contrag_c, o.createdate, b.deponent_c, b.dep_acc_c, b.corr_code, "
    u"b.cor_acc_c, b.base_on from documents d, orders o, order10 b where d.doc_id = %d "
    u"and o.doc_id = d.doc_id and b.doc_id = d.doc_id";

// What the program entry registers once, in its order.
void RegisterProgramServices()
{
    static const bool registered = [] {
        RegisterXmlTemplateWriter();
        RegisterDocumentManager();
        SetDocWorkflow(std::make_unique<TDocWorkflow>(
            DocumentManager(),
            MakeWorkstationWorkflowParts([](TOrderSender &sender, const QStringList &files) {
                TDocumentCollection noDocuments;
                SendDocuments(&sender, noDocuments, files, true);
            })));
        RegisterDocumentWidgets();
        RegisterExchangeServices();
        RegisterExchangeWidgets();
        RegisterOrderPages();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

void OrderRoadTest::SetUp()
{
    CryptoWorkstationTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    SetRoadSettings(m_env->Dir());
    for (const QString &folder : {u"in"_s, u"out"_s})
        QDir().mkpath(File(folder));

    // The seeded transfer types, and the directory the clerk fills the order from.
    ASSERT_EQ(RunSchemaScript(m_db->db(), u"201_transfer_order_types.sql"_s), QString());
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    ExecSQL(u"insert into persons (person_code, short_name, is_deponent) values "
            "('DEP000000001', 'Свой депонент', 'Y'), ('DEP000000002', 'Другой депонент', 'Y')"_s);
    ExecSQL(u"insert into accounts (person_code, account_type, account_code) values "
            "('DEP000000001', 'S', 'MS0000000022'), ('DEP000000002', 'S', 'MS0000000044')"_s);
    ExecSQL(u"insert into securities (security_c, short_name, dc) values "
            "('RU0001', 'Акции А', 'QVT')"_s);
    ExecSQLFmt(u"insert into bases (base) values (:b)"_s,
               {{u"b"_s, u"Договор купли-продажи № 5"_s}});
    // Order 10 as the depository's directory update describes it: its template and statement.
    ExecSQLFmt(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
               "xml_template_version, xml_template) values (901, 'BATCH', '1', 1, :t)"_s,
               {{u"t"_s, QString::fromUtf16(kBatchTemplate)}});
    ExecSQLFmt(u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
               "xml_template_version, xml_template) values (910, 'ORDER10', '1', 1, :t)"_s,
               {{u"t"_s, QString::fromUtf16(kOrder10Template)}});
    ExecSQLFmt(u"insert into sqls (sql_id, sql_str) values ('O10XML', :s)"_s,
               {{u"s"_s, QString::fromUtf16(kOrder10Sql)}});
    ExecSQL(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
            "values (10100, 'O10XML', 'XML', 1)"_s);
    ExecSQL(u"update order_descriptors set xml_template_id = 910 where order_desc_id = 10100"_s);
    // The clerk may do every step of the road.
    for (const QString &permission :
         {u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s, u"POSTSEND"_s, u"SENDRECIEVEDOCS"_s})
        ExecSQLFmt(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                   "values (1, :p, 1)"_s,
                   {{u"p"_s, permission}});

    RegisterProgramServices();
    m_env->InstallInProgram();
    // The program's registry gets the folder transport once; the setting makes it active.
    static TOrderSender *folderSender =
        &SenderCollection().Add(std::make_unique<TDirOrderSender>());
    m_sender = folderSender;
    m_sender->SetCryptoManager(&m_env->Manager());
    m_sender->ShowResult = false;
    RegisterDocImporters(m_importers);
    TOrderReceiver &receiver = m_receivers.Add(std::make_unique<TDirOrderReceiver>());
    receiver.SetCryptoManager(&m_env->Manager());
    receiver.SetImporters(&m_importers);
    receiver.ShowResults = false;
    m_peer = std::make_unique<TDepositoryPeer>(m_env->Pki(), File(u"out"_s), File(u"in"_s));
    m_peer->Xsd = QStringLiteral(TARN_SOURCE_DIR "/exchange/tests/road/order10.xsd");
}

void OrderRoadTest::TearDown()
{
    if (m_sender)
        m_sender->SetCryptoManager(nullptr);
    CryptoServices().CryptoManager.reset();
    CryptoWorkstationTest::TearDown();
}

int OrderRoadTest::NewFilledOrder(bool receivingSide)
{
    TfrmNewOrder dialog(TDocTypeExt::dteOrder);
    WhenModalShown([&](QDialog *shown) {
        auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        code->SetCode(u"10"_s);
        code->CheckExit();
        m_number = shown->findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
        shown->accept();
    });
    EXPECT_TRUE(dialog.Execute());
    const int docId = dialog.NewDocId();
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
    class TRoadExchange final : public IExchangeCommands
    {
    public:
        explicit TRoadExchange(OrderRoadTest &road)
            : m_road(road)
        {}
        void ReceiveDocuments() override { m_road.Receive(); }
        void ShowSendForm(QWidget *parent) override { ShowSendDocsForm(parent); }
        void ShowApplyUpdateForm(std::function<void()> onApplied) override
        {
            tarn::ShowApplyUpdateForm(std::move(onApplied));
        }

    private:
        OrderRoadTest &m_road;
    };
    return std::make_unique<TRoadExchange>(*this);
}

bool OrderRoadTest::FinishAndSign(int docId)
{
    TDocWorkflow &workflow = DocWorkflow();
    // As the main window's actions do with no editor open: the order's check first.
    const bool done = workflow.SyntaxCheck(docId, false) && workflow.DoneEdit(docId) &&
                      workflow.SyntaxCheck(docId, false) && workflow.DoneChecking(docId) &&
                      workflow.SignDocument(docId);
    EXPECT_TRUE(done) << DocumentManager().GetLastError().toStdString()
                      << m_messages->Shown().join(u'\n').toStdString();
    return done;
}

void OrderRoadTest::SendWithDialog()
{
    TSendDocsForm form;
    form.btnSendClick();
}

void OrderRoadTest::Receive()
{
    m_receiveLog.clear();
    for (TOrderReceiver *receiver : ConfiguredReceivers(m_receivers))
        m_receiveLog += ReceiveDocuments(*receiver).LogLines;
}

QString OrderRoadTest::Status(int docId) const
{
    return GetDocStatusName(docId);
}

QStringList OrderRoadTest::StatusMoves(int docId) const
{
    QStringList moves;
    TQuerySlot slot;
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
    return GetSQLValueFmt(u"select count(*) as id from "_s + sql, args).toLongLong();
}

QString OrderRoadTest::AnswerText(int docId) const
{
    const qint64 fileId = GetSQLValueFmt(u"select file_id from doc_file where doc_id = :d and "
                                         "relation_type = 'ANS_ORDER'"_s,
                                         {{u"d"_s, docId}})
                              .toLongLong();
    if (fileId <= 0)
        return {};
    const QString path = File(u"answer.xml"_s);
    ExtractStoredFile(fileId, path, true, false);
    return FromWin1251(TCryptoTestEnv::ReadFile(path));
}

} // namespace tarn::test
