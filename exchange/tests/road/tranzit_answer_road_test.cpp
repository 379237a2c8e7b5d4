// Two more roads between the participants through the depository peer: the registry order of
// owner lists that A sends B as its registrar, which B takes in and answers with its receipt;
// and the answer to an untyped document, made once from the editor of the document answered,
// also when the workstation preparing it was killed on the way.

#include "tranzit_road_fixture.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/system_settings.h>
#include <shell/main_window.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>

#include <QScopeGuard>
#include <QStringEncoder>
#include <QToolButton>

namespace tarn::test {
namespace {

// The registry order of owner lists as an installation ships it: its type and pages (the
// descriptor's document version and format are the schema's own rows), its template added as
// the shipped catalog's additions add it to every database.
const char16_t *const kRoadOwnerListType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('4RESTR08', 3, 'Y', 'TRANZIT', 'Распоряжение на предоставление списка владельцев')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
    u"(34008, '4RESTR08', 'Y')",
    u"insert into order_views (order_desc_id, editor_uid, page_number, doc_version_id) values "
    u"(34008, 'trz_stnd', 1, 34008), (34008, 'trzfiles', 2, 34008)",
};

// An owner list in the registrars' format 1.2 as a clerk's back office writes it: Windows-1251,
// the list's number and date in its header (none when dated is false).
QByteArray OwnerList(bool dated)
{
    const QString header = dated ? u"  <header>\r\n    <doc_num>РС-8</doc_num>\r\n"
                                   "    <doc_date><date>2026-03-05</date></doc_date>\r\n"
                                   "  </header>\r\n"_s
                                 : QString();
    const QString text =
        u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<REGISTER_OF_SHAREHOLDERS>\r\n"
        "  <version>1.2</version>\r\n"_s +
        header +
        u"  <issuer><id><id>ISS01</id><issuer>NDC</issuer></id><name>ПАО \"Ромашка\"</name>"
        "</issuer>\r\n  <register_list>\r\n    <shareholder><shareholder_id><id>OWN1</id>"
        "</shareholder_id><shareholder_info><shareholder_dtls><name>Иванов Иван Иванович"
        "</name></shareholder_dtls></shareholder_info></shareholder>\r\n  </register_list>\r\n"
        "</REGISTER_OF_SHAREHOLDERS>\r\n"_s;
    QStringEncoder cp1251("windows-1251");
    return cp1251.encode(text);
}

class TranzitAnswerRoadTest : public TranzitRoadTest
{
protected:
    // The registry order of owner lists on both workstations, B a registrar of A's that takes
    // documents in the format 1.2.
    void InstallOwnerListType()
    {
        for (const char16_t *sql : kRoadOwnerListType) {
            ExecSQL(QString::fromUtf16(sql));
            ExecOther(QString::fromUtf16(sql));
        }
        ASSERT_EQ(RunSchemaScript(m_db->db(), u"525_shipped_catalog_additions.sql"_s), QString());
        ASSERT_EQ(RunSchemaScript(m_otherDb->db(), u"525_shipped_catalog_additions.sql"_s),
                  QString());
        ExecSQL(u"update persons set is_registrator = 'Y', sedparticipant = 'Y', version = '1.2' "
                "where person_code = 'DEP000000002'"_s);
    }

    // "Распоряжение на предоставление списка владельцев" to B from the registry orders' dialog;
    // its id.
    int NewOwnerListOrder()
    {
        TfrmNewTranzit dialog;
        dialog.SetTranzitGroup(TTranzitGroup::tgRegistry);
        dialog.SetDocKind(TDocTypeExt::dteOrder);
        WhenModalShown([&](QDialog *shown) {
            FillNewTranzitDialog(*shown, u"4RESTR08"_s, u"ceRecipientCode"_s);
        });
        EXPECT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
        return dialog.NewDocId();
    }

    // The clerks' rights to answer received documents, on both workstations.
    void GrantAnswers()
    {
        for (const QString &permission : {u"CREATE"_s, u"DOAGREE"_s}) {
            ExecSQLFmt(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                       "values (1, :p, 1)"_s,
                       {{u"p"_s, permission}});
            ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                      "values (1, :p, 1)"_s,
                      {{u"p"_s, permission}});
        }
    }

