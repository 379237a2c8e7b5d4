// Answers to a transit document sent from here: the depository's and the recipient's receipts,
// and the depository's report of a delivery error.

#include "tranzit_importer.h"

#include "tranzit_letter.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/manager/doc_transitions.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/dm/data_module.h>
#include <xml/xml_doc_helper.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The current version sent from here that the receipt answers, found by its letter's id; the
// receipt's letter is kept with the document. A receipt naming other parties ends the package.
void TTranzitImporter::FindSentDocument(TXMLNode marks)
{
    const TXMLNode root = m_letter->GetDocumentElement();
    const QString letterId = m_letter->MustGetNodeValue(marks, u"LETTER_ID"_s);
    QString originator;
    QString contragent;
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(
            u"select tranzit_doc_id, doc_id, originator_code, contragent_code from tranzit_docs "
            "where is_current = 'Y' and letter_guid = :guid"_s,
            {{u"guid"_s, letterId.left(38)}});
        if (row.Eof())
            ReportError(u"Не найден отправленный транзитный документ, на который ссылается "
                        "полученная квитанция о доставке"_s);
        m_tranzitDocId = row.GetValue(u"tranzit_doc_id"_s).toInt();
        m_docId = row.GetValue(u"doc_id"_s).toInt();
        originator = row.GetValue(u"originator_code"_s).toString().trimmed();
        contragent = row.GetValue(u"contragent_code"_s).toString().trimmed();
    }
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc, :file, 'CVR_L_IN')"_s,
               {{u"doc"_s, m_docId}, {u"file"_s, m_files->GetFileID(m_letterIndex)}});
    if (originator !=
            m_letter->GetNodeValue(root, u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s, false)
                .trimmed() ||
        contragent != m_letter->GetNodeValue(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s, false)
                          .trimmed())
        ReportError(u"Изменился код отправителя / получателя пакета с LETTER_ID="_s + letterId);
}

// What the receipt says of each file: its checkings, and the depository's storage id of a file
// it keeps (by the file's id as sent from here).
void TTranzitImporter::StoreFileReceipts(bool delivered, bool depositoryError)
{
    for (const TXMLNode &doc : TranzitLetterDocs(*m_letter)) {
        ReadCheckings(doc, m_tranzitDocId);
        if (TXMLDocHelper::GetAttribute(doc, u"STORE_IN_QVT"_s) != u"YES"_s)
            continue;
        const QString name = m_letter->GetNodeValue(doc, u"ORIGINAL_FILE_NAME"_s, false);
        const QString contrText = TXMLDocHelper::GetAttribute(doc, u"CONTR_DOC_ID"_s);
        bool numeric = false;
        const qint64 contrDocId = contrText.toLongLong(&numeric);
        if (!numeric)
            throw Exception(
                u"Для документа %1 неверно указан идентификатор в кодировке "
                "отправителя (указано значение «%2», ожидалось числовое значение)"_s.arg(
                    name, contrText));
        const QString storageId = m_letter->GetNodeValue(doc, u"QVT_STORAGE_DOC_ID"_s, false);
        if (!storageId.isEmpty())
            ExecSQLFmt(u"update tranzit_files_dtl set qvt_storage_doc_id = :storage "
                       "where file_id = :file and tranzit_doc_id = :tdoc"_s,
                       {{u"storage"_s, storageId.left(50)},
                        {u"file"_s, contrDocId},
                        {u"tdoc"_s, m_tranzitDocId}});
        else if (delivered || !depositoryError)
            throw Exception(
                u"Для документа %1 не указан его идентификатор в хранилище ЖВТ, хотя "
                "в описании пакета указан запрос на хранение документа в архиве ЖВТ"_s.arg(name));
    }
}

// With automatic export on, the back-office hears of the receipt: the depository's, or the
// recipient's once delivered or refused.
void TTranzitImporter::QueueReceiptExport(TDocTransition move)
{
    if (!Context || !Context->AutoExport)
        return;
    const QString mesType =
        move == TDocTransition::TranzitDelivered || move == TDocTransition::TranzitDeliveryError
            ? u"REC_ACK"_s
            : u"QVT_ACK"_s;
    ExecSQLFmt(u"delete from pg_exports where doc_id = :doc and mes_type = :type"_s,
               {{u"doc"_s, m_docId}, {u"type"_s, mesType}});
    ExecSQLFmt(u"insert into pg_exports (doc_id, mes_type, status, file_id) "
               "values (:doc, :type, 'A', :file)"_s,
               {{u"doc"_s, m_docId},
                {u"type"_s, mesType},
                {u"file"_s, m_files->GetFileID(m_letterIndex)}});
}

