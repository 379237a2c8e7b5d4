// The transit road between two participants through the depository peer: workstation A (this
// process, "Own Participant") makes an untyped transit document with two files, signs and
// sends it; the depository answers A and forwards the files to workstation B (a child process
// with its own database and folders, "Peer Participant"), which receives, checks and imports
// them and sends its receipt; the depository hands the receipt on to A, which reads the
// document delivered.

#include "tranzit_road_fixture.h"

#include <documents/codes/tranzit_groups.h>
#include <documents/filestore/file_store.h>
#include <documents/manager/document_manager.h>
#include <documents/manager/tranzit_versions.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_memory.h>
#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <shell/new_doc/new_file_doc_form.h>
#include <shell/new_doc/new_tranzit_forms.h>
#include <tests/support/peer_process.h>
#include <tests/support/test_databases.h>
#include <transit/file_doc_view.h>
#include <transit/file_tranzit_page.h>
#include <transit/pg_authorization_doc2.h>
#include <transit/pg_inst_to_deliver2_page.h>
#include <transit/rzq_account_frame.h>
#include <transit/rzq_base_frame.h>
#include <transit/rzq_doc_body_page.h>
#include <transit/rzq_party_frame.h>
#include <transit/rzq_place_frame.h>
#include <transit/rzq_security_frame.h>
#include <transit/rzq_trade_frame.h>
#include <transit/tranzit_file_list.h>
#include <transit/tranzit_file_page.h>
#include <transit/tranzit_pages.h>
#include <transit/trzt_file_info_frame.h>
#include <transit/trzt_seller_buyer_frame.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>
#include <ui/controls/difference_marks.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/exit_checked_edit.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>
#include <workflow/doc_workflow.h>
#include <workflow/tranzit_operations.h>
#include <xml/tests/agreement_test_xsd.h>
#include <xml/tests/registrar_test_xsd.h>
#include <xml/tests/xml_test_support.h>
#include <xml/typed/doc_unloader.h>
#include <xml/typed/registrar_instructions.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QDate>
#include <QPlainTextEdit>
#include <QTest>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST_P(TranzitRoadTest, DocumentTravelsFromOneParticipantToTheOtherAndIsDelivered)
{
    const int docId = SignedUntypedDocument();
    ASSERT_GT(docId, 0);
    EXPECT_EQ(Status(docId), u"SEND"_s);
    // The depository answers A and forwards the files to B.
    ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId));

    // B takes the document in, checks A's signature and answers with its receipt.
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherValue(u"select doc_type || '|' || doc_num || '|' || doc_status "
                         "from documents"_s)
                  .toString(),
              u"TRANZIT|"_s + m_number + u"|RECEIVED"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select originator_code || '|' || recipient_code from tranzit_docs "
                         "where is_current = 'Y'"_s)
                  .toString(),
              u"DEP000000001|DEP000000002"_s);
    // The sender's check passed: nothing was recorded against the document.
    EXPECT_EQ(OtherValue(u"select count(*) from tranzit_doc_checkings"_s).toInt(), 0);
    EXPECT_EQ(ReceivedBytes(Other(u"received/report.txt"_s)), ReceivedBytes(m_first));
    EXPECT_EQ(ReceivedBytes(Other(u"received/REPORT1.txt"_s)), ReceivedBytes(m_second));
    // Each file carries two valid signatures: A's and the depository's.
    EXPECT_EQ(OtherValue(u"select count(*) from imp_files_signs s, tranzit_files_dtl t "
                         "where s.file_id = t.file_id and s.sign_result = 0"_s)
                  .toInt(),
              4);
    ASSERT_EQ(QDir(Other(u"out"_s)).entryList({u"*.CRY"_s}, QDir::Files).size(), 1);

    // The depository hands B's receipt on to A.
    HandReceiptOnAndDeliver(docId);
    // The receipts went out as the receipts they are: no send log says that a document changed
    // while it was sent, on either workstation.
    const QString changedInFlight =
        u"system_messages where description like '%изменены во время отправки%'"_s;
    EXPECT_EQ(Count(changedInFlight), 0);
    EXPECT_EQ(OtherValue(u"select count(*) from "_s + changedInFlight).toInt(), 0);
    // The package's letter and both receipts are kept with the document.
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'CVR_LET'"_s,
                    {{u"d"_s, docId}}),
              1);
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'CVR_L_IN'"_s,
                    {{u"d"_s, docId}}),
              2);
    // "trzfiles" shows the version's package with the depository's and B's receipts.
    TfrmEditOrder editor(OrderEditorFactory());
    editor.resize(900, 400);
    editor.OpenDocument(docId);
    editor.ShowPage(1);
    auto *letters = qobject_cast<TfrmFileTranzit *>(editor.Views()->GetView(1));
    ASSERT_NE(letters, nullptr);
    ASSERT_EQ(letters->Rows().size(), 1u);
    const auto &row = letters->Rows().front();
    EXPECT_GT(row.Letters[TfrmFileTranzit::lPackage].LetterFileId, 0);
    EXPECT_GT(row.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId, 0);
    EXPECT_GT(row.Letters[TfrmFileTranzit::lRecipientReceipt].LetterFileId, 0);
    EXPECT_NE(row.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId,
              row.Letters[TfrmFileTranzit::lRecipientReceipt].LetterFileId);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_letters"_s)));
}

// What an envelope holds once opened with the test PKI's key cert: the content its signature
// verifies against the root; empty when it does not open or verify.
QByteArray OpenedWith(const TestPki &pki, const QTemporaryDir &work, const QByteArray &envelope,
                      const QString &cert)
{
    const QString closed = work.filePath(u"closed.p7"_s);
    const QString signedFile = work.filePath(u"signed.p7"_s);
    const QString content = work.filePath(u"content"_s);
    QFile file(closed);
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size())
        return {};
    file.close();
    QFile::remove(content);
    if (pki.Openssl({u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                     closed, u"-recip"_s, pki.File(cert + u".pem"_s), u"-inkey"_s,
                     pki.File(cert + u".key"_s), u"-out"_s, signedFile}) != 0 ||
        pki.Openssl({u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s, u"-in"_s,
                     signedFile, u"-CAfile"_s, pki.File(u"root.pem"_s), u"-out"_s, content}) != 0)
        return {};
    return ReceivedBytes(content);
}

// A closed envelope: the clerk ticks "Закрытый конверт" on the document's page, A encrypts each
// file for the certificates its participants' directory names for B, the depository checks A's
// signature on what it cannot open and forwards it, and B opens it as it takes it in. Made for
// B's certificate, B has A's files byte for byte, signed by A, and A reads its document
// delivered. Made for another's certificate (a wrong entry in A's directory), B cannot open it:
// its document is kept with the package as it came, numbered as the letter says, and its
// receipt refuses it with the reason, which A reads as a delivery error: B's reason on the
// document's page beside B's answer and in A's receive log. The depository keeps its check of
// what it forwards at the root, so B's check stands there too, outside SERVICE_MARKS.
TEST_P(TranzitRoadTest, ClosedEnvelopeIsOpenedByItsRecipientAlone)
{
    m_peer->ChecksAtRoot = true;
    // A has B's certificate to encrypt with; its directory leaves the envelope to the document.
    ASSERT_EQ(TestPki::CertMgr({u"import-cert"_s, u"--cert"_s, m_env->Pki().File(u"peer.pem"_s),
                                u"--store"_s, m_env->LocalStore()},
                               {}),
              0);
    ExecSQL(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
            "encrypted_type) values ('DEP000000002', 'Другой депонент', 1, 'SET')"_s);
    const QString refusal =
        u"Получатель не смог расшифровать \"закрытый конверт\". \rВозможно, у получателя в "
        "справочнике сертификатов отсутствует сертификат отправителя или отправитель зашифровал "
        "не для данного сертификата получателя."_s;
    const struct
    {
        const char *name;
        // The certificate A's directory names for B.
        QString certificate;
        // B's document and what B records against it.
        QString otherStatus;
        QString finding;
        // A's document once B's receipt is read.
        QString status;
    } cases[] = {
        {"made for the recipient", u"Peer Participant"_s, u"RECEIVED"_s, {}, u"DELIVER"_s},
        {"made for another", u"Own Participant"_s, u"RECEIVEDERR"_s, refusal, u"DELIVERERR"_s},
    };
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExecSQLFmt(u"update tranzit_contragents set certificates = :c "
                   "where person_code = 'DEP000000002'"_s,
                   {{u"c"_s, u"<certs><cert><name>%1</name></cert></certs>"_s.arg(c.certificate)}});
        const int lastDoc = OtherMax(u"doc_id"_s, u"documents"_s);
        const int lastVersion = OtherMax(u"tranzit_doc_id"_s, u"tranzit_docs"_s);
        const int docId = NewUntypedDocument();
        ASSERT_GT(docId, 0);
        AddTwoFiles(docId, true);
        ASSERT_TRUE(FinishAndSign(docId));
        ASSERT_EQ(GetSQLValueFmt(u"select encrypted from tranzit_docs where doc_id = :d"_s,
                                 {{u"d"_s, docId}})
                      .toString(),
                  u"Y"_s);
        SendWithDialog();
        ASSERT_EQ(Status(docId), u"TWCONF"_s) << m_messages->Shown().join(u'\n').toStdString();

        // The depository cannot open either file and forwards both as they came.
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        QStringList sealed;
        {
            TQuerySlot slot;
            TQVTQuery &rows = slot.Open(u"select f.sendfilename from tranzit_files_dtl f, "
                                        "tranzit_docs t where f.tranzit_doc_id = t.tranzit_doc_id "
                                        "and t.doc_id = :d"_s,
                                        {{u"d"_s, docId}});
            PreScan(&rows);
            while (Scan(rows))
                sealed << m_number + u" SEALED "_s + rows.GetValue(u"sendfilename"_s).toString();
        }
        ASSERT_EQ(sealed.size(), 2);
        QStringList lines = m_peer->Lines();
        sealed.sort();
        lines.sort();
        EXPECT_EQ(lines, sealed + QStringList{m_number + u" TRANSIT DEP000000002"_s});
        Receive();
        EXPECT_EQ(Status(docId), u"TACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();

        ReceiveOnOtherWorkstation();
        // Numbered as the letter of an untyped document says, opened or not.
        EXPECT_EQ(OtherNewDocuments(lastDoc), QStringList{m_number + u'|' + c.otherStatus})
            << m_childOutput.toStdString();
        EXPECT_EQ(OtherValue(u"select doc_date from documents where doc_id > :d"_s,
                             {{u"d"_s, lastDoc}})
                      .toDateTime()
                      .date(),
                  QDate::currentDate());
        EXPECT_EQ(OtherTexts(u"select description from tranzit_doc_checkings "
                             "where tranzit_doc_id > :after"_s,
                             lastVersion),
                  c.finding.isEmpty() ? QStringList() : QStringList{c.finding})
            << m_childOutput.toStdString();
        if (c.finding.isEmpty()) {
            EXPECT_EQ(ReceivedBytes(Other(u"received/report.txt"_s)), ReceivedBytes(m_first));
            EXPECT_EQ(ReceivedBytes(Other(u"received/REPORT1.txt"_s)), ReceivedBytes(m_second));
            // Opened, each file carries A's signature alone: the depository's was on the
            // envelope.
            EXPECT_EQ(OtherTexts(u"select t.encrypted || '|' || s.key_id || '|' || "
                                 "s.sign_result from tranzit_files_dtl t, imp_files_signs s "
                                 "where s.file_id = t.file_id and t.tranzit_doc_id > :after"_s,
                                 lastVersion),
                      (QStringList{u"Y|Own Participant|0"_s, u"Y|Own Participant|0"_s}));
        } else {
            // Nothing is lost: the package the document's letter came in keeps both files as
            // they came, which the key they were made for still opens.
            QSqlQuery bodies(m_otherDb->db());
            ASSERT_TRUE(bodies.prepare(
                u"select f.file_body, f.compressed from files f, imp_files i "
                "where i.file_id = f.file_id and i.package_id = (select l.package_id "
                "from imp_files l, doc_file d where d.file_id = l.file_id "
                "and d.relation_type = 'CVR_L_IN' and d.doc_id > :d)"_s));
            bodies.bindValue(u":d"_s, lastDoc);
            ASSERT_TRUE(bodies.exec()) << bodies.lastError().text().toStdString();
            QList<QByteArray> opened;
            while (bodies.next()) {
                QByteArray body = bodies.value(0).toByteArray();
                if (bodies.value(1).toString() == u"Y"_s)
                    body = UnzipEntryToBytes(body, 0);
                if (const QByteArray content =
                        OpenedWith(m_env->Pki(), work, body, u"own"_s);
                    !content.isEmpty())
                    opened << content;
            }
            EXPECT_EQ(opened.size(), 2);
            EXPECT_TRUE(opened.contains(ReceivedBytes(m_first)));
            EXPECT_TRUE(opened.contains(ReceivedBytes(m_second)));
        }

        // B's receipt goes back through the depository to A.
        ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
        const QString receipt = m_number + u" RECEIPT DEP000000001"_s;
        ASSERT_EQ(m_otherPeer->Lines().size(), 1);
        EXPECT_EQ(m_otherPeer->Lines().constFirst(),
                  c.finding.isEmpty() ? receipt
                                      : receipt + u" ERROR "_s + c.finding);
        Receive();
        EXPECT_EQ(Status(docId), c.status) << m_receiveLog.join(u'\n').toStdString();
        const QString read =
            GetSQLValueFmt(u"select min(description) from tranzit_doc_checkings c, "
                           "tranzit_docs t where c.tranzit_doc_id = t.tranzit_doc_id "
                           "and t.doc_id = :d"_s,
                           {{u"d"_s, docId}})
                .toString();
        // The receipt's text, its line break as the letter carries it.
        const QString finding = QString(c.finding).replace(u'\r', u'\n');
        EXPECT_EQ(read, finding);
        const QString log = m_receiveLog.join(u'\n');
        EXPECT_EQ(log.contains(u"[Ошибка] Транзитный документ № %1 не принят получателем"_s.arg(
                      m_number)),
                  !c.finding.isEmpty())
            << log.toStdString();
        EXPECT_TRUE(log.contains(finding)) << log.toStdString();
        // The page shows B's answer with B's reason, and nothing against the depository.
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(1280, 800);
        editor.OpenDocument(docId);
        editor.ShowPage(0);
        auto *page = qobject_cast<TfrmTranzitFilePage *>(editor.Views()->GetView(0));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->QvtInfo().Reasons().empty());
        QStringList reasons;
        for (const TTrzt_FileInfo_Frm::TReason &reason : page->RecipientInfo().Reasons())
            reasons << reason.Severity + u' ' + reason.Description;
        EXPECT_EQ(reasons, c.finding.isEmpty() ? QStringList() : QStringList{u"ERR "_s + finding});
        if (!c.finding.isEmpty()) {
            editor.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_delivery_error"_s)));
        }
    }
}