    // B's run that is killed once its output names the moment: its run marker.
    void RunOnOtherWorkstationKilledAtItsMarker(const QString &run, int otherDocId)
    {
        QProcess child;
        StartOnOtherWorkstation(child, run, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId}});
        QByteArray output;
        while (!output.contains(RoadChildRunMarker()) && child.waitForReadyRead(60000))
            output += child.readAll();
        child.kill();
        child.waitForFinished();
        ASSERT_TRUE(output.contains(RoadChildRunMarker())) << output.toStdString();
    }

    // "status keep" of B's answers to its document, oldest first.
    QStringList OtherAnswers(int otherDocId) const
    {
        QStringList answers;
        QSqlQuery query(m_otherDb->db());
        EXPECT_TRUE(query.prepare(u"select d.doc_status, d.keep_status, dd.relation_type "
                                  "from doc_doc dd, documents d where dd.doc1_id = :s "
                                  "and d.doc_id = dd.doc2_id order by d.doc_id"_s));
        query.bindValue(u":s"_s, otherDocId);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next())
            answers << query.value(0).toString().trimmed() + u' ' +
                           query.value(1).toString().trimmed() + u' ' +
                           query.value(2).toString().trimmed();
        return answers;
    }
};

// A's clerk makes "Распоряжение на предоставление списка владельцев" to B, its registrar:
// the page takes only an owner list that names its number and date, the document is signed
// and sent through the depository, B takes it in as a registry order of owner lists of the
// format 1.2 with the list byte for byte, and B's receipt reaches A, whose document reads
// delivered.
TEST_P(TranzitAnswerRoadTest, AnOwnerListOrderReachesTheRegistrarAndItsReceiptComesBack)
{
    ASSERT_NO_FATAL_FAILURE(InstallOwnerListType());
    const int docId = NewOwnerListOrder();
    ASSERT_GT(docId, 0);
    const QString undated = m_env->WriteFile(u"lists/undated.xml"_s, OwnerList(false));
    const QString list = m_env->WriteFile(u"lists/РС-8.xml"_s, OwnerList(true));
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(960, 720);
        editor.OpenDocument(docId);
        editor.ShowPage(0);
        auto *page = qobject_cast<TfrmTranzitFilePage *>(editor.Views()->GetView(0));
        ASSERT_NE(page, nullptr);
        const qsizetype shown = m_messages->Shown().size();
        EXPECT_EQ(page->AddFiles({undated}), 0);
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_TRUE(m_messages->Shown().last().contains(
            u"в списке владельцев не указаны его номер и дата (header/doc_num, "
            "header/doc_date)"_s))
            << m_messages->Shown().last().toStdString();
        EXPECT_EQ(page->AddFiles({list}), 1);
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_owner_list"_s)));
        ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }
    ASSERT_TRUE(FinishAndSign(docId)) << DocumentManager().GetLastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId));

    ReceiveOnOtherWorkstation();
    const int otherDocId = OtherValue(u"select max(doc_id) from documents"_s).toInt();
    ASSERT_GT(otherDocId, 0) << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select d.doc_num || '|' || d.doc_status || '|' || o.order_type_id || "
                         "'|' || t.doc_version_id from documents d, tranzit_docs t, "
                         "order_descriptors o where d.doc_id = :d and t.doc_id = d.doc_id and "
                         "t.is_current = 'Y' and o.order_desc_id = t.order_desc_id"_s,
                         {{u"d"_s, otherDocId}})
                  .toString(),
              u"РС-8|RECEIVED|4RESTR08|34008"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(ReceivedBytes(Other(u"received/РС-8.xml"_s)), ReceivedBytes(list));

    // B's receipt goes back through the depository, and A's order is delivered.
    HandReceiptOnAndDeliver(docId);
}

