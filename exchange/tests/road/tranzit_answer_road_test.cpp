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

// The header of an owner list naming its number and date, each as given (a date as the
// element's content).
QString ListHeader(const QString &number, const QString &date)
{
    return u"  <header>\r\n    <doc_num>%1</doc_num>\r\n    <doc_date>%2</doc_date>\r\n"
           "  </header>\r\n"_s.arg(number, date);
}

// The list's header as the clerks' back office writes it: "РС-8" of 5 March 2026.
QString DatedHeader()
{
    return ListHeader(u"РС-8"_s, u"<date>2026-03-05</date>"_s);
}

// An owner list in the registrars' format as a clerk's back office writes it: Windows-1251, its
// version, the header given (none when empty).
QByteArray OwnerList(const QString &header, const QString &version = u"1.2"_s)
{
    const QString text =
        u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<REGISTER_OF_SHAREHOLDERS>\r\n"
        "  <version>%1</version>\r\n"_s.arg(version) +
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

    // The road up to B's first answer cut off: A's untyped document signed, sent, taken in by
    // B and delivered, then B's answer begun and the workstation killed while the key store's
    // password is asked. A's document id, and B's in otherDocId.
    int AnswerCutOffOnOther(int &otherDocId)
    {
        GrantAnswers();
        const int docId = SignedUntypedDocument();
        EXPECT_GT(docId, 0);
        if (docId <= 0)
            return 0;
        SendThroughDepository(docId);
        otherDocId = HasFatalFailure() ? 0 : TakenInByOther();
        EXPECT_GT(otherDocId, 0) << m_childOutput.toStdString();
        if (otherDocId <= 0)
            return 0;
        HandReceiptOnAndDeliver(docId);
        if (!HasFatalFailure())
            RunOnOtherWorkstationKilledAtItsMarker(u"answer-cut"_s, otherDocId);
        return HasFatalFailure() ? 0 : docId;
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
// the page takes only an owner list that B can name by its number and date, read as B reads
// them, and says why and which forms of the date B reads; the document is signed and sent
// through the depository, B takes it in as a registry order of owner lists of the format 1.2
// with the list byte for byte, and B's receipt reaches A, whose document reads delivered.
TEST_P(TranzitAnswerRoadTest, AnOwnerListOrderReachesTheRegistrarAndItsReceiptComesBack)
{
    ASSERT_NO_FATAL_FAILURE(InstallOwnerListType());
    const int docId = NewOwnerListOrder();
    ASSERT_GT(docId, 0);
    const QString forms = u"Получатель примет дату в виде ГГГГ-ММ-ДД (например, 2026-03-05) или "
                          "ДД.ММ.ГГГГ (05.03.2026)"_s;
    const struct
    {
        const char *name;
        QString header;
        QString said;
    } refused[] = {
        {"no number and date",
         {},
         u"в списке владельцев не указаны его номер и дата (header/doc_num, header/doc_date)"_s},
        {"an empty date", ListHeader(u"РС-8"_s, {}),
         u"в списке владельцев пуста его дата (header/doc_date). "_s + forms},
        {"a date in another form", ListHeader(u"РС-8"_s, u"05/03/2026"_s),
         u"дата списка владельцев (header/doc_date) «05/03/2026» записана не так, как ее "
         "читает получатель. "_s +
             forms},
        {"an empty number", ListHeader(u" "_s, u"2026-03-05"_s),
         u"в списке владельцев пуст его номер (header/doc_num)"_s},
    };
    const QString list = m_env->WriteFile(u"lists/РС-8.xml"_s, OwnerList(DatedHeader()));
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(960, 720);
        editor.OpenDocument(docId);
        editor.ShowPage(0);
        auto *page = qobject_cast<TfrmTranzitFilePage *>(editor.Views()->GetView(0));
        ASSERT_NE(page, nullptr);
        for (const auto &c : refused) {
            SCOPED_TRACE(c.name);
            const QString file = m_env->WriteFile(u"lists/bad.xml"_s, OwnerList(c.header));
            const qsizetype shown = m_messages->Shown().size();
            EXPECT_EQ(page->AddFiles({file}), 0);
            ASSERT_EQ(m_messages->Shown().size(), shown + 1);
            EXPECT_TRUE(m_messages->Shown().last().contains(c.said))
                << m_messages->Shown().last().toStdString();
        }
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

// Registry orders of owner lists B cannot take for what they carry: a list without a date, as
// a program before the page's check left it in A's document, and a list of the format 1.0,
// which A's installation takes and B's does not. B keeps each, numbered as it can, refused
// ("Получен с ошибкой") with the reason among its checks, and its receipt says why; A reads
// its document not taken by its recipient ("Ошибка доставки"), with B's reason in its protocol
// and among its checks, instead of waiting for an answer that never comes.
TEST_P(TranzitAnswerRoadTest, AnOwnerListOrderTheRegistrarRefusesIsAnsweredWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(InstallOwnerListType());
    // A's installation takes lists of the format 1.0 too.
    ExecSQL(u"insert into xml_schemas (xml_schema_id, description, version, schema_type) "
            "values (34010, 'Распоряжение в реестр 1.0', '1.0', 'PARTAD')"_s);
    ExecSQL(u"insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) "
            "values (34010, 34008, 34010)"_s);
    ExecSQL(u"insert into order_views (order_desc_id, editor_uid, page_number, doc_version_id) "
            "values (34008, 'trz_stnd', 1, 34010), (34008, 'trzfiles', 2, 34010)"_s);
    const struct
    {
        const char *name;
        // The list the clerk adds, and the one A's document carries when it is sent.
        QByteArray added;
        QByteArray sent;
        // B's document: its number (empty: A's) and its reason.
        QString otherNumber;
        QString reason;
        // The format A's registrars' directory names for B.
        QString directoryVersion;
    } cases[] = {
        {"a list without a date",
         OwnerList(DatedHeader()),
         OwnerList(ListHeader(u"РС-9"_s, {})),
         {},
         u"Не указан номер договора и(или) дата заключения договора. Дата принимается в виде "
         "ГГГГ-ММ-ДД (например, 2026-03-05) или ДД.ММ.ГГГГ (05.03.2026)"_s,
         u"1.2"_s},
        // A's directory is behind B's installation.
        {"a list of the format 1.0", OwnerList(DatedHeader(), u"1.0"_s),
         OwnerList(DatedHeader(), u"1.0"_s), u"РС-8"_s,
         u"Список владельцев версии «1.0» получателем не принимается: его программа принимает "
         "списки версий 1.2"_s,
         u"1.0"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExecSQLFmt(u"update persons set version = :v where person_code = 'DEP000000002'"_s,
                   {{u"v"_s, c.directoryVersion}});
        const int docId = NewOwnerListOrder();
        ASSERT_GT(docId, 0);
        const QString list = m_env->WriteFile(u"lists/РС-8.xml"_s, c.added);
        {
            TfrmEditOrder editor(OrderEditorFactory());
            editor.OpenDocument(docId);
            auto *page = qobject_cast<TfrmTranzitFilePage *>(editor.Views()->GetView(0));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->AddFiles({list}), 1) << m_messages->Shown().join(u'\n').toStdString();
            ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
        }
        if (c.sent != c.added) {
            const qint64 fileId =
                GetSQLValueFmt(u"select file_id from doc_file where doc_id = :d and "
                               "relation_type = 'TRNZT_FILE'"_s,
                               {{u"d"_s, docId}})
                    .toLongLong();
            const bool zipped = GetSQLValueFmt(u"select compressed from files where "
                                               "file_id = :f"_s,
                                               {{u"f"_s, fileId}})
                                    .toString() == u"Y"_s;
            UpdateStoredFile(fileId, m_env->WriteFile(u"lists/older.xml"_s, c.sent), false, zipped);
        }
        ASSERT_TRUE(FinishAndSign(docId)) << DocumentManager().GetLastError().toStdString();
        ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId));

        const int before = OtherMax(u"doc_id"_s, u"documents"_s);
        ReceiveOnOtherWorkstation();
        const QString otherNumber = c.otherNumber.isEmpty() ? m_number : c.otherNumber;
        EXPECT_EQ(OtherNewDocuments(before), QStringList{otherNumber + u"|RECEIVEDERR"_s})
            << m_childOutput.toStdString();
        EXPECT_EQ(OtherTexts(u"select c.description from tranzit_doc_checkings c, tranzit_docs t "
                             "where c.tranzit_doc_id = t.tranzit_doc_id and t.doc_id > :after"_s,
                             before),
                  QStringList{c.reason})
            << m_childOutput.toStdString();

        // B's receipt carries the reason back to A.
        ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
        EXPECT_EQ(m_otherPeer->Lines(),
                  QStringList{m_number + u" RECEIPT DEP000000001 ERROR "_s + c.reason});
        Receive();
        const QString log = m_receiveLog.join(u'\n');
        EXPECT_EQ(Status(docId), u"DELIVERERR"_s) << log.toStdString();
        EXPECT_TRUE(log.contains(
            u"[Ошибка] Транзитный документ № %1 не принят получателем"_s.arg(m_number)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(c.reason)) << log.toStdString();
        EXPECT_EQ(GetSQLValueFmt(u"select max(c.description) from tranzit_doc_checkings c, "
                                 "tranzit_docs t where c.tranzit_doc_id = t.tranzit_doc_id and "
                                 "t.doc_id = :d"_s,
                                 {{u"d"_s, docId}})
                      .toString(),
                  c.reason);
    }
}

// B answers A's untyped document ("Акцептовать и отправить"); its first answer is cut off
// while it signs (the workstation killed at the key store's password), the next start puts it
// into the recycle bin, and the answer made again goes to A. A's clerk answers B's answer from
// its editor: the first press makes the one answer, the second, in the same editor, is refused
// naming it; A's answer reaches B.
TEST_P(TranzitAnswerRoadTest, AnUntypedDocumentIsAnsweredOnceFromItsEditor)
{
    // B's clerk answers; the workstation is killed while the key store's password is asked.
    int otherDocId = 0;
    const int docId = AnswerCutOffOnOther(otherDocId);
    ASSERT_GT(docId, 0);
    const QStringList cut = OtherAnswers(otherDocId);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut.first().endsWith(u" WORK TRZT_DRAFT"_s)) << cut.first().toStdString();
    // Started again, B puts the cut-off answer into the recycle bin and answers again.
    RunOnOtherWorkstation(u"answer"_s, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId}});
    EXPECT_FALSE(m_childOutput.contains(u"refused:"_s)) << m_childOutput.toStdString();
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