// What the depository refuses is answered to A with its cause and forwarded to nobody: A reads
// the document not accepted, B's folder stays empty.
TEST_P(TranzitRoadTest, RefusedDocumentIsNotAcceptedAndGoesNowhere)
{
    const struct
    {
        const char *name;
        QString refusal;
        QList<TDepositoryPeer::TMember> members;
        QString cause;
    } cases[] = {
        {"refused", u"Документ не принят"_s, m_peer->Members, u"Документ не принят"_s},
        {"unknown recipient", {}, {m_peer->Members.constFirst()},
         u"Получатель DEP000000002 не является участником транзита"_s},
        {"foreign sender", {}, {{QString::fromUtf16(kRoadOriginator), u"peer"_s, File(u"in"_s)},
                                m_peer->Members.constLast()},
         u"Пакет подписан не участником DEP000000001"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = SignedUntypedDocument();
        ASSERT_GT(docId, 0);
        SendWithDialog();
        ASSERT_EQ(Status(docId), u"TWCONF"_s);
        TDepositoryPeer peer(m_env->Pki(), File(u"out"_s), File(u"in"_s));
        peer.Refuse = c.refusal;
        peer.Members = c.members;
        ASSERT_TRUE(peer.Answer()) << peer.Error().toStdString();
        EXPECT_EQ(peer.Lines(), QStringList{m_number + u" TNACCEPT "_s + c.cause});
        EXPECT_EQ(QDir(Other(u"in"_s)).entryList(QDir::Files), QStringList());
        // Answered only when the letter's originator may be answered.
        Receive();
        EXPECT_EQ(Status(docId), u"TNACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();
        EXPECT_EQ(GetSQLValueFmt(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                                 "where c.tranzit_doc_id = t.tranzit_doc_id and t.doc_id = :d "
                                 "and c.description = :cause"_s,
                                 {{u"d"_s, docId}, {u"cause"_s, c.cause}})
                      .toInt(),
                  1);
    }
}

// Packages the depository hands B that A never sent: what cannot be read is journaled and
// taken in nowhere, what can is taken in with its findings, and a closed envelope is numbered
// "CE" until its parameters file is decrypted. Nothing outside the run's folders changes.
TEST_P(TranzitRoadTest, MadeUpPackagesAreTakenInOrJournaledAsTheyDeserve)
{
    const QByteArray canaryBytes = "canary\n";
    const QString canary = Other(u"x.txt"_s);
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(canaryBytes);
    }
    const QString missing = u"XML|В полученном пакете нет файла «%1» указанного в XML описании"_s;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const struct
    {
        const char *kind;
        // "number|status" of the document taken in; empty: none.
        QString document;
        // The journal's failed actions; empty: none.
        QStringList journal;
        // A finding recorded against the version.
        QString finding;
    } cases[] = {
        {"plain", u"M-plain|RECEIVED"_s, {}, {}},
        {"escape", {}, {missing.arg(u"../x.txt"_s)}, {}},
        {"absent", {}, {missing.arg(u"NOTHERE.TXT"_s)}, {}},
        {"untransit", {}, {u"XML|Не указан признак транзитного пакета (Атрибут TRANSIT)"_s}, {}},
        // Without its letter the package is no transit package but a file of an unknown kind.
        {"no-letter", {},
         {u"IMPORT|Тип поручения \"EXT_FILE\" в базе данных не зарегистрирован либо не "
          "активен."_s},
         {}},
        {"sealed", {}, {u"DECRYPT|Файл зашифрован не для владельца этого справочника"_s}, {}},
        // The depository's signature no longer holds: the package is refused before import.
        {"tampered", {}, {u"SIGN|Неверная ЭЦП"_s}, {}},
        {"foreign-signed", u"M-foreign-signed|RECEIVEDERR"_s, {},
         u"Сертификаты «Own Participant» не соответствует коду отправителя «DEP000000001»"_s},
        {"closed", u"M-closed|RECEIVED"_s, {}, {}},
        {"closed-foreign", u"CE|RECEIVEDERR"_s, {},
         u"Получатель не смог расшифровать \"закрытый конверт\"."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const int lastDoc = OtherMax(u"doc_id"_s, u"documents"_s);
        const int lastAction = OtherMax(u"action_id"_s, u"imp_actions"_s);
        const int lastVersion = OtherMax(u"tranzit_doc_id"_s, u"tranzit_docs"_s);
        const QString kind = QString::fromLatin1(c.kind);
        ASSERT_TRUE(m_peer->SendMadeUp(kind, u"M-"_s + kind)) << m_peer->Error().toStdString();
        ReceiveOnOtherWorkstation();
        EXPECT_EQ(OtherNewDocuments(lastDoc),
                  c.document.isEmpty() ? QStringList() : QStringList{c.document})
            << m_childOutput.toStdString();
        EXPECT_EQ(OtherFailedActions(lastAction), c.journal) << m_childOutput.toStdString();
        if (!c.finding.isEmpty()) {
            EXPECT_TRUE(OtherValue(u"select description from tranzit_doc_checkings "
                                   "where tranzit_doc_id > :v"_s,
                                   {{u"v"_s, lastVersion}})
                            .toString()
                            .contains(c.finding))
                << m_childOutput.toStdString();
        }
        // Every conversation keeps one current version.
        EXPECT_EQ(OtherValue(u"select count(*) from documents d where doc_type = 'TRANZIT' and "
                             "(select count(*) from tranzit_docs t where t.doc_id = d.doc_id "
                             "and t.is_current = 'Y') <> 1"_s)
                      .toInt(),
                  0);
        EXPECT_EQ(ReceivedBytes(canary), canaryBytes);
        // What is not taken lies in "Ошибочные файлы" as it came, never as what it decrypted to.
        for (const QString &entry : QDir(Other(u"Bad"_s)).entryList(QDir::Files))
            EXPECT_TRUE(entry.endsWith(u".CRY"_s, Qt::CaseInsensitive)) << entry.toStdString();
    }
    // The decrypted parameters file names the document and is kept in the clear.
    EXPECT_EQ(OtherValue(u"select doc_date from documents where doc_num = 'M-closed'"_s)
                  .toDateTime()
                  .date()
                  .toString(Qt::ISODate),
              today);
    EXPECT_TRUE(ReceivedBytes(Other(u"received/P.XML"_s)).contains("<DOC_NUM>M-closed</DOC_NUM>"));
}

// A package the transit import refuses for what it says, here a document of a type B's
// installation does not know, is parked in "Ошибочные файлы" as it came: the one file there,
// nothing it decrypted to beside it, nothing of it stored. Once the type is installed,
// "Загрузить" takes it from there: the document is taken in, and the package leaves the folder.
TEST_P(TranzitRoadTest, APackageTheImportRefusesIsParkedAsItCameAndLoadedAgain)
{
    ExecOther(u"delete from order_descriptors where order_type_id = 'TRX'"_s);
    ExecOther(u"delete from order_codes where order_type_id = 'TRX'"_s);
    ASSERT_TRUE(m_peer->SendMadeUp(u"conversation"_s, u"M-park"_s, u"CONV-PARK"_s))
        << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    const QString package = m_peer->Lines().constFirst().section(u' ', 2);
    const QByteArray received = ReceivedBytes(Other(u"in/"_s + package));
    const int lastDoc = OtherMax(u"doc_id"_s, u"documents"_s);
    const int lastAction = OtherMax(u"action_id"_s, u"imp_actions"_s);
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherNewDocuments(lastDoc), QStringList()) << m_childOutput.toStdString();
    const QStringList journal = OtherFailedActions(lastAction);
    ASSERT_EQ(journal.size(), 1) << m_childOutput.toStdString();
    EXPECT_TRUE(journal.constFirst().startsWith(u"XML|"_s)) << journal.constFirst().toStdString();
    EXPECT_TRUE(journal.constFirst().contains(u"TRX"_s)) << journal.constFirst().toStdString();
    EXPECT_EQ(QDir(Other(u"Bad"_s)).entryList(QDir::Files), QStringList{package});
    EXPECT_EQ(ReceivedBytes(Other(u"Bad/"_s + package)), received);
    EXPECT_EQ(OtherValue(u"select count(*) from files where file_type = 'IMP_PKG'"_s).toInt(), 0);

    // The type back as the installation ships it (its template stayed).
    ExecOther(QString::fromUtf16(kRoadTypedType[0]));
    ExecOther(QString::fromUtf16(kRoadTypedType[2]));
    RunOnOtherWorkstation(u"load"_s, {{u"TARN_ROAD_CHILD_EXTRACT"_s, Other(u"Bad/"_s + package)}});
    EXPECT_EQ(OtherNewDocuments(lastDoc), QStringList{u"M-park|RECEIVED"_s})
        << m_childOutput.toStdString();
    EXPECT_EQ(QDir(Other(u"Bad"_s)).entryList(QDir::Files), QStringList());
}

// What B's installation holds for the registrar documents it is sent: the instruction to
// deliver in the formats after "2" and a registrar's statement of holdings of format "2.0"
// (kept as its file: no body table), the checks of both switched on, the sender in the
// participants' directory by its name and OGRN, and B's own organisation by its own.
const char16_t *const kRoadCheckedRegistrarTypes[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('4RESTR01', 3, 'Y', 'TRANZIT', 'Передаточное распоряжение'), "
    u"('5RESTR03', 3, 'Y', 'TRANZIT', 'Выписка из реестра')",
    u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
    u"xml_template_version, xml_template) values (139, 'INSTRUCTION_TO_DELIVER', '1.1', 2, "
    u"'doc_unloader'), (95003, 'STATEMENT_OF_HOLDINGS', '2.0', 2, '<STATEMENT_OF_HOLDINGS/>')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id, "
    u"body_table) values (139, '4RESTR01', 'Y', 139, 'pg_InstToDeliver'), "
    u"(95003, '5RESTR03', 'Y', 95003, null)",
    u"insert into control (systemid, varname, varvalue) values ('SYS', 'CHECK_REQV', 'YES'), "
    u"('SYS', 'CHECK_OWN_DOC', 'YES')",
    u"update tranzit_contragents set check_type_name = '1', check_type_doc = '0', "
    u"ogrn = '1027700000001' where person_code = 'DEP000000001'",
    u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
    u"check_type_name, check_type_doc, ogrn) values ('DEP000000002', 'ООО «Другой депонент»', "
    u"2, '1', '0', '1027700000002')",
};

// Registrar documents another participant sends B are checked against B's participants'
// directory as they are taken in: an instruction to deliver whose account holder is not its
// sender is an error (the document RECEIVEDERR, the receipt ERROR with the finding as its
// caption, the finding in the print view's errors); a statement of holdings about another
// organisation than B's is a warning that the receipt leaves out; one about B's own
// organisation passes clean.
TEST_P(TranzitRoadTest, IncomingRegistrarDocumentsAreCheckedAgainstTheParticipantsDirectory)
{
    for (const char16_t *sql : kRoadCheckedRegistrarTypes)
        ExecOther(QString::fromUtf16(sql));
    const QString foreignHolder =
        u"Отправитель «DEP000000001» не является зарегистрированным лицом по счету «40799»"_s;
    const struct
    {
        const char *kind;
        QString number;
        QString status;
        // "severity|checking type|description" of the finding stored; empty: none.
        QString finding;
        // What the depository reads in B's receipt after "<number> RECEIPT DEP000000001".
        QString receipt;
        // The descriptions of the print view's "error.xml", "type text" each; not printed when
        // empty.
        QStringList printed;
    } cases[] = {
        {"registrar-foreign", u"RI-1"_s, u"RECEIVEDERR"_s, u"ERR|RCP|"_s + foreignHolder,
         u" ERROR "_s + foreignHolder, {u"error "_s + foreignHolder}},
        {"statement-own", u"SH-1"_s, u"RECEIVED"_s, {}, {}, {}},
        {"statement-other", u"SH-2"_s, u"RECEIVED"_s,
         u"WRN|RCP|Получен документ, не относящийся к Вашей организации"_s, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const int lastDoc = OtherMax(u"doc_id"_s, u"documents"_s);
        const int lastVersion = OtherMax(u"tranzit_doc_id"_s, u"tranzit_docs"_s);
        const int lastAction = OtherMax(u"action_id"_s, u"imp_actions"_s);

        ASSERT_TRUE(m_peer->SendMadeUp(QString::fromLatin1(c.kind), c.number))
            << m_peer->Error().toStdString();
        ReceiveOnOtherWorkstation();
        EXPECT_EQ(OtherFailedActions(lastAction), QStringList()) << m_childOutput.toStdString();
        EXPECT_EQ(OtherNewDocuments(lastDoc), QStringList{c.number + u'|' + c.status})
            << m_childOutput.toStdString();
        EXPECT_EQ(OtherTexts(u"select severity || '|' || checking_type || '|' || description "
                             "from tranzit_doc_checkings where tranzit_doc_id > :after"_s,
                             lastVersion),
                  c.finding.isEmpty() ? QStringList() : QStringList{c.finding});
        if (c.number == u"RI-1"_s) {
            // The instruction itself was read into its body and parties.
            EXPECT_EQ(OtherValue(u"select issuer_code from pg_InstToDeliver "
                                 "where tranzit_doc_id > :v"_s,
                                 {{u"v"_s, lastVersion}})
                          .toString(),
                      u"ISS-1"_s)
                << m_childOutput.toStdString();
            EXPECT_EQ(OtherValue(u"select person_name from pg_person_dtl_info "
                                 "where tranzit_doc_id > :v and person_type = 'S'"_s,
                                 {{u"v"_s, lastVersion}})
                          .toString(),
                      u"ООО «Чужой держатель»"_s);
        }

        ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
        EXPECT_EQ(m_otherPeer->Lines(),
                  QStringList{c.number + u" RECEIPT DEP000000001"_s + c.receipt});
        if (!c.printed.isEmpty()) {
            EXPECT_EQ(PrintedErrors(OtherDocId(c.number)), c.printed);
        }
    }
}

// Packages of one conversation: the second adds a version under the same document and retires
// the first; a participant outside the conversation naming it changes nothing.
TEST_P(TranzitRoadTest, ConversationGrowsByVersionsThroughTheDepository)
{
    const QString conversation = u"CONV-ROAD-1"_s;
    ASSERT_TRUE(m_peer->SendMadeUp(u"conversation"_s, u"D-1"_s, conversation))
        << m_peer->Error().toStdString();
    ReceiveOnOtherWorkstation();
    const int docId = OtherDocId(u"D-1"_s);
    ASSERT_GT(docId, 0) << m_childOutput.toStdString();
    const int first = OtherValue(u"select tranzit_doc_id from tranzit_docs"_s).toInt();

    ASSERT_TRUE(m_peer->SendMadeUp(u"conversation"_s, u"D-1"_s, conversation));
    ReceiveOnOtherWorkstation();
    const auto versions = [&] {
        return OtherValue(u"select count(*) || '|' || sum(case when is_current = 'Y' then 1 "
                          "else 0 end) from tranzit_docs where doc_id = :d"_s,
                          {{u"d"_s, docId}})
            .toString();
    };
    EXPECT_EQ(OtherValue(u"select count(*) from documents"_s).toInt(), 1)
        << m_childOutput.toStdString();
    EXPECT_EQ(versions(), u"2|1"_s);
    EXPECT_EQ(OtherValue(u"select is_current from tranzit_docs where tranzit_doc_id = :v"_s,
                         {{u"v"_s, first}})
                  .toString(),
              u"N"_s);

    const int lastAction = OtherMax(u"action_id"_s, u"imp_actions"_s);
    ASSERT_TRUE(m_peer->SendMadeUp(u"stranger"_s, u"D-1"_s, conversation));
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherFailedActions(lastAction),
              QStringList{u"XML|Пакет переписки CONVERSATION_ID=CONV-ROAD-1 получен от участника "
                          "«DEP000000009», который в ней не участвует"_s})
        << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select count(*) from documents"_s).toInt(), 1);
    EXPECT_EQ(versions(), u"2|1"_s);
}

// The depository accepts the document but cannot hand it on: A reads it accepted, and its
// receive run says the document was not delivered, with the depository's reason, wherever the
// depository put it (a check block of SERVICE_MARKS, the text of its check element there, as its
// refusals carry theirs, or a block at the root beside an empty one in SERVICE_MARKS); the
// report counts as a refusal, never as a receipt. B gets nothing.
TEST_P(TranzitRoadTest, DeliveryErrorIsReportedToTheOriginator)
{
    using enum TDepositoryPeer::TCheckLayout;
    const QString cause = u"Получатель не отвечает"_s;
    const struct
    {
        const char *name;
        TDepositoryPeer::TCheckLayout layout;
        QString reason;
    } cases[] = {
        {"a block in SERVICE_MARKS", Block, u"ROUTER."_s + cause},
        {"the text of SERVICE_MARKS' check", MarksText, cause},
        {"a block at the root", Root, u"ROUTER."_s + cause},
    };
    m_peer->Undeliverable = cause;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = SignedUntypedDocument();
        ASSERT_GT(docId, 0);
        SendWithDialog();
        m_peer->UndeliverableLayout = c.layout;
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        EXPECT_EQ(m_peer->Lines(), QStringList{m_number + u" UNDELIVERED "_s + cause});
        Receive();
        const QString log = m_receiveLog.join(u'\n');
        EXPECT_EQ(Status(docId), u"TACCEPT"_s) << log.toStdString();
        const QString undelivered = u"[Ошибка] Транзитный документ № %1 не доставлен получателю "
                                    "DEP000000002"_s.arg(m_number);
        const qsizetype at = m_receiveLog.indexOf(undelivered);
        ASSERT_GE(at, 0) << log.toStdString();
        EXPECT_EQ(m_receiveLog.value(at + 1), u"[Ошибка] "_s + c.reason) << log.toStdString();
        EXPECT_EQ(m_lastReceive.RefusedPackages, 1) << log.toStdString();
        EXPECT_EQ(m_lastReceive.ReceiptPackages, 1) << log.toStdString();
        EXPECT_EQ(QDir(Other(u"in"_s)).entryList(QDir::Files), QStringList());
    }
}