// B answers A's untyped document ("Акцептовать и отправить"); its first answer is cut off
// while it signs (the workstation killed at the key store's password), the next start puts it
// into the recycle bin, and the answer made again goes to A. A's clerk answers B's answer from
// its editor: the first press makes the one answer, the second, in the same editor, is refused
// naming it; A's answer reaches B.
TEST_P(TranzitAnswerRoadTest, AnUntypedDocumentIsAnsweredOnceFromItsEditor)
{
    GrantAnswers();
    const int docId = SignedUntypedDocument();
    ASSERT_GT(docId, 0);
    ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId));
    const int otherDocId = TakenInByOther();
    ASSERT_GT(otherDocId, 0) << m_childOutput.toStdString();
    ASSERT_NO_FATAL_FAILURE(HandReceiptOnAndDeliver(docId));

    // B's clerk answers; the workstation is killed while the key store's password is asked.
    ASSERT_NO_FATAL_FAILURE(RunOnOtherWorkstationKilledAtItsMarker(u"answer-cut"_s, otherDocId));
    const QStringList cut = OtherAnswers(otherDocId);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut.first().endsWith(u" WORK TRZT_DRAFT"_s)) << cut.first().toStdString();
    // Started again, B puts the cut-off answer into the recycle bin and answers again.
    RunOnOtherWorkstation(u"answer"_s, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId}});
    const QStringList answers = OtherAnswers(otherDocId);
    ASSERT_EQ(answers.size(), 2) << m_childOutput.toStdString();
    EXPECT_TRUE(answers[0].endsWith(u" DEL TRZT_DRAFT"_s)) << answers[0].toStdString();
    EXPECT_EQ(answers[1], u"TWCONF WORK TRZT_ANSWER"_s) << m_childOutput.toStdString();
    const QString answerNumber =
        OtherValue(u"select d.doc_num from doc_doc dd, documents d where dd.doc1_id = :s and "
                   "dd.relation_type = 'TRZT_ANSWER' and d.doc_id = dd.doc2_id"_s,
                   {{u"s"_s, otherDocId}})
            .toString();
    // The depository hands B's answer on to A.
    ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
    EXPECT_EQ(m_otherPeer->Lines(),
              QStringList{answerNumber + u" TRANSIT "_s + QString::fromUtf16(kRoadOriginator)});
    Receive();
    const int received = GetSQLValue(u"select max(doc_id) from documents"_s).toInt();
    ASSERT_NE(received, docId);
    ASSERT_EQ(Status(received), u"RECEIVED"_s) << m_receiveLog.join(u'\n').toStdString();

    // A's clerk opens B's answer from the list and presses "Акцептовать и отправить" twice.
    SetTranzitOperations(std::make_unique<TTranzitOperations>(
        DocumentManager(), DocWorkflow(),
        [](const QStringList &, const QString &, const QString &, int, const QStringList &) {
            return -1;
        }));
    const auto uninstall = qScopeGuard([] { SetTranzitOperations(nullptr); });
    TfrmMain window(nullptr, RoadExchange());
    window.show();
    const qsizetype shown = m_messages->Shown().size();
    int documentsAfterFirst = 0;
    WhenModalOfTypeShown<TfrmEditOrder>([&](TfrmEditOrder *editor) {
        auto *answer = editor->findChild<QToolButton *>(u"btn_acAgreeTrzt"_s);
        EXPECT_NE(answer, nullptr);
        if (answer) {
            EXPECT_TRUE(answer->isEnabled());
            answer->click();
            documentsAfterFirst = int(Count(u"documents"_s));
            answer->click();
        }
        editor->reject();
    });
    DocumentManager().OpenDocument(received);
    const QStringList said = m_messages->Shown().mid(shown);
    const int answer = GetSQLValue(u"select max(doc_id) from documents"_s).toInt();
    ASSERT_NE(answer, received);
    EXPECT_EQ(Count(u"documents"_s), documentsAfterFirst);
    EXPECT_EQ(Status(answer), u"SEND"_s) << said.join(u'\n').toStdString();
    EXPECT_EQ(said, QStringList{u"На этот документ уже подготовлен ответ: документ № "_s +
                                GetDocNum(answer)});
    EXPECT_EQ(Status(received), u"RECEIVED"_s);

    // A's answer goes to B through the depository, after A's receipt of B's answer.
    SendWithDialog();
    EXPECT_EQ(Status(answer), u"TWCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    const QString toB = u' ' + QString::fromUtf16(kRoadRecipient);
    EXPECT_EQ(m_peer->Lines(), (QStringList{answerNumber + u" RECEIPT"_s + toB,
                                            GetDocNum(answer) + u" TRANSIT"_s + toB}));
    const int before = OtherMax(u"doc_id"_s, u"documents"_s);
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherNewDocuments(before), QStringList{GetDocNum(answer) + u"|RECEIVED"_s})
        << m_childOutput.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitAnswerRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