void TTranzitImporter::ProcessConfirmation()
{
    const TXMLNode marks = MustSelectNode(u"SERVICE_MARKS"_s);
    FindSentDocument(marks);
    const QDateTime qvtRecept = m_letter->MustGetStdDateTime(marks, u"QVT_RECEPT_TIME"_s);
    ReadLetterCheckings(marks, m_tranzitDocId);
    // The recipient writes its checking right after the letter's first QVT_CHECKING: with a
    // depository that keeps its checks at the root, that is outside SERVICE_MARKS and the DOCs.
    // Unread, a recipient's refusal would read as delivered.
    if (const TXMLNode recipient = TranzitRecipientCheckingAtRoot(*m_letter))
        AddChecking(recipient, 1, m_tranzitDocId);
    const QDateTime delivTime = m_letter->GetStdDateTimeAt(marks, u"RECIPIENT_DELIV_TIME"_s);
    // The zero date is how a letter says "not yet".
    const bool delivered = delivTime.isValid() && delivTime.date() > QDate(1899, 12, 30);
    ExecSQLFmt(u"update tranzit_docs set qvt_recept_time = :stamp where tranzit_doc_id = :tdoc"_s,
               {{u"stamp"_s, qvtRecept}, {u"tdoc"_s, m_tranzitDocId}});
    TDocTransition move = TDocTransition::TranzitAccepted;
    const bool depositoryError = m_errors.MaxSeverityOfKind(0) > 0;
    if (!depositoryError) {
        ExecSQLFmt(
            u"update tranzit_docs set qvt_letter_id = :letter, orig_conf_send_time = :conf "
            "where tranzit_doc_id = :tdoc"_s,
            {{u"letter"_s, m_letter->MustGetNodeValue(marks, u"QVT_LETTER_ID"_s).left(50)},
             {u"conf"_s, TranzitStamp(m_letter->GetStdDateTimeAt(marks, u"ORIG_CONF_SEND_TIME"_s))},
             {u"tdoc"_s, m_tranzitDocId}});
        if (delivered) {
            ExecSQLFmt(u"update tranzit_docs set recipient_deliv_time = :deliv, "
                       "recipient_letter_id = :letter where tranzit_doc_id = :tdoc"_s,
                       {{u"deliv"_s, delivTime},
                        {u"letter"_s,
                         m_letter->MustGetNodeValue(marks, u"RECIPIENT_LETTER_ID"_s).left(50)},
                        {u"tdoc"_s, m_tranzitDocId}});
            move = TDocTransition::TranzitDelivered;
        }
    }
    StoreFileReceipts(delivered, depositoryError);
    if (!delivered && depositoryError)
        move = TDocTransition::TranzitNotAccepted;
    if (m_errors.MaxSeverityOfKind(1) == 2)
        move = TDocTransition::TranzitDeliveryError;
    // The depository's own receipt may come after the recipient's answer: its marks and texts
    // are kept above, but the status the answer set stands, and an agreement read from the
    // table does not override it either, so the receipts end alike in either order.
    const bool depositorysOwn =
        move == TDocTransition::TranzitAccepted || move == TDocTransition::TranzitNotAccepted;
    const bool late =
        depositorysOwn && !DocTransitionRule(move).Sources.Contains(GetDocStatus(m_docId));
    if (!late && SettlesAgreement(move))
        move = TDocTransition::TranzitAgreed;
    LogReceipt(move);
    if (!late)
        SetStatus(move);
    else if (Context)
        Context->LogLine(u"Квитанция ЖВТ получена позже: документ остаётся в состоянии «%1»"_s.arg(
            GetDocStatusDescription(m_docId)));
    QueueReceiptExport(move);
    if (Context)
        Context->AddImportedDocId(m_docId);
}

// A sent acceptance is agreed once its offerer has taken it in: the recipient's receipt that
// delivers it without a finding. The depository's own receipt says only that it passed on what
// it co-signed; an acceptance the offerer then cannot take (the depository's signature on it
// failing its check) would be agreed on one side alone.
bool TTranzitImporter::SettlesAgreement(TDocTransition move) const
{
    return move == TDocTransition::TranzitDelivered &&
           GetSQLValueFmt(u"select agreed from "_s +
                              GetAgreementTableName(GetOrderTypeId(m_docId)) +
                              u" where tranzit_doc_id = :tdoc"_s,
                          {{u"tdoc"_s, m_tranzitDocId}})
                   .toString()
                   .trimmed() == u"Y"_s;
}