// "Прочий документ в ЖВТ": made in its dialog, its file added on "file_doc", signed and sent,
// it reaches the depository as the clerk's file, byte for byte.
TEST_P(TranzitRoadTest, FileDocumentReachesTheDepositoryByteExact)
{
    for (const char16_t *sql : kRoadFileType)
        ExecSQL(QString::fromUtf16(sql));
    TfrmNewFileDoc dialog;
    WhenModalShown([](QDialog *shown) { shown->accept(); });
    ASSERT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
    const int docId = dialog.NewDocId();
    ASSERT_GT(docId, 0);
    QByteArray body("statement\r\n\0\xff binary tail", 24);
    const QString source = m_env->WriteFile(u"files/statement.pdf"_s, body);
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(900, 560);
        editor.OpenDocument(docId);
        editor.ShowPage(0);
        auto *page = qobject_cast<TfrmFileDocView *>(editor.Views()->GetView(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->AddFiles({source}), 1);
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"file_doc_road"_s)));
        ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }
    ASSERT_TRUE(FinishAndSign(docId)) << m_messages->Shown().join(u'\n').toStdString();
    SendWithDialog();
    const QString kept = File(u"kept"_s);
    m_peer->KeepFiles = kept;
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1) << m_peer->Lines().join(u'\n').toStdString();
    const QStringList files = QDir(kept).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(m_peer->Lines().constFirst(),
              files.constFirst() + u" FILE "_s + QString::number(body.size()));
    EXPECT_EQ(ReceivedBytes(QDir(kept).filePath(files.constFirst())), body);
}