// B's answer to A's untyped document is cut off (the workstation killed at the key store's
// password) and B's next start puts it into the recycle bin; B's clerk brings it back and
// finishes it ("Закончить обработку"). Signed, it is the document's answer, whatever it was
// linked as: after the next start, which leaves it be, "Акцептовать и отправить" is refused
// naming it; it is the one answer B sends and A receives, and a further start and press change
// nothing.
TEST_P(TranzitAnswerRoadTest, AFinishedDraftIsTheOneAnswerAndIsNeverThrownAway)
{
    int otherDocId = 0;
    ASSERT_GT(AnswerCutOffOnOther(otherDocId), 0);
    const int draft =
        OtherValue(u"select doc2_id from doc_doc where doc1_id = :s"_s, {{u"s"_s, otherDocId}})
            .toInt();
    ASSERT_GT(draft, 0);
    const QString number =
        OtherValue(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, draft}})
            .toString()
            .trimmed();

    RunOnOtherWorkstation(u"finish"_s, {{u"TARN_ROAD_CHILD_DOC"_s, draft}});
    EXPECT_EQ(OtherAnswers(otherDocId), QStringList{u"SEND WORK TRZT_DRAFT"_s})
        << m_childOutput.toStdString();
    const QString refusal =
        u"refused: На этот документ уже подготовлен ответ: документ № "_s + number;
    RunOnOtherWorkstation(u"answer"_s, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId}});
    EXPECT_TRUE(m_childOutput.contains(refusal)) << m_childOutput.toStdString();
    EXPECT_EQ(OtherAnswers(otherDocId), QStringList{u"TWCONF WORK TRZT_ANSWER"_s})
        << m_childOutput.toStdString();

    // The depository hands the one answer on to A.
    ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
    EXPECT_EQ(m_otherPeer->Lines(),
              QStringList{number + u" TRANSIT "_s + QString::fromUtf16(kRoadOriginator)});
    const int before = GetSQLValue(u"select max(doc_id) from documents"_s).toInt();
    Receive();
    EXPECT_EQ(
        GetSQLValueFmt(u"select count(*) from documents where doc_id > :d"_s, {{u"d"_s, before}})
            .toInt(),
        1)
        << m_receiveLog.join(u'\n').toStdString();
    const int received = GetSQLValue(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(GetDocNum(received).trimmed() + u'|' + Status(received), number + u"|RECEIVED"_s);

    // Started again and pressed again: the answer stays, and nothing more goes.
    RunOnOtherWorkstation(u"answer"_s, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId}});
    EXPECT_TRUE(m_childOutput.contains(refusal)) << m_childOutput.toStdString();
    EXPECT_EQ(OtherAnswers(otherDocId), QStringList{u"TWCONF WORK TRZT_ANSWER"_s});
    ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
    EXPECT_EQ(m_otherPeer->Lines(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitAnswerRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