void TTranzitImporter::LogReceipt(TDocTransition move)
{
    if (!Context)
        return;
    const QString document = u"Транзитный документ № %1"_s.arg(GetDocNum(m_docId));
    QString refusal;
    if (move == TDocTransition::TranzitNotAccepted)
        refusal = document + u" не принят ЖВТ"_s;
    else if (move == TDocTransition::TranzitDeliveryError)
        refusal = document + u" не принят получателем"_s;
    if (refusal.isEmpty()) {
        QString news = u" доставлен получателю"_s;
        if (move == TDocTransition::TranzitAccepted)
            news = u" принят ЖВТ"_s;
        else if (move == TDocTransition::TranzitAgreed)
            news = u" согласован"_s;
        Context->LogLine(document + news);
        Context->SetPackageOutcome(TPackageOutcome::Receipt);
        return;
    }
    // The user learns why from the run's log alone: the receipt's own check texts.
    Context->LogError(refusal);
    m_errors.ForEachError([this](const QString &text) { Context->LogLine(text); });
    Context->SetPackageOutcome(TPackageOutcome::Refused);
}

// The document a delivery error is about, as the run's log names it: the document sent from
// here under the letter's id, else the number the letter carries, and the addressee; and
// whether that document's recipient has confirmed it already.
struct TTrzUndelivered
{
    QString Number;
    QString Recipient;
    bool Delivered = false;
};

static TTrzUndelivered trzUndeliveredDocument(const TXMLDocHelper &letter)
{
    const TXMLNode root = letter.GetDocumentElement();
    const QString letterId = letter.GetNodeValue(root, u"SERVICE_MARKS/LETTER_ID"_s, false);
    QString number = letter.GetNodeValue(root, u"SERVICE_MARKS/CONTR_LETTER_ID"_s, false);
    TTrzUndelivered undelivered;
    if (!letterId.isEmpty()) {
        TQuerySlot sent;
        TQVTQuery &row = sent.Open(
            u"select doc_id, recipient_deliv_time from tranzit_docs where letter_guid = :guid "
            "order by doc_id"_s,
            {{u"guid"_s, letterId.left(38)}});
        if (!row.Eof()) {
            number = GetDocNum(row.GetValue(u"doc_id"_s).toInt());
            undelivered.Delivered = !row.FieldByName(u"recipient_deliv_time"_s).IsNull();
        }
    }
    undelivered.Number = number.trimmed();
    undelivered.Recipient =
        letter.GetNodeValue(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s, false).trimmed();
    return undelivered;
}

void TTranzitImporter::ProcessDeliveryError()
{
    // The depository's reasons, wherever it put them: its check blocks in SERVICE_MARKS or at
    // the root, and a DOC's of its file. The letter's state is the report itself: without a
    // reason that reads, the document is undelivered all the same.
    QStringList errors;
    QList<TXMLNode> checkings = TranzitLetterQvtCheckings(*m_letter);
    for (const TXMLNode &doc : TranzitLetterDocs(*m_letter)) {
        for (TXMLNode child = doc.FirstChildElement(); child; child = child.NextSiblingElement()) {
            if (child.NodeName() == u"QVT_CHECKING"_s)
                checkings << child;
        }
    }
    for (const TXMLNode &checking : std::as_const(checkings))
        errors << TranzitCheckingFindings(*m_letter, checking, true);
    if (!Context)
        return;
    const TTrzUndelivered undelivered = trzUndeliveredDocument(*m_letter);
    // A report about a document its recipient has confirmed already is news of it: that
    // document stays delivered.
    Context->SetPackageOutcome(undelivered.Delivered ? TPackageOutcome::Receipt
                                                     : TPackageOutcome::Refused);
    if (errors.isEmpty())
        errors << u"ЖВТ не указал причину"_s;
    const QString recipient =
        undelivered.Recipient.isEmpty() ? QString() : u' ' + undelivered.Recipient;
    if (undelivered.Delivered) {
        Context->LogWarning(
            u"ЖВТ сообщил об ошибке доставки транзитного документа № %1 получателю%2, но "
            "получатель уже подтвердил его получение: документ остается доставленным"_s.arg(
                undelivered.Number, recipient));
        for (const QString &error : std::as_const(errors))
            Context->LogWarning(error);
    } else {
        Context->LogError(u"Транзитный документ № %1 не доставлен получателю%2"_s.arg(
            undelivered.Number, recipient));
        for (const QString &error : std::as_const(errors))
            Context->LogError(error);
    }
    // The telephone is the installation's setting; without it the sentence ends at the
    // depository rather than at a number that is not there.
    const QString phone = DepositorySupportPhone();
    Context->LogWarning(phone.isEmpty()
                            ? u"Для получения дополнительных инструкций обратитесь в ЖВТ"_s
                            : u"Для получения дополнительных инструкций обратитесь в ЖВТ по "
                              "телефону "_s +
                                  phone);
}
} // namespace tarn