// What A's installation holds for a registrar instruction: the type as shipped for "2.0", the
// registrar taking transit documents in the format "2.0", an issuer with a security it keeps,
// the counterparties with their identity documents and the dictionaries the pages look up.
const char16_t *const kRoadRegistrarData[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('4RESTR01', 3, 'Y', 'TRANZIT', 'Передаточное распоряжение')",
    u"insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, "
    u"xml_version, xml_template) values (139, 'INSTRUCTION_TO_DELIVER', 2, '1.1', "
    u"'doc_unloader')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id, "
    u"body_table) values (139, '4RESTR01', 'Y', 139, 'pg_InstToDeliver')",
    u"insert into order_views (order_desc_id, editor_uid, page_number, doc_version_id) values "
    u"(139, 'trz_stnd', 1, 13920), (139, 'pg_InstToDeliver2', 2, 13920), "
    u"(139, 'trzfiles', 3, 13920)",
    u"insert into persons (person_code, short_name, is_registrator, sedparticipant, version) "
    u"values ('REG000000001', 'Регистратор', 'Y', 'Y', '2.0')",
    u"insert into issuers (person_code, short_name, name, fcsm_code) values "
    u"('ISS000000001', 'Альфа', 'ПАО «Альфа»', '1-01-00001-A')",
    u"insert into securities (security_c, short_name, isactive, dc, issuer_code, "
    u"registrator_code, state_regi, face_value, face_currency, issue_type, issue_category, "
    u"isin_code) values ('RU0REG1', 'Альфа ао', 'Y', 'QVT', 'ISS000000001', 'REG000000001', "
    u"'1-01-00001-A', 1.5, 'RUB', 'SHAR', 'ORDN', 'RU000REG0001')",
    u"insert into currencies (currency_code, name) values ('RUB', 'Рубль')",
    u"insert into countries (country_code, short_name, russian_name) values "
    u"('RU', 'RUSSIA', 'Россия')",
    u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
    u"fixed_name, base_qvt_code, display_order, in_use) values "
    u"('BASE', 'DOGK', 'DOGK', 'Договор купли-продажи', 'Y', 'N', 1, 'Y'), "
    u"('ACCT', 'OWNE', 'OWNE', 'Счет владельца', 'Y', null, 1, 'Y'), "
    u"('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', null, 1, 'Y')",
    u"insert into contragents (contragent_id, person_code, short_name, name, f_or_p, "
    u"country_code, postal_index, postal_address, ogrn) values "
    u"(10, 'CP0001', 'Продавец', 'ООО «Продавец»', 'LEGL', 'RU', '123456', 'Москва, ул. Ленина, 1', "
    u"'1027700000001'), "
    u"(11, 'CP0002', 'Покупатель', 'ООО «Покупатель»', 'LEGL', 'RU', '654321', "
    u"'Москва, ул. Мира, 2', '1027700000002')",
    u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, doc_num, "
    u"doc_date, org) values (900, 10, 'DR', 'OGRN', '1027700000001', '2002-07-01', 'МИФНС № 46'), "
    u"(901, 11, 'DR', 'OGRN', '1027700000002', '2003-08-02', 'МИФНС № 46')",
};

// The texts of a check run of the page (a save with errors would ask the user).
QStringList PageCheckTexts(TfrmBaseOrderView &page)
{
    SyntaxChecker().BeginCheck(nullptr);
    page.SyntaxCheck(page.DocID());
    QStringList texts;
    const TListError &results = SyntaxChecker().Results();
    for (int i = 0; i < results.Count(); ++i)
        texts << results.GetItem(i).Text;
    SyntaxChecker().EndCheck();
    return texts;
}

// As a clerk types: the edit's text replaced by keys (a text set by the program is no change
// the edit writes), then Enter.
void TypeInto(QLineEdit &edit, const QString &text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Return);
}

// A clerk's instruction to deliver in the registrar's format "2.0": made in "Распоряжение в
// реестр", filled through its pages (issuer, security, a quantity with a fraction, both
// parties with their identity documents, two bases, unencumbered), saved, signed and sent; the
// depository checks its DOC.XML against the format's schema and forwards it, and the
// registrar's workstation reads the instruction in as it was filled.
TEST_P(TranzitRoadTest, RegistrarInstructionMadeThroughItsPagesMeetsItsFormat)
{
    for (const char16_t *sql : kRoadRegistrarData)
        ExecSQL(QString::fromUtf16(sql));
    // The registrar's schemas, one per format version, where the depository reads them.
    const QString schemas = File(u"registrar_xsd"_s);
    ASSERT_TRUE(QDir().mkpath(schemas));
    for (const TRegistrarFormatVersion &format : InstToDeliverVersions()) {
        QFile xsd(schemas + u'/' + format.Version + u".xsd"_s);
        ASSERT_TRUE(xsd.open(QIODevice::WriteOnly));
        xsd.write(RegistrarTestXsd(format, format.BlockTypeAsCode).toUtf8());
    }
    m_peer->RegistrarXsdFolder = schemas;
    m_peer->Members.append({u"REG000000001"_s, u"peer"_s, Other(u"in"_s)});

    TfrmNewTranzit dialog;
    dialog.SetTranzitGroup(TTranzitGroup::tgRegistry);
    dialog.SetDocKind(TDocTypeExt::dteOrder);
    WhenModalShown([&](QDialog *shown) {
        auto *type = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        type->SetCode(u"4RESTR01"_s);
        type->CheckExit();
        auto *recipient = shown->findChild<TCodeEdit *>(u"ceRecipientCode"_s);
        recipient->SetCode(u"REG000000001"_s);
        recipient->CheckExit();
        m_number = shown->findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
        shown->accept();
    });
    ASSERT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
    const int docId = dialog.NewDocId();
    // The registrar's version was chosen for it.
    EXPECT_EQ(GetSQLValueFmt(u"select doc_version_id from tranzit_docs where doc_id = :d"_s,
                             {{u"d"_s, docId}})
                  .toInt(),
              13920);
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(1000, 1400);
        editor.OpenDocument(docId);
        editor.ShowPage(1);
        auto *page = qobject_cast<TfrmTrzt_PgInstToDeliver2 *>(editor.Views()->GetView(1));
        ASSERT_NE(page, nullptr);
        const auto edit = [&](const QString &name) {
            auto *found = page->findChild<QLineEdit *>(name);
            EXPECT_NE(found, nullptr) << name.toStdString();
            return found;
        };
        TypeInto(*edit(u"ceIssuerCode"_s), u"1-01-00001-A"_s);
        TypeInto(*edit(u"ceSecurity"_s), u"RU0REG1"_s);
        TypeInto(*edit(u"edQuantityBCD"_s), u"10"_s);
        TypeInto(*edit(u"edNumerator"_s), u"1"_s);
        TypeInto(*edit(u"edDenominator"_s), u"3"_s);
        const struct
        {
            const char16_t *Type;
            const char16_t *Code;
        } parties[] = {{u"S", u"CP0001"}, {u"R", u"CP0002"}};
        for (const auto &party : parties) {
            auto *frame = page->findChild<TfrmPg_AuthorizationDoc2 *>(
                u"frmPg_AuthorizationDoc"_s + QString::fromUtf16(party.Type));
            ASSERT_NE(frame, nullptr);
            frame->pnlHideShowClick();
            // An empty party takes the directory's data and documents without a question.
            TypeInto(*frame->edPersonCode(), QString::fromUtf16(party.Code));
            TypeInto(*frame->edAccountType(), u"OWNE"_s);
            TypeInto(*frame->edAccNumber(), u"L-"_s + QString::fromUtf16(party.Type));
        }
        TOrderBodyTable &bases = page->BasisTable();
        for (int basis = 1; basis <= 2; ++basis) {
            bases.Append();
            bases.FieldByName(u"based_info_id"_s).SetValue(basis);
            bases.FieldByName(u"tranzit_doc_id"_s).SetValue(page->TranzitDocId());
            bases.FieldByName(u"contract_code"_s).SetValue(u"DOGK"_s);
            bases.FieldByName(u"doc_num"_s).SetValue(QString(u"Д-"_s + QString::number(basis)));
            bases.FieldByName(u"doc_date"_s).SetValue(QDate(2026, 10, basis));
            bases.Post();
        }
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_registrar"_s)));
        const QStringList left = PageCheckTexts(*page);
        ASSERT_TRUE(left.isEmpty()) << left.join(u'|').toStdString();
        ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }
    const int version =
        GetSQLValueFmt(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                       {{u"d"_s, docId}})
            .toInt();
    EXPECT_EQ(GetSQLValueFmt(u"select quantity_bcd || '|' || fraction_numerator || '/' || "
                    "fraction_denominator || '|' || block_indicator || '|' || issuer_name "
                    "from pg_insttodeliver where tranzit_doc_id = :t"_s,
                    {{u"t"_s, version}})
                  .toString(),
              u"10|1/3|No|ПАО «Альфа»"_s);
    EXPECT_EQ(Count(u"pg_person_dtl_info where tranzit_doc_id = :t"_s, {{u"t"_s, version}}), 2);
    EXPECT_EQ(Count(u"pg_based_info where tranzit_doc_id = :t"_s, {{u"t"_s, version}}), 2);
    {
        // Reopened, the page shows what was saved and holds no change.
        TfrmEditOrder editor(OrderEditorFactory());
        editor.OpenDocument(docId);
        editor.ShowPage(1);
        EXPECT_EQ(editor.Views()->GetView(1)->findChild<QLineEdit *>(u"edQuantityBCD"_s)->text(),
                  u"10"_s);
        EXPECT_FALSE(editor.IsModified());
    }

    ASSERT_TRUE(FinishAndSign(docId));
    ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId, u"REG000000001"_s));

    // The registrar's workstation takes the instruction in and reads its body and parties.
    ExecOther(u"update control set varvalue = 'REG000000001' where varname = 'OWN_CODE'"_s);
    for (const char16_t *sql : kRoadRegistrarData) {
        if (!QString::fromUtf16(sql).contains(u"order_views"_s))
            ExecOther(QString::fromUtf16(sql));
    }
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherValue(u"select doc_num || '|' || doc_status from documents"_s).toString(),
              m_number + u"|RECEIVED"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select quantity_bcd || '|' || fraction_numerator || '/' || "
                         "fraction_denominator from pg_insttodeliver"_s)
                  .toString(),
              u"10|1/3"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select count(*) from pg_person_dtl_info"_s).toInt(), 2);

    // The registrar's receipt goes back through the depository, and A's instruction is
    // delivered.
    m_otherPeer->Members.append({u"REG000000001"_s, u"peer"_s, Other(u"in"_s)});
    HandReceiptOnAndDeliver(docId);
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The rouble sale agreement with representatives and guarantors as an installation ships it,
// with its pages: registration, general agreement, subject, requisites, history, letters.
const char16_t *const kRoadAgreementType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('2SELL4RU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи ЦБ (расчеты в рублях)')",
    u"insert into xml_templates (xml_template_id, xml_template_version, xml_template_name, "
    u"xml_template, xml_version) values (46001, 1, 'TRANZIT_DOC_AGR_SELL', 'doc_unloader', '1')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id) "
    u"values (86, '2SELL4RU', 'Y', 46001)",
    u"insert into order_views (order_desc_id, editor_uid, page_number) values "
    u"(86, 'trz_stnd', 1), (86, 'trz_agr_text', 2), (86, 'trz_agr1_2', 3), "
    u"(86, 'trz_agr2_2', 4), (86, 'trz_history', 5), (86, 'trzfiles', 6)",
};

// The agreement road: A offers a sale agreement to B through the depository, B accepts it, and
// the depository's co-signature of the acceptance makes it agreed on both workstations.
class AgreementRoadTest : public TranzitRoadTest
{
protected:
    void SetUp() override
    {
        TranzitRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char16_t *sql : kRoadAgreementType) {
            ExecSQL(QString::fromUtf16(sql));
            ExecOther(QString::fromUtf16(sql));
        }
        // Each clerk may accept offers and settle agreements.
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'DOAGREE', 1)"_s);
        ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                  "values (1, 'DOAGREE', 1)"_s);
        // A knows B's certificate: B's signature of the acceptance is the originator's.
        ExecSQL(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
                "certificates) values ('DEP000000002', 'Другой депонент', 1, "
                "'<certs><cert><name>Peer Participant</name></cert></certs>')"_s);
        // The general agreement of A's directory, allowed with B.
        ExecSQLFmt(u"insert into tranzit_agrement_text (agrement_code, name, status, file_text) "
                   "values ('GA1', 'Генеральное соглашение 1', 'A', :t)"_s,
                   {{u"t"_s, ZippedText()}});
        ExecSQL(u"insert into trzt_agr_order_rel (agrement_code, order_type_id, relation_type) "
                "values ('GA1', '2SELL4RU', 'RUB')"_s);
        ExecSQL(u"insert into trzt_agr_contragents (agrement_code, person_code) values "
                "('GA1', 'DEP000000002')"_s);
        // A's one rouble entry of the requisites directory, which its frames take at once.
        ExecSQL(u"insert into trzt_contragents (trzt_contragent_id, person_code, inn, "
                "contragent_type, location, address) values (1, 'DEP000000001', '7700000001', "
                "'D', 'Москва', 'ул. Своя, 1')"_s);
        ExecSQL(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
                "proper_cod, pay_name, inn) values (7, 1, 'DO', 'R', 'OWN1', "
                "'Свой депонент полностью', '7700000001')"_s);
    }

    // The rouble requisite rows of the current version: "side|code|payee" each.
    static QStringList RequisitesOf(const QSqlDatabase &db, int docId)
    {
        QStringList rows;
        QSqlQuery query(db);
        EXPECT_TRUE(query.prepare(
            u"select r.seller_or_buyer, r.proper_cod, r.pay_name from trzt_agr_r_prop r, "
            "tranzit_docs t where t.doc_id = :d and t.is_current = 'Y' and "
            "r.tranzit_doc_id = t.tranzit_doc_id order by r.seller_or_buyer, r.proper_cod"_s));
        query.bindValue(u":d"_s, docId);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next())
            rows << query.value(0).toString() + u'|' + query.value(1).toString() + u'|' +
                        query.value(2).toString();
        return rows;
    }

    // A small RTF text as the directory keeps it: a one-entry archive.
    QByteArray ZippedText() const
    {
        const QString path = m_env->WriteFile(u"text/agreement.rtf"_s, kText);
        return ZipFileToBytes(path);
    }

    static void Type(QLineEdit &edit, const QString &text) { TypeAndLeave(edit, text); }
    template <class T> static T &Named(const TfrmEditOrder &editor, int page, const QString &name)
    {
        T *control = editor.Views()->GetView(page)->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        if (!control)
            throw std::runtime_error("no control " + name.toStdString());
        return *control;
    }

    // "Договор купли-продажи ЦБ (расчеты в рублях)" to B from the new-document dialog; its id.
    int NewAgreement()
    {
        TfrmNewTranzit dialog;
        dialog.SetTranzitGroup(TTranzitGroup::tgAgreements);
        dialog.SetDocKind(TDocTypeExt::dteOrder);
        WhenModalShown([&](QDialog *shown) {
            FillNewTranzitDialog(*shown, u"2SELL4RU"_s, u"ceRecipientCode"_s);
        });
        EXPECT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
        return dialog.NewDocId();
    }

    // The clerk's filling: the directory's general agreement, the subject (security, quantity,
    // price, settlement date) with the buyer represented by A as its guarantor, and the
    // requisites page looked at; saved.
    void FillAgreement(int docId)
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(960, 760);
        editor.OpenDocument(docId);
        editor.ShowPage(1);
        m_messages->QueueAnswer(IDYES);
        Type(Named<TDBCodeEdit>(editor, 1, u"ceAgrementCode"_s), u"GA1"_s);
        EXPECT_EQ(Named<QLabel>(editor, 1, u"lbAccordDir"_s).text(),
                  u"Соответствует эталону \"GA1\""_s);

        editor.ShowPage(2);
        auto *security = Named<QWidget>(editor, 2, u"hostSecurity"_s)
                             .findChild<TDBCodeEdit *>();
        ASSERT_NE(security, nullptr);
        Type(*security, u"RU0001"_s);
        Type(Named<QLineEdit>(editor, 2, u"edQuantity"_s), u"151"_s);
        Type(Named<QLineEdit>(editor, 2, u"edSecPrice"_s), u"12,5"_s);
        Type(Named<QLineEdit>(editor, 2, u"edAmmount"_s), u"1887,5"_s);
        Named<TqvtDBDateEdit>(editor, 2, u"ValueDate"_s).SetDate(QDate::currentDate().addDays(3));
        auto &buyer = *editor.Views()->GetView(2)->findChildren<TfrmTrzt_SellerORBuyerProps *>()
                           .constLast();
        Type(*buyer.findChild<TDBCodeEdit *>(u"ceReprCodeWith"_s),
             QString::fromUtf16(kRoadOriginator));
        buyer.findChild<QCheckBox *>(u"cbWithRepr"_s)->click();
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"agreement_road_subject"_s)));
        editor.ShowPage(3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            TShotFolder::HasContent(m_shots.Save(editor, u"agreement_road_requisites"_s)));
        ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }

    // B's child run answering its received document (run "agree" accepts it, "counter" offers
    // the price instead, or the comment alone), signing and sending the answer.
    void AnswerOnOtherWorkstation(const QString &run, int otherDocId, const QString &price = {},
                                  const QString &comment = {})
    {
        RunOnOtherWorkstation(run, {{u"TARN_ROAD_CHILD_DOC"_s, QString::number(otherDocId)},
                                    {u"TARN_ROAD_CHILD_PRICE"_s, price},
                                    {u"TARN_ROAD_CHILD_COMMENT"_s, comment}});
    }

    // The agreement body of a version: the columns both participants hold alike.
    static QString BodyOf(const QSqlDatabase &db, int docId)
    {
        return QueryValue(db,
                          u"select b.agrement_code || '|' || b.security_code || '|' || "
                          "b.quantity || '|' || b.price || '|' || b.ammount || '|' || "
                          "b.with_deponent_code || '|' || b.dep_deponent_code || '|' || "
                          "coalesce(b.dep_rep_deponent_code, '') || '|' || b.currency_deal "
                          "from tranzit_doc_agr_sell b, tranzit_docs t where t.doc_id = :d "
                          "and t.is_current = 'Y' and b.tranzit_doc_id = t.tranzit_doc_id"_s,
                          {{u"d"_s, docId}})
            .toString();
    }
    // "status|agreed|versions" of the document on a database.
    static QString AgreementState(const QSqlDatabase &db, int docId)
    {
        return QueryValue(db,
                          u"select d.doc_status || '|' || coalesce(b.agreed, 'N') || '|' || "
                          "(select count(*) "
                          "from tranzit_docs v where v.doc_id = d.doc_id) from documents d, "
                          "tranzit_docs t, tranzit_doc_agr_sell b where d.doc_id = :d and "
                          "t.doc_id = d.doc_id and t.is_current = 'Y' and "
                          "b.tranzit_doc_id = t.tranzit_doc_id"_s,
                          {{u"d"_s, docId}})
            .toString();
    }

    // What the peers hold of a version: the body's columns, then each requisite row,
    // "|"-joined; read on the program's connection, so inside its open transaction too.
    static QString VersionRows(int tranzitDocId)
    {
        QStringList values;
        const auto read = [&](const QString &sql) {
            TQuerySlot slot;
            TQVTQuery &rows = slot.Open(sql, {{u"t"_s, tranzitDocId}});
            PreScan(&rows);
            while (Scan(rows))
                for (int i = 0; i < rows.FieldCount(); ++i)
                    values << rows.Field(i)->AsString();
        };
        read(u"select agrement_code, prop_curr, agreement_name, agreement_date, "
             "with_deponent_code, with_deponent_fullname, with_inn, dep_deponent_code, "
             "dep_rep_deponent_code, dep_repr_inn, security_code, quantity, qty_type, price, "
             "price_type, ammount, currency_deal, currency_settle, value_date, "
             "send_text_with_doc from tranzit_doc_agr_sell where tranzit_doc_id = :t"_s);
        read(u"select seller_or_buyer, proper_cod, pay_name, inn, bank_name, pay_accoun "
             "from trzt_agr_r_prop where tranzit_doc_id = :t "
             "order by seller_or_buyer, proper_cod"_s);
        return values.join(u'|');
    }

    // The signed offer's parameters file "SELL_AGR.XML": the peers' schema takes it, and the
    // program's rouble agreement kind reads it back into the rows it was written from (into a
    // version of no document, its key drawn by its insert, inside a transaction rolled back
    // afterwards).
    void CheckSignedOffer(int docId)
    {
        const int version = GetCurrentTranzitDocId(docId);
        const qint64 fileId = TranzitOfferFileId(version);
        ASSERT_GT(fileId, 0);
        EXPECT_EQ(
            GetSQLValueFmt(u"select file_name from files where file_id = :f"_s, {{u"f"_s, fileId}})
                .toString(),
            u"SELL_AGR.XML"_s);
        const QString file = m_env->File(u"SELL_AGR.XML"_s);
        ExtractStoredFile(fileId, file, true, false);
        const QString schema = m_env->WriteFile(u"agreement.xsd"_s, AgreementTestXsd().toUtf8());
        const TPeerRun lint = RunPeerProcess(
            u"xmllint"_s, u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file}, 60000);
        EXPECT_EQ(lint.Failure, QString()) << TCryptoTestEnv::ReadFile(file).toStdString();

        const TCustomDocUnloader *kind = DocUnloaders().FindByFile(file);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->OrderDescId(), 86);
        TTransactionScope readBack; // never committed
        const int scratch = GetSQLValueFmt(u"insert into tranzit_docs (order_desc_id, is_current) "
                                           "values (:od, 'N') returning tranzit_doc_id"_s,
                                           {{u"od"_s, kind->OrderDescId()}})
                                .toInt();
        ASSERT_GT(scratch, 0);
        kind->LoadDoc(file, docId, scratch);
        EXPECT_EQ(VersionRows(scratch), VersionRows(version));
        EXPECT_NE(VersionRows(version), QString());
    }

    // The road up to B's offer received: A's offer made, filled, signed, sent, delivered and
    // taken in by B; A's document id, and B's in otherDocId.
    int OfferReceivedByOther(int &otherDocId)
    {
        const int docId = NewAgreement();
        EXPECT_GT(docId, 0);
        if (docId <= 0)
            return 0;
        FillAgreement(docId);
        // What the clerk filled in, the buyer's guarantor A among it.
        EXPECT_EQ(BodyOf(m_db->db(), docId),
                  u"GA1|RU0001|151|12.5|1887.5|DEP000000001|DEP000000002|DEP000000001|RUB"_s);
        if (!FinishAndSign(docId))
            return 0;
        CheckSignedOffer(docId);
        SendThroughDepository(docId);
        if (HasFatalFailure())
            return 0;

        otherDocId = TakenInByOther();
        EXPECT_GT(otherDocId, 0) << m_childOutput.toStdString();
        EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"RECEIVED|N|1"_s)
            << m_childOutput.toStdString();
        // B holds the offer as A made it, its requisites too: A's entry as the seller's ("S")
        // and as the buyer's guarantor's ("W").
        EXPECT_EQ(BodyOf(m_otherDb->db(), otherDocId), BodyOf(m_db->db(), docId));
        const QStringList requisites = RequisitesOf(m_db->db(), docId);
        for (const QString &side : {u"S"_s, u"W"_s})
            EXPECT_TRUE(requisites.contains(side + u"|OWN1|Свой депонент полностью"_s))
                << requisites.join(u'\n').toStdString();
        EXPECT_EQ(RequisitesOf(m_otherDb->db(), otherDocId), requisites);
        // B's receipt reaches A.
        HandReceiptOnAndDeliver(docId);
        return HasFatalFailure() ? 0 : docId;
    }

    // The same, B's clerk allowed to edit the received agreement (a counter-offer).
    int OfferReceivedByOtherWhoMayEdit(int &otherDocId)
    {
        ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                  "values (1, 'DOEDIT', 1)"_s);
        return OfferReceivedByOther(otherDocId);
    }

    // The road up to B's acceptance leaving through the depository; as OfferReceivedByOther.
    int OfferAcceptedByOther(int &otherDocId)
    {
        const int docId = OfferReceivedByOther(otherDocId);
        if (docId <= 0 || otherDocId <= 0)
            return 0;
        AnswerOnOtherWorkstation(u"agree"_s, otherDocId);
        EXPECT_EQ(OtherStatus(otherDocId), u"TWCONF"_s) << m_childOutput.toStdString();
        return docId;
    }

    // The certificate A's participants' directory lists for B.
    void ListOthersCertificate(const QString &name)
    {
        ExecSQLFmt(u"update tranzit_contragents set certificates = :certs "
                   "where person_code = 'DEP000000002'"_s,
                   {{u"certs"_s, u"<certs><cert><name>%1</name></cert></certs>"_s.arg(name)}});
    }
    // The depository takes B's acceptance, B reads it accepted by the depository, waiting for
    // A to take it in, and A receives it; A's receive log.
    QString AcceptanceReachesTheOfferer(int otherDocId)
    {
        HandOnFromOther(u"TRANSIT"_s);
        if (HasFatalFailure())
            return {};
        ReceiveOnOtherWorkstation();
        EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"TACCEPT|Y|2"_s)
            << m_childOutput.toStdString();
        Receive();
        return m_receiveLog.join(u'\n');
    }
    // A's receipt of B's acceptance goes back through the depository with A's error: B reads
    // its acceptance not delivered, never agreed, A's reason kept among its checks.
    void ExpectOtherToldOfTheRefusal(int otherDocId, const QString &reason)
    {
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        ASSERT_EQ(m_peer->Lines().size(), 1);
        EXPECT_TRUE(
            m_peer->Lines().first().startsWith(m_number + u" RECEIPT DEP000000002 ERROR "_s))
            << m_peer->Lines().first().toStdString();
        EXPECT_TRUE(m_peer->Lines().first().contains(reason))
            << m_peer->Lines().first().toStdString();
        ReceiveOnOtherWorkstation();
        EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"DELIVERERR|Y|2"_s)
            << m_childOutput.toStdString();
        EXPECT_EQ(OtherValue(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                             "where t.doc_id = :d and t.is_current = 'Y' and "
                             "c.tranzit_doc_id = t.tranzit_doc_id and c.checking_type = 'RCP' "
                             "and c.severity = 'ERR'"_s,
                             {{u"d"_s, otherDocId}})
                      .toInt(),
                  1);
        EXPECT_TRUE(OtherValue(u"select max(c.description) from tranzit_doc_checkings c, "
                               "tranzit_docs t where t.doc_id = :d and t.is_current = 'Y' and "
                               "c.tranzit_doc_id = t.tranzit_doc_id"_s,
                               {{u"d"_s, otherDocId}})
                        .toString()
                        .contains(reason));
    }

    // B's acceptance forwarded by the depository without the signature m_droppedSignature
    // names: A keeps it received with the refusal among its checks and in its log, never
    // agreed, and B reads the refusal in A's receipt.
    void ExpectAcceptanceAgreedOnNeitherSide(const QString &refusal)
    {
        int otherDocId = 0;
        const int docId = OfferAcceptedByOther(otherDocId);
        ASSERT_GT(docId, 0);
        ASSERT_GT(otherDocId, 0);
        (*m_otherPeer).*m_droppedSignature = true;

        const QString log = AcceptanceReachesTheOfferer(otherDocId);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(AgreementState(m_db->db(), docId), u"RECEIVEDERR|N|2"_s) << log.toStdString();
        EXPECT_TRUE(log.contains(refusal)) << log.toStdString();
        EXPECT_EQ(GetSQLValueFmt(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                                 "where t.doc_id = :d and t.is_current = 'Y' and "
                                 "c.tranzit_doc_id = t.tranzit_doc_id and c.severity = 'ERR' "
                                 "and c.description = :text"_s,
                                 {{u"d"_s, docId}, {u"text"_s, refusal}})
                      .toInt(),
                  1);

        ExpectOtherToldOfTheRefusal(otherDocId, refusal);
    }

    bool TDepositoryPeer::*m_droppedSignature = nullptr;

    static constexpr char kText[] = "{\\rtf1\\ansi\\deff0\\pard general agreement\\par}";
};

TEST_P(AgreementRoadTest, AnAcceptedOfferIsAgreedOnBothWorkstations)
{
    int otherDocId = 0;
    const int docId = OfferAcceptedByOther(otherDocId);
    ASSERT_GT(docId, 0);
    ASSERT_GT(otherDocId, 0);

    // The depository acknowledges B's acceptance and forwards it to A with its co-signature;
    // B's waits for A to take it in.
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"TRANSIT"_s));
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"TACCEPT|Y|2"_s)
        << m_childOutput.toStdString();

    Receive();
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"AGREED|Y|2"_s)
        << m_receiveLog.join(u'\n').toStdString();
    // A's receipt reaches B: agreed on both workstations.
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    EXPECT_EQ(m_peer->Lines(), QStringList{m_number + u" RECEIPT DEP000000002"_s});
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"AGREED|Y|2"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(BodyOf(m_db->db(), docId), BodyOf(m_otherDb->db(), otherDocId));
    // The accepted parameters file carries A's, B's and the depository's signatures.
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(960, 560);
        editor.OpenDocument(docId);
        EXPECT_TRUE(editor.Params().GetBool(u"AGREED"_s));
        editor.ShowPage(4);
        auto *history = editor.Views()->GetView(4)->findChild<TFiltereddxDBGrid *>(u"grdHistory"_s);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->model()->rowCount(), 2);
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"agreement_road_history"_s)));
    }

    // "Договор исполнен".
    SetTranzitOperations(std::make_unique<TTranzitOperations>(
        DocumentManager(), DocWorkflow(),
        [](const QStringList &, const QString &, const QString &, int, const QStringList &) {
            return -1;
        }));
    const auto uninstall = qScopeGuard([] { SetTranzitOperations(nullptr); });
    m_messages->QueueAnswer(IDYES);
    EXPECT_TRUE(TranzitOperations().AgreementSettled(docId))
        << DocumentManager().GetLastError().toStdString();
    EXPECT_EQ(Status(docId), u"TFINISHED"_s);
}

// A's participants' directory lists no certificate of B's (B renewed it, say): the acceptance,
// signed by A, B and the depository, is agreed at A as at B all the same, and A's document says
// which certificate it could not match, in its checks and in the run's protocol.
TEST_P(AgreementRoadTest, AnAcceptanceByACertificateTheDirectoryLacksIsAgreedAndSaysSo)
{
    int otherDocId = 0;
    const int docId = OfferAcceptedByOther(otherDocId);
    ASSERT_GT(docId, 0);
    ASSERT_GT(otherDocId, 0);
    ListOthersCertificate(u"Renewed Participant"_s);

    const QString log = AcceptanceReachesTheOfferer(otherDocId);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"AGREED|Y|2"_s) << log.toStdString();
    const QString finding = u"Сертификат «Peer Participant», которым подписан файл параметров "
                            "договора, не найден в справочнике «Участники транзита» для "
                            "«DEP000000002»"_s;
    EXPECT_TRUE(log.contains(finding)) << log.toStdString();
    EXPECT_EQ(GetSQLValueFmt(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                             "where t.doc_id = :d and t.is_current = 'Y' and "
                             "c.tranzit_doc_id = t.tranzit_doc_id and c.severity = 'WRN' and "
                             "c.description = :text"_s,
                             {{u"d"_s, docId}, {u"text"_s, finding}})
                  .toInt(),
              1);
}

// Without the depository's co-signature B's acceptance makes nothing agreed at A: the package
// fails the check of the depository's signature and is put aside, the offer stays as sent. B,
// whose acceptance the depository passed on, is not agreed either: it waits for A to take it
// in, which A never does.
TEST_P(AgreementRoadTest, AnAcceptanceWithoutTheDepositorysSignatureIsNotAgreed)
{
    int otherDocId = 0;
    const int docId = OfferAcceptedByOther(otherDocId);
    ASSERT_GT(docId, 0);
    m_otherPeer->WithholdSignature = true;
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"TRANSIT"_s));
    Receive();
    EXPECT_TRUE(m_receiveLog.join(u'\n').contains(u"Файл не подписан ЭЦП ЖВТ"_s))
        << m_receiveLog.join(u'\n').toStdString();
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"DELIVER|N|1"_s)
        << m_receiveLog.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"tranzit_doc_agr_sell where agreed = 'Y'"_s), 0);
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"TACCEPT|Y|2"_s)
        << m_childOutput.toStdString();
}

// A checks the senders' signatures, and its participants' directory names for B a certificate
// B does not sign with (the depository's): B's acceptance, signed by A, B and the depository,
// fails that check, so A keeps it received with an error, never agreed; A's receipt says why,
// and B, whose acceptance the depository passed on, reads it not delivered, with A's reason
// among its checks.
TEST_P(AgreementRoadTest, AnAcceptanceFailingTheSendersCheckIsAgreedOnNeitherSide)
{
    int otherDocId = 0;
    const int docId = OfferAcceptedByOther(otherDocId);
    ASSERT_GT(docId, 0);
    ASSERT_GT(otherDocId, 0);
    SetControlVar(u"SYS"_s, u"CHECK_SENDER_SIGN"_s, u"YES"_s);
    ListOthersCertificate(u"Depository"_s);

    const QString log = AcceptanceReachesTheOfferer(otherDocId);
    ASSERT_FALSE(HasFatalFailure());
    const QString mismatch =
        u"Сертификаты «Depository» не соответствует коду отправителя «DEP000000002»"_s;
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"RECEIVEDERR|N|2"_s) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Транзитный документ № %1 получен с ошибкой от участника "
                             "DEP000000002"_s.arg(m_number)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(mismatch)) << log.toStdString();

    ExpectOtherToldOfTheRefusal(otherDocId, mismatch);
}

// The depository forwards B's acceptance without B's own signature: the file carries A's and
// the depository's signatures alone. A judges it as an acceptance all the same, and says why it
// is not agreed; B reads that in A's receipt.
TEST_P(AgreementRoadTest, AnAcceptanceWithoutTheAcceptorsSignatureIsAgreedOnNeitherSide)
{
    m_droppedSignature = &TDepositoryPeer::DropSenderSignature;
    ExpectAcceptanceAgreedOnNeitherSide(u"Договор не отмечен как согласованный: на файле "
                                        "параметров договора нет подписи участника "
                                        "«DEP000000002»"_s);
}

// The depository forwards B's acceptance without A's signature: the file, A's offer unchanged,
// carries B's and the depository's signatures alone. A reads it as the acceptance it is, not as
// a counter-offer, and says why it is not agreed, in its checks and its log; B reads that in
// A's receipt. Neither side holds it agreed.
TEST_P(AgreementRoadTest, AnAcceptanceWithoutTheOfferersSignatureIsAgreedOnNeitherSide)
{
    m_droppedSignature = &TDepositoryPeer::DropRecipientSignature;
    ExpectAcceptanceAgreedOnNeitherSide(u"Договор не отмечен как согласованный: на файле "
                                        "параметров договора нет подписи участника "
                                        "«DEP000000001»"_s);
}

// The depository forwards B's acceptance with its own co-signature broken (the one it adds as
// it forwards; the signatures the file carried hold): A does not hold it agreed and says why,
// and B reads that in A's receipt. Neither side holds it agreed.
TEST_P(AgreementRoadTest, AnAcceptanceWithABrokenCountersignatureIsAgreedOnNeitherSide)
{
    m_droppedSignature = &TDepositoryPeer::BreakCountersignature;
    ExpectAcceptanceAgreedOnNeitherSide(u"Договор не отмечен как согласованный: на файле "
                                        "параметров договора есть неверная подпись"_s);
}

// B answers with a counter-offer of another price: A takes it in as a new version, not
// agreed, and its subject page marks the price against A's offer.
TEST_P(AgreementRoadTest, ACounterOfferIsMarkedOnTheOfferersPages)
{
    int otherDocId = 0;
    const int docId = OfferReceivedByOtherWhoMayEdit(otherDocId);
    ASSERT_GT(docId, 0);
    ASSERT_GT(otherDocId, 0);
    AnswerOnOtherWorkstation(u"counter"_s, otherDocId, u"13.75"_s);
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"TWCONF|N|2"_s)
        << m_childOutput.toStdString();
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"TRANSIT"_s));
    Receive();
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"RECEIVED|N|2"_s)
        << m_receiveLog.join(u'\n').toStdString();

    TfrmEditOrder editor(OrderEditorFactory());
    editor.resize(960, 760);
    editor.OpenDocument(docId);
    editor.ShowPage(2);
    auto &price = Named<QLineEdit>(editor, 2, u"edSecPrice"_s);
    EXPECT_EQ(price.text(), u"13,75"_s);
    EXPECT_EQ(ControlTag(&price), DifferenceMarkTag);
    EXPECT_EQ(price.toolTip(), u"12,5"_s);
    // What the counter-offer kept stays unmarked.
    EXPECT_NE(ControlTag(&Named<QLineEdit>(editor, 2, u"edQuantity"_s)), DifferenceMarkTag);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"agreement_road_counter_offer"_s)));
}

// B answers with a counter-offer that changes the comment alone, which travels in the covering
// letter: its parameters file is A's offer's text, signed by B and the depository. A takes it
// in as the counter-offer it is, not as an acceptance that failed, and accepts it ("Акцепт
// оферты"); co-signed by the depository and taken in by B, that acceptance is agreed on both
// workstations.
TEST_P(AgreementRoadTest, ACounterOfferChangingOnlyTheCommentIsAgreedOnceAccepted)
{
    int otherDocId = 0;
    const int docId = OfferReceivedByOtherWhoMayEdit(otherDocId);
    ASSERT_GT(docId, 0);
    ASSERT_GT(otherDocId, 0);
    const QString comment = u"Согласны при поставке до пятницы"_s;
    AnswerOnOtherWorkstation(u"counter"_s, otherDocId, {}, comment);
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"TWCONF|N|2"_s)
        << m_childOutput.toStdString();
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"TRANSIT"_s));
    Receive();
    const QString log = m_receiveLog.join(u'\n');
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"RECEIVED|N|2"_s) << log.toStdString();
    EXPECT_EQ(GetSQLValueFmt(u"select comment from tranzit_docs where doc_id = :d and "
                             "is_current = 'Y'"_s,
                             {{u"d"_s, docId}})
                  .toString(),
              comment);
    EXPECT_EQ(GetSQLValueFmt(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                             "where t.doc_id = :d and t.is_current = 'Y' and "
                             "c.tranzit_doc_id = t.tranzit_doc_id and c.severity = 'ERR'"_s,
                             {{u"d"_s, docId}})
                  .toInt(),
              0)
        << log.toStdString();

    // A's clerk accepts the counter-offer, signs and sends the acceptance.
    SetTranzitOperations(std::make_unique<TTranzitOperations>(
        DocumentManager(), DocWorkflow(),
        [](const QStringList &, const QString &, const QString &, int, const QStringList &) {
            return -1;
        }));
    const auto uninstall = qScopeGuard([] { SetTranzitOperations(nullptr); });
    ASSERT_TRUE(TranzitOperations().AgreeAgreement(docId))
        << DocumentManager().GetLastError().toStdString();
    ASSERT_TRUE(DocWorkflow().SignDocument(docId))
        << DocumentManager().GetLastError().toStdString();
    SendWithDialog();
    EXPECT_EQ(Status(docId), u"TWCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
    // A's receipt of the counter-offer goes with it.
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    QStringList lines = m_peer->Lines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{m_number + u" RECEIPT DEP000000002"_s,
                                  m_number + u" TRANSIT DEP000000002"_s}));
    Receive();
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"TACCEPT|Y|3"_s)
        << m_receiveLog.join(u'\n').toStdString();
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(AgreementState(m_otherDb->db(), otherDocId), u"AGREED|Y|3"_s)
        << m_childOutput.toStdString();
    // B's receipt of the acceptance reaches A: agreed on both workstations.
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"RECEIPT"_s));
    Receive();
    EXPECT_EQ(AgreementState(m_db->db(), docId), u"AGREED|Y|3"_s)
        << m_receiveLog.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, AgreementRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The RZQ bank's instruction to deliver as an installation ships it, with its two pages.
const char16_t *const kRoadRzqType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('3RZQ03', 3, 'Y', 'TRANZIT', 'Поручение депо на списание')",
    u"insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, "
    u"xml_version, xml_template) values (303, 'INSTRUCTION_TO_DELIVER_DEPO', 1, '1.2', "
    u"'doc_unloader')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id, "
    u"xml_schema_id, body_table) values (303, '3RZQ03', 'Y', 303, 48512, 'depo_order_inv')",
    u"insert into order_views (order_desc_id, editor_uid, page_number) values "
    u"(303, 'rzq_stnd', 1), (303, 'RZQ_OrderInvDeliver', 2)",
};

// The RZQ bank's distribution centre as both workstations know it: a transit participant with
// its centre, the paper form of the instruction to deliver, a security and a place of
// settlement of the centre.
const char16_t *const kRoadRzqCentre[] = {
    u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
    u"encrypted_type) values ('RZQ000000001', 'РЗК центр', 3, 'OPN')",
    u"insert into distribution_centers (person_code, distribution_center, name) values "
    u"('RZQ000000001', 'RZQ', 'Центр РЗК')",
    u"insert into dl_form_code (dc, code, description) values ('RZQ', 'F03', "
    u"'Поручение на списание')",
    u"insert into dl_form_code_order_code (dc, form_code, order_type_id) values "
    u"('RZQ', 'F03', '3RZQ03')",
    u"insert into securities (security_c, short_name, state_regi, isin_code, dc, issue_type, "
    u"face_currency, face_value) values ('RZQS1', 'Ромашка АО', '1-01-00001-A', "
    u"'RU000A0JX0J2', 'RZQ', 'SHAR', 'RUB', 1000)",
    u"insert into dl_settlement_places (dc, settlement_place_code, name, "
    u"settlement_place_type, town) values ('RZQ', 'PL001', 'Биржа РЗК', 'EXCH', 'Москва')",
};

// The RZQ bank's instruction to deliver on the transit road: A prepares it for the bank's
// centre through B, the depository checks it against the bank's schema and forwards it, B
// takes it in and confirms it, and the confirmed version goes on to the centre.
class RZQRoadTest : public TranzitRoadTest
{
protected:
    void SetUp() override
    {
        TranzitRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char16_t *sql : kRoadRzqType) {
            ExecSQL(QString::fromUtf16(sql));
            ExecOther(QString::fromUtf16(sql));
        }
        for (const char16_t *sql : kRoadRzqCentre) {
            ExecSQL(QString::fromUtf16(sql));
            ExecOther(QString::fromUtf16(sql));
        }
        ExecSQL(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
                "encrypted_type, certificates) values ('DEP000000002', 'Другой депонент', 2, "
                "'OPN', '<certs><cert><name>Peer Participant</name></cert></certs>')"_s);
        // The template of the centre's form the pages take their required fields from.
        ExecSQLFmt(u"insert into xsd_templates (dc, form_code, schema_type, version, body) "
                   "values ('RZQ', 'F03', 'RZQ', '1.2', :b)"_s,
                   {{u"b"_s, ZipFileToBytes(XmlTestData(u"rzq/rzq_depo.xsd"_s))}});
        // Where the form's fields are in the bank's schema: the holder's name and OGRN.
        ExecSQL(u"insert into xmlpath_rel_field (order_desc_id, xml_path, field_name, "
                "frame_name, caption) values (303, 'account_holder/name', 'name', "
                "'account_holder', 'Наименование владельца'), (303, 'account_holder/ogrn', "
                "'ogrn', 'account_holder', 'ОГРН владельца')"_s);
        // B's clerk may confirm depository orders.
        ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                  "values (1, 'DOAGREE', 1)"_s);
        // The centre's workstation: only its incoming folder is looked at.
        ASSERT_TRUE(QDir().mkpath(File(u"bank_in"_s)));
        for (TDepositoryPeer *peer : {m_peer.get(), m_otherPeer.get()}) {
            peer->Members.append({QString::fromUtf16(kRoadCentre), u"peer"_s, File(u"bank_in"_s)});
            peer->RzqXsd = XmlTestData(u"rzq/rzq_depo.xsd"_s);
        }
    }

    // "Поручение депо на списание" from "Подготовка распоряжения в депозитарий": the bank's
    // centre is offered as final recipient and recipient, the clerk names B as recipient.
    int NewInstructionToDeliver()
    {
        TfrmNewRZQDoc dialog;
        dialog.SetTranzitGroup(TTranzitGroup::tgRZQ);
        dialog.SetDocKind(TDocTypeExt::dteOrder);
        WhenModalShown([&](QDialog *shown) {
            auto *finalRecipient = shown->findChild<TCodeEdit *>(u"_depositary_code"_s);
            EXPECT_EQ(finalRecipient->text(), QString::fromUtf16(kRoadCentre));
            FillNewTranzitDialog(*shown, u"3RZQ03"_s, u"_RECIPIENT_CODE"_s);
        });
        EXPECT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
        return dialog.NewDocId();
    }

    // Types into the box of the page's frame and leaves it (Enter would press the editor's
    // default button); the text is kept under "frame.box".
    void TypeIn(QWidget &page, const QString &frame, const QString &box, const QString &text)
    {
        auto *holder = page.findChild<QWidget *>(frame);
        ASSERT_NE(holder, nullptr) << frame.toStdString();
        auto *edit = holder->findChild<QLineEdit *>(box);
        ASSERT_NE(edit, nullptr) << box.toStdString();
        TypeAndLeave(*edit, text, false);
        m_typed.insert(frame + u'.' + box, text);
    }
    // What the page's boxes show of what was typed.
    QMap<QString, QString> ShownOf(QWidget &page) const
    {
        QMap<QString, QString> shown;
        for (auto it = m_typed.cbegin(); it != m_typed.cend(); ++it) {
            const QStringList where = it.key().split(u'.');
            auto *holder = page.findChild<QWidget *>(where[0]);
            auto *edit = holder ? holder->findChild<QLineEdit *>(where[1]) : nullptr;
            shown.insert(it.key(), edit ? edit->text() : u"<none>"_s);
        }
        return shown;
    }

    // The clerk's filling of the body page: the holder and its account, the security and its
    // quantity, the deal, the place of settlement and two bases; both pages checked clean and
    // saved.
    void FillInstruction(int docId)
    {
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(1000, 1500);
        editor.OpenDocument(docId);
        editor.show();
        editor.ShowPage(0);
        EXPECT_EQ(editor.Params().GetStr(u"DC"_s), u"RZQ"_s);
        editor.ShowPage(1);
        auto *page = qobject_cast<TRZQDocBody_page *>(editor.Views()->GetView(1));
        ASSERT_NE(page, nullptr);
        auto *holder = page->findChild<TPartyDtlsFrame *>(u"account_holder"_s);
        ASSERT_NE(holder, nullptr);
        holder->Header()->Click();
        TypeIn(*page, u"account_holder"_s, u"_inn"_s, u"7700000001"_s);
        TypeIn(*page, u"account_holder"_s, u"_ogrn"_s, u"1027700000001"_s);
        TypeIn(*page, u"account_dtls"_s, u"_section_name"_s, u"Основной раздел"_s);
        TypeIn(*page, u"security_info"_s, u"_isin_code"_s, u"RU000A0JX0J2"_s);
        TypeIn(*page, u"security_info"_s, u"_quantity"_s, u"150"_s);
        EXPECT_EQ(page->findChild<QLineEdit *>(u"_security_name"_s)->text(), u"Ромашка АО"_s);
        page->findChild<TTradeInfoFrame *>(u"trade_info"_s)->pnlHideShowClick();
        TypeIn(*page, u"trade_info"_s, u"common_reference"_s, u"DEAL-7"_s);
        TypeIn(*page, u"place_of_settlement"_s, u"_id"_s, u"PL001"_s);
        EXPECT_EQ(page->findChild<QWidget *>(u"place_of_settlement"_s)
                      ->findChild<QLineEdit *>(u"_name"_s)
                      ->text(),
                  u"Биржа РЗК"_s);
        auto *bases = page->findChild<TBaseInfoFrame *>(u"based_info"_s);
        ASSERT_NE(bases, nullptr);
        for (int basis = 1; basis <= 2; ++basis) {
            bases->Table().Append();
            bases->Table().FieldByName(u"contract_code"_s).SetValue(u"OTHR"_s);
            bases->Table().FieldByName(u"narrative"_s).SetValue(u"Договор"_s);
            bases->Table().FieldByName(u"doc_num"_s).SetValue(QString(u"Д-"_s + QString::number(basis)));
            bases->Table().FieldByName(u"doc_date"_s).SetValue(QDate(2026, 11, basis));
            bases->Table().Post();
        }
        bases->RefreshList();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"rzq_road_instruction"_s)));
        for (int index : {0, 1}) {
            const QStringList left = PageCheckTexts(*editor.Views()->GetView(index));
            EXPECT_TRUE(left.isEmpty()) << index << ": " << left.join(u'|').toStdString();
        }
        ASSERT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }

    QMap<QString, QString> m_typed;
    static constexpr char16_t kRoadCentre[] = u"RZQ000000001";
};

TEST_P(RZQRoadTest, AnInstructionToDeliverGoesThroughItsAcceptorToTheBank)
{
    const int docId = NewInstructionToDeliver();
    ASSERT_GT(docId, 0);
    FillInstruction(docId);
    if (HasFatalFailure())
        return;
    const auto header = [](const QSqlDatabase &db, int document) {
        return QueryValue(db,
                          u"select h.isin_identifier || '|' || cast(h.quantity as integer) || '|' || "
                          "h.form_code || '|' || t.order_desc_id || '|' || "
                          "(select count(*) from depo_order_inv_based_info b "
                          "where b.order_inv = h.tranzit_doc_id) from depo_order_inv h, "
                          "tranzit_docs t where t.doc_id = :d and t.is_current = 'Y' and "
                          "h.tranzit_doc_id = t.tranzit_doc_id"_s,
                          {{u"d"_s, document}})
            .toString();
    };
    EXPECT_EQ(header(m_db->db(), docId), u"RU000A0JX0J2|150|F03|303|2"_s);
    {
        // Reopened, the pages show what was typed and hold no change.
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(1000, 1500);
        editor.OpenDocument(docId);
        editor.ShowPage(1);
        EXPECT_EQ(ShownOf(*editor.Views()->GetView(1)), m_typed);
        EXPECT_FALSE(editor.IsModified());
    }

    ASSERT_TRUE(FinishAndSign(docId)) << DocumentManager().GetLastError().toStdString();
    // The depository finds DOC.XML of the bank's schema and forwards it to B.
    ASSERT_NO_FATAL_FAILURE(SendThroughDepository(docId));

    // B takes the instruction in with its body; its receipt makes it delivered at A.
    const int otherDocId = TakenInByOther();
    ASSERT_GT(otherDocId, 0) << m_childOutput.toStdString();
    EXPECT_EQ(OtherStatus(otherDocId), u"RECEIVED"_s) << m_childOutput.toStdString();
    EXPECT_EQ(header(m_otherDb->db(), otherDocId), header(m_db->db(), docId));
    ASSERT_NO_FATAL_FAILURE(HandReceiptOnAndDeliver(docId));

    // "Подтвердить поручение": B's new version goes from B to the centre with the instruction
    // as A signed it, once.
    RunOnOtherWorkstation(u"acceptdepo"_s,
                          {{u"TARN_ROAD_CHILD_DOC"_s, QString::number(otherDocId)}});
    EXPECT_EQ(OtherStatus(otherDocId), u"TWCONF"_s) << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select originator_code || '>' || recipient_code || '|' || "
                         "depositary_code || '|' || (select count(*) from tranzit_docs v "
                         "where v.doc_id = t.doc_id) from tranzit_docs t "
                         "where t.doc_id = :d and t.is_current = 'Y'"_s,
                         {{u"d"_s, otherDocId}})
                  .toString(),
              u"DEP000000002>RZQ000000001|RZQ000000001|2"_s);
    EXPECT_EQ(OtherValue(u"select count(*) from tranzit_files_dtl f, tranzit_docs t, files s "
                         "where t.doc_id = :d and t.is_current = 'Y' and "
                         "f.tranzit_doc_id = t.tranzit_doc_id and s.file_id = f.file_id and "
                         "s.file_type = 'TRZT_PRM'"_s,
                         {{u"d"_s, otherDocId}})
                  .toInt(),
              1);
    ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"TRANSIT"_s, QString::fromUtf16(kRoadCentre)));
    EXPECT_EQ(QDir(File(u"bank_in"_s)).entryList({u"*.CRY"_s}, QDir::Files).size(), 1);
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherStatus(otherDocId), u"TACCEPT"_s) << m_childOutput.toStdString();
    // A's instruction stays delivered.
    EXPECT_EQ(Status(docId), u"DELIVER"_s);
}

// An instruction that fails the bank's schema, or whose final recipient the depository does
// not know, is refused to its sender and goes nowhere.
TEST_P(RZQRoadTest, TheDepositoryRefusesAnInstructionItCannotPassOn)
{
    const struct
    {
        const char *what;
        const char16_t *schema;
        bool centreKnown;
        QString cause;
    } cases[] = {
        {"schema", u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                   u"<xs:element name=\"OTHER\"/></xs:schema>",
         true, u"не соответствует схеме поручения депо"_s},
        {"unknown final recipient", nullptr, false,
         u"Конечный получатель RZQ000000001 не является участником транзита"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int docId = NewInstructionToDeliver();
        ASSERT_GT(docId, 0);
        m_typed.clear();
        FillInstruction(docId);
        ASSERT_TRUE(FinishAndSign(docId)) << DocumentManager().GetLastError().toStdString();
        SendWithDialog();
        TDepositoryPeer peer(m_env->Pki(), File(u"out"_s), File(u"in"_s));
        peer.Members = m_peer->Members;
        peer.RzqXsd = m_peer->RzqXsd;
        if (c.schema) {
            peer.RzqXsd = m_env->WriteFile(u"other.xsd"_s, QString::fromUtf16(c.schema).toUtf8());
        }
        if (!c.centreKnown)
            peer.Members.removeLast();
        ASSERT_TRUE(peer.Answer()) << peer.Error().toStdString();
        ASSERT_EQ(peer.Lines().size(), 1);
        EXPECT_TRUE(peer.Lines().at(0).startsWith(m_number + u" TNACCEPT "_s));
        EXPECT_TRUE(peer.Lines().at(0).contains(c.cause)) << peer.Lines().at(0).toStdString();
        Receive();
        EXPECT_EQ(Status(docId), u"TNACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();
    }
    EXPECT_TRUE(QDir(Other(u"in"_s)).entryList({u"*.CRY"_s}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(File(u"bank_in"_s)).entryList({u"*.CRY"_s}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, RZQRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
