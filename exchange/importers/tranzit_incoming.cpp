// An incoming transit document: its conversation's document found or made, the new version's
// row written from the letter, its files taken, and the receipt queued for sending back.

#include "tranzit_importer.h"

#include "importer_file_checks.h"
#include "tranzit_letter.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/manager/doc_transitions.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <xml/typed/tranzit_params_naming.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_errors.h>

#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The number and date of the package's parameters file of that name: its own DOC_NUM and
// DOC_DATE, or those of its header; false when no such file has a date.
static bool trzReadParameters(const TFileList &files, const QString &name, QDateTime &date,
                              QString &number)
{
    // Both outputs are overwritten by a file whose date does not parse, so after a false return
    // the caller must not use them. FindOrCreateDocument then sets both again.
    TXMLDocHelper parameters;
    for (int i = 0; i < files.Count(); ++i) {
        // Only the bare file name is compared, ignoring case. A file of that name that does not
        // load is passed over, and a later one of the same name may still answer.
        if (QFileInfo(files[i]).fileName().compare(name, Qt::CaseInsensitive) != 0 ||
            !LoadXmlQuietly(parameters, files[i]))
            continue;
        const TXMLNode root = parameters.GetDocumentElement();
        // A DOC_DATE under the root decides the form of the file: if its text is no date, the
        // header of the same file is not tried and the search moves to the next file.
        if (TXMLNode own = parameters.SelectNode(root, u"DOC_DATE"_s, false, 1); !own.IsNull()) {
            date = TranzitParamDate(own.Text());
            number = parameters.GetNodeValue(root, u"DOC_NUM"_s, false);
            if (date.isValid())
                return true;
        } else if (TXMLNode header = parameters.SelectNode(root, u"header/doc_date"_s);
                   !header.IsNull()) {
            date = TranzitParamDate(header.Text());
            number = parameters.GetNodeValue(root, u"header/doc_num"_s, false);
            if (date.isValid())
                return true;
        }
    }
    return false;
}

// A QVT0STND letter is named by its own service marks. Other types are named by the first TRZT_PRM
// document whose parameters file gives a date, in the letter's order. With opened false, an
// encrypted one that gives none is named by a placeholder; with opened true it is skipped like any
// other unreadable one.
bool TTranzitImporter::GetDocNumberAndDate(QDateTime &date, QString &number, bool opened)
{
    try {
        if (m_letterType == u"QVT0STND"_s) {
            date =
                m_letter->MustGetStdDateTime(MustSelectNode(u"SERVICE_MARKS"_s), u"CREATE_TIME"_s);
            number = MarkValue(u"CONTR_LETTER_ID"_s);
            return date.isValid();
        }
        // The readable file is tried before the ENCRYPTED mark is looked at, so a file that is
        // marked encrypted but already loads gives its real number rather than the placeholder.
        for (const TXMLNode &doc : TranzitLetterDocs(*m_letter)) {
            if (m_letter->GetNodeValue(doc, u"DOC_TYPE"_s, false) != u"TRZT_PRM"_s)
                continue;
            const QString name = m_letter->GetNodeValue(doc, u"FILE_NAME"_s, false);
            if (trzReadParameters(*m_files, name, date, number))
                return true;
            if (!opened && TranzitYesNoAttr(doc, u"ENCRYPTED"_s) == u"Y"_s) {
                // A closed envelope: the real number comes once the file is decrypted.
                number = u"CE"_s;
                date = QDate::currentDate().startOfDay();
                return true;
            }
        }
        return false;
    } catch (const Exception &) {
        // A letter error (EPackageRefused) too: this asks only whether the letter names it.
        return false;
    }
}

QString TTranzitImporter::NamingRefusal()
{
    return u"Не указан номер договора и(или) дата заключения договора. Дата принимается в виде "_s +
           TranzitParamDateForms();
}

// Sets m_docId to the document of the conversation, or to a new one when there is none, and
// m_prevTranzitDocId to the version being replaced, -1 if none. It must run before
// InsertTranzitVersion, which writes its row under m_docId. A naming problem is not thrown here:
// it waits in m_contentRefusal until ReceiveFiles has taken the files.
void TTranzitImporter::FindOrCreateDocument()
{
    m_docId = -1;
    m_prevTranzitDocId = -1;
    m_contentRefusal.clear();
    QDateTime date;
    QString number;
    if (!GetDocNumberAndDate(date, number, false)) {
        // A document this side cannot name is still kept, under the number its sender gave it,
        // and refused in its receipt: ended without one, its sender would never learn of it.
        m_contentRefusal = NamingRefusal();
        number = MarkValue(u"CONTR_LETTER_ID"_s).trimmed();
        date = QDate::currentDate().startOfDay();
    }
    const QString originator = m_letter->MustGetNodeValue(
        m_letter->GetDocumentElement(), u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
    QString conversation;
    // A QVT0STND letter is not matched to a conversation, so each one gets a document of its own.
    if (m_letterType != u"QVT0STND"_s) {
        MustSelectNode(u"SERVICE_MARKS"_s);
        conversation = MarkValue(u"CONVERSATION_ID"_s);
        if (!conversation.isEmpty()) {
            // The id is cut to 50 characters because InsertTranzitVersion stores it so; uncut, a
            // longer id would not find its own earlier row. With no match min() yields null,
            // toInt() gives 0, and the id goes back to -1, which leads to a new document.
            m_docId = GetSQLValueFmt(u"select min(doc_id) from tranzit_docs "
                                     "where conversation_id = :conversation"_s,
                                     {{u"conversation"_s, conversation.left(50)}})
                          .toInt();
            if (m_docId <= 0)
                m_docId = -1;
        }
    }
    if (m_docId > 0) {
        TQuerySlot slot;
        TQVTQuery &current =
            slot.Open(u"select tranzit_doc_id, originator_code, recipient_code, contragent_code "
                      "from tranzit_docs where doc_id = :doc and is_current = 'Y'"_s,
                      {{u"doc"_s, m_docId}});
        // A document without a current version is still continued: the party check and the
        // comparison below need no row, and m_prevTranzitDocId stays -1.
        if (!current.Eof()) {
            // Only a party of the conversation continues it: anyone else naming its id would
            // replace the version another participant sent.
            QStringList parties;
            for (const QString &column :
                 {u"originator_code"_s, u"recipient_code"_s, u"contragent_code"_s})
                parties << current.GetValue(column).toString().trimmed();
            if (!parties.contains(originator.trimmed()))
                ReportError(u"Пакет переписки CONVERSATION_ID=%1 получен от участника «%2», "
                            "который в ней не участвует"_s.arg(conversation, originator));
            // The old version gives up its current mark before InsertTranzitVersion adds the new
            // row with is_current 'Y'. Were it left, lookups by is_current would find two versions
            // of one document.
            m_prevTranzitDocId = current.GetValue(u"tranzit_doc_id"_s).toInt();
            ExecSQLFmt(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :tdoc"_s,
                       {{u"tdoc"_s, m_prevTranzitDocId}});
        }
        // Only these types are held to their first number and date. The dates are compared by day,
        // so 10:00 and 15:00 of one day are equal. A refusal already set for a missing name is
        // kept, since the number and date are then only substitutes and would differ for that
        // reason alone.
        static const QStringList agreements = {u"2SELL4RU"_s, u"2SELL4CU"_s, u"2SELL_RU"_s,
                                               u"2SELL_CU"_s, u"2LISTRU"_s};
        // The agreement keeps its number and date; a version naming others is refused in its
        // receipt.
        if (m_contentRefusal.isEmpty() && agreements.contains(m_letterType) &&
            (GetDocNum(m_docId) != number || GetDocDate(m_docId).date() != date.date()))
            m_contentRefusal = u"Изменился номер договора и(или) дата заключения договора"_s;
        return;
    }
    // The new document starts in dsEdit; the received, agreed or error status is set later, by
    // ProcessIncomingDocument or, after a refusal, by PrepareReceipt.
    m_docId = InsertDocument(TDocType::dtTranzit, number, TDocStatus::dsEdit, date);
    AddChangeLog(m_docId, SettingsStore()->GetInt(u"UserID"_s), u"CREATEDOC"_s, {}, {}, {}, {}, {});
}

// Where the recipient's answers go, as the letter names it.
struct TTrzMail
{
    QString Address;
    // The value of Mail_type as written, or that of TYPE with EMAIL turned into INT and OPENMAIL
    // into OPM.
    QString Type;
};

// Both fields stay empty when the letter names no address, and InsertTranzitVersion then stores
// nulls for them.
static TTrzMail trzMailOf(const TXMLDocHelper &letter, TXMLNode root)
{
    TTrzMail mail;
    // The workstations write MAIL under the root; a letter may also carry it under the
    // recipient's party.
    TXMLNode node = letter.SelectNode(root, u"RECIPIENT/CONTRAGENT/MAIL"_s, false, 1);
    // An element that is present but empty counts as missing, so an empty MAIL under the recipient
    // does not hide a filled one under the root.
    if (node.IsNull() || node.Text().isEmpty())
        node = letter.SelectNode(root, u"MAIL"_s, false, 1);
    if (node.IsNull() || node.Text().isEmpty())
        return mail;
    mail.Address = node.Text();
    mail.Type = TXMLDocHelper::GetAttribute(node, u"Mail_type"_s);
    // TYPE is read only when Mail_type is absent or empty. For example, TYPE="EMAIL" gives INT,
    // while a TYPE other than the two translated here is kept as it stands.
    if (mail.Type.isEmpty()) {
        mail.Type = TXMLDocHelper::GetAttribute(node, u"TYPE"_s);
        if (mail.Type == u"EMAIL"_s)
            mail.Type = u"INT"_s;
        else if (mail.Type == u"OPENMAIL"_s)
            mail.Type = u"OPM"_s;
    }
    return mail;
}

// Writes the new current version under m_docId, sets m_tranzitDocId for the steps that follow, and
// returns the originator's code uncut for the log. The values are cut to fixed widths first, and
// empty optional ones become null.
QString TTranzitImporter::InsertTranzitVersion(TXMLNode marks)
{
    const TXMLNode root = m_letter->GetDocumentElement();
    const QString originator =
        m_letter->MustGetNodeValue(root, u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
    const QString recipient =
        m_letter->MustGetNodeValue(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s);
    const QString depository =
        m_letter->GetNodeValue(root, u"DEPOSITARY/CONTRAGENT/CONTRAGENT_CODE"_s, false);
    const QDateTime qvtRecept = m_letter->MustGetStdDateTime(marks, u"QVT_RECEPT_TIME"_s);
    const QString qvtLetterId = m_letter->MustGetNodeValue(marks, u"QVT_LETTER_ID"_s);
    const QDateTime origConfSend = m_letter->GetStdDateTimeAt(marks, u"ORIG_CONF_SEND_TIME"_s);
    const TTrzMail mail = trzMailOf(*m_letter, root);
    // Taken before the insert because it may end the run for an unknown type, and because it sets
    // m_typeRefusal, which ReceiveFiles reads later.
    const int descId = ReceivedTypeDescId();
    TQuerySlot slot;
    // The originator is stored as the contragent too, since for an incoming document the other
    // side is its sender. The three 'Y' marks are only initial values: CopyFirstFileMarks replaces
    // them with those of the first file once the files are taken.
    TQVTQuery &inserted = slot.Open(
        u"insert into tranzit_docs (doc_id, is_current, originator_code, recipient_code, "
        "depositary_code, contragent_code, qvt_recept_time, qvt_letter_id, orig_conf_send_time, "
        "recipient_deliv_time, letter_guid, conversation_id, mail_address, mail_type, "
        "order_desc_id, store_in_qvt, encrypted, delivery_timed_out, subject, comment) values "
        "(:doc, 'Y', :originator, :recipient, :depository, :originator, :qvt_recept, "
        ":qvt_letter, :orig_conf, :deliv, :guid, :conversation, :mail, :mail_type, :desc, "
        "'Y', 'Y', 'Y', :subject, :comment) returning tranzit_doc_id"_s,
        {{u"doc"_s, m_docId},
         {u"originator"_s, originator.left(12)},
         {u"recipient"_s, recipient.left(12)},
         {u"depository"_s, TranzitText(depository, 12)},
         {u"qvt_recept"_s, TranzitStamp(qvtRecept)},
         {u"qvt_letter"_s, qvtLetterId.left(50)},
         {u"orig_conf"_s, TranzitStamp(origConfSend)},
         {u"deliv"_s, QDateTime::currentDateTime()},
         {u"guid"_s, TranzitText(MarkValue(u"LETTER_ID"_s), 38)},
         {u"conversation"_s, TranzitText(MarkValue(u"CONVERSATION_ID"_s), 50)},
         {u"mail"_s, TranzitText(mail.Address, 255)},
         {u"mail_type"_s, TranzitText(mail.Type, 20)},
         {u"desc"_s, descId},
         {u"subject"_s, TranzitText(MarkValue(u"SUBJECT"_s), 255)},
         {u"comment"_s, TranzitText(MarkValue(u"COMMENT"_s), 255)}});
    m_tranzitDocId = inserted.GetValue(u"tranzit_doc_id"_s).toInt();
    slot.Query().Close();
    if (m_tranzitDocId <= 0)
        throw EDatabaseError(u"Ошибка базы данных. Для дальнейшей работы выполните операцию "
                             "\"Сжать базу данных\""_s);
    return originator;
}

// Gives the active descriptor of the letter's type. When there is none but the type is known, it
// gives the highest descriptor id on record and leaves the reason in m_typeRefusal, so the version
// can be stored before it is refused.
int TTranzitImporter::ReceivedTypeDescId()
{
    m_typeRefusal.clear();
    try {
        return GetActiveOrderDescId(m_letterType);
    } catch (const EDatabaseError &) {
        // Passed on ahead of the general handler below, so that a failing database is not mistaken
        // for a type the program does not work with.
        throw;
    } catch (const Exception &e) {
        // A type this program knows but does not work with (a subscription list, whose
        // parameters file it cannot read) is taken in under its descriptor and refused in its
        // receipt, so that its sender learns why; an unknown type cannot be kept at all.
        TQuerySlot known;
        TQVTQuery &type = known.Open(
            u"select max(d.order_desc_id) as order_desc_id, max(c.order_name) as order_name "
            "from order_descriptors d, order_codes c where d.order_type_id = :type "
            "and c.order_type_id = d.order_type_id"_s,
            {{u"type"_s, m_letterType}});
        // An aggregate query without grouping returns a row even when nothing matches, so an
        // unknown type shows as a null id rather than as an empty result. The message of the first
        // failure is then reported.
        if (type.Eof() || type.FieldByName(u"order_desc_id"_s).IsNull())
            ReportError(e.Message());
        m_typeRefusal = u"Документ «%1» (тип %2) получателем не принимается: документы этого "
                        "типа в его программе не используются"_s.arg(
                            type.GetValue(u"order_name"_s).toString().trimmed(), m_letterType);
        return type.GetValue(u"order_desc_id"_s).toInt();
    }
}

// Returns true when the files and parameters are taken. A fatal transit error is turned into a
// stored finding, an error status and a queued receipt, and gives false; other exceptions go
// through to the caller.
bool TTranzitImporter::ReceiveFiles()
{
    try {
        // The files come in before the refusals are looked at, so a refused version still keeps
        // them.
        ImportFiles();
        // The type's refusal goes first and hides the one about content. Throwing them sends both
        // down the same path as a fatal error from the files or the parameters.
        for (const QString &refusal : {m_typeRefusal, m_contentRefusal}) {
            if (!refusal.isEmpty())
                throw EFatalTranzitException(refusal);
        }
        LoadTransitParameters();
        return true;
    } catch (const EFatalTranzitException &e) {
        // Earlier findings are dropped from the list, so the receipt carries the fatal reason
        // alone, with severity 2 and kind 1, the recipient's. The checking block must be in the
        // letter before PrepareReceipt saves it.
        m_errors.ClearErrors();
        m_errors.AddError(e.Message(), 2, 1);
        WriteRecipientChecking();
        // Kept with the version, so the list says why the document was not taken.
        m_errors.SaveToDB(m_tranzitDocId);
        // Set before PrepareReceipt, which looks at this flag to give the document its error
        // status.
        m_fatal = true;
        PrepareReceipt();
        return false;
    }
}

// The version carries the marks of its first file, as the list of documents shows them.
void TTranzitImporter::CopyFirstFileMarks()
{
    TQuerySlot first;
    TQVTQuery &row =
        first.Open(u"select store_in_qvt, encrypted, delivery_timed_out, max_delivery_time "
                   "from tranzit_files_dtl where tranzit_doc_id = :tdoc order by file_id"_s,
                   {{u"tdoc"_s, m_tranzitDocId}});
    if (!row.Eof()) {
        // The values are copied out before the row is closed, because the update needs them
        // afterwards. A version without files keeps the marks it was inserted with.
        const QVariantMap values = {{u"store"_s, row.GetValue(u"store_in_qvt"_s)},
                                    {u"encrypted"_s, row.GetValue(u"encrypted"_s)},
                                    {u"timed_out"_s, row.GetValue(u"delivery_timed_out"_s)},
                                    {u"max_time"_s, row.GetValue(u"max_delivery_time"_s)},
                                    {u"tdoc"_s, m_tranzitDocId}};
        row.Close();
        ExecSQLFmt(u"update tranzit_docs set store_in_qvt = :store, encrypted = :encrypted, "
                   "delivery_timed_out = :timed_out, max_delivery_time = :max_time "
                   "where tranzit_doc_id = :tdoc"_s,
                   values);
    }
}

// The order matters: the document must exist before the letter's file is linked to it, and the
// version before its checkings, which are stored under the version's id. Status and receipt come
// last, when all findings are known.
void TTranzitImporter::ProcessIncomingDocument()
{
    const TXMLNode marks = MustSelectNode(u"SERVICE_MARKS"_s);
    FindOrCreateDocument();
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc, :file, 'CVR_L_IN')"_s,
               {{u"doc"_s, m_docId}, {u"file"_s, m_files->GetFileID(m_letterIndex)}});
    const QString originator = InsertTranzitVersion(marks);
    ReadLetterCheckings(marks, m_tranzitDocId);
    // The version's own id serves as the recipient's letter id; PrepareReceipt writes the same
    // number into the receipt.
    ExecSQLFmt(u"update tranzit_docs set recipient_letter_id = :id where tranzit_doc_id = :tdoc"_s,
               {{u"id"_s, QString::number(m_tranzitDocId)}, {u"tdoc"_s, m_tranzitDocId}});
    // A refused document already has its status and its queued receipt from ReceiveFiles, so only
    // the log line remains.
    if (!ReceiveFiles()) {
        LogReceived(originator, true);
        return;
    }
    // Severity outranks agreement. A QVT_CHECKING with one failed block is added with severity 2,
    // so the document ends as TranzitReceivedError even when m_agreedByDepository is set.
    TDocTransition move = TDocTransition::TranzitReceived;
    WriteRecipientChecking();
    if (m_errors.Count() > 0)
        m_errors.SaveToDB(m_tranzitDocId);
    CopyFirstFileMarks();
    // An error of the checks keeps the document received with an error whatever the
    // depository's signature says: the receipt reports that error, so the sender reads the
    // same outcome.
    if (m_errors.MaxSeverity() == 2) {
        move = TDocTransition::TranzitReceivedError;
    } else if (m_agreedByDepository) {
        move = TDocTransition::TranzitAgreed;
        if (m_letterType == u"2LISTRU"_s)
            AddAgreementContragents(m_docId);
    }
    SetStatus(move);
    if (Context && Context->AutoExport) {
        // The earlier row is removed first, so a further version of the same document leaves one
        // DOC entry in the queue instead of two.
        ExecSQLFmt(u"delete from pg_exports where doc_id = :doc and mes_type = 'DOC'"_s,
                   {{u"doc"_s, m_docId}});
        ExecSQLFmt(u"insert into pg_exports (doc_id, mes_type, status) values (:doc, 'DOC', 'A')"_s,
                   {{u"doc"_s, m_docId}});
    }
    PrepareReceipt();
    LogReceived(originator, move == TDocTransition::TranzitReceivedError);
    if (Context)
        Context->AddImportedDocId(m_docId);
}

void TTranzitImporter::LogReceived(const QString &originator, bool withError)
{
    if (!Context)
        return;
    Context->LogLine(u"Транзитный документ № %1 получен%2 от участника %3"_s.arg(
        GetDocNum(m_docId), withError ? u" с ошибкой"_s : QString(), originator.trimmed()));
}

// Looks at direct children only, so the caller chooses the level: SERVICE_MARKS or a single DOC.
// Kind 0 stands for the depository's checks and kind 1 for the recipient's.
void TTranzitImporter::ReadCheckings(TXMLNode node, int tranzitDocId)
{
    for (TXMLNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
        if (child.NodeName() == u"QVT_CHECKING"_s)
            AddChecking(child, 0, tranzitDocId);
        else if (child.NodeName() == u"RECIPIENT_CHECKING"_s)
            AddChecking(child, 1, tranzitDocId);
    }
}

void TTranzitImporter::ReadLetterCheckings(TXMLNode marks, int tranzitDocId)
{
    ReadCheckings(marks, tranzitDocId);
    // A depository that keeps its checks at the root finds there what it would say in
    // SERVICE_MARKS: an error of its there is its error all the same.
    for (TXMLNode child = m_letter->GetDocumentElement().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
        // A RECIPIENT_CHECKING at the root is not read here; ProcessConfirmation fetches it
        // through TranzitRecipientCheckingAtRoot.
        if (child.NodeName() == u"QVT_CHECKING"_s)
            AddChecking(child, 0, tranzitDocId);
    }
}

// Records a check twice: as a row of the version and in m_errors, from which status and receipt
// are decided. A check with no findings leaves no trace. With two blocks, one SUCCESS and one
// failed with the caption "A", the row is ERR with the text "A".
void TTranzitImporter::AddChecking(TXMLNode checking, int kind, int tranzitDocId)
{
    const QString text = TranzitCheckingText(*m_letter, checking);
    if (text.isEmpty())
        return;
    // The recipient's findings are kept as its own, so the document's page shows them beside
    // the recipient's answer rather than as the depository's.
    ExecSQLFmt(u"insert into tranzit_doc_checkings (tranzit_doc_id, checking_type, severity, "
               "description) values (:tdoc, :type, 'ERR', :text)"_s,
               {{u"tdoc"_s, tranzitDocId},
                {u"type"_s, kind == 0 ? u"QVT"_s : u"RCP"_s},
                {u"text"_s, text.left(1024)}});
    // The list gets the full text; only the stored row is cut to 1024 characters.
    m_errors.AddError(text, 2, kind);
}

// Puts the recipient's block directly after the letter's first QVT_CHECKING, the place where
// TranzitRecipientCheckingAtRoot looks for it on the sender's side. It is called for a document
// without errors as well. A letter with no QVT_CHECKING ends in an exception, since there is no
// place for the answer.
void TTranzitImporter::WriteRecipientChecking()
{
    const TXMLNode qvt = TranzitFirstQvtChecking(*m_letter);
    if (qvt.IsNull())
        throw Exception(u"Элемент QVT_CHECKING не найден"_s);
    m_errors.WriteCheckingBlock(*m_letter,
                                m_letter->InsertElementAfter(qvt, u"RECIPIENT_CHECKING"_s));
    if (Context)
        m_errors.ForEachError([this](const QString &text) { Context->LogLine(text); });
}

// Turns the incoming letter itself into the receipt, so the checking block must already be in it.
// The changed letter is saved, filed, linked to the document and queued for sending.
void TTranzitImporter::PrepareReceipt()
{
    const TXMLNode root = m_letter->GetDocumentElement();
    TXMLDocHelper::SetAttribute(root, u"STATE"_s, u"RECIP_TO_QVT"_s);
    const TXMLNode marks = TranzitChild(*m_letter, root, u"SERVICE_MARKS"_s);
    // The delivery time is what tells the sender of success: ProcessConfirmation counts a document
    // as delivered only with a valid time here later than 30.12.1899.
    m_letter->SetStdDateTime(TranzitChild(*m_letter, marks, u"RECIPIENT_DELIV_TIME"_s), true,
                             QDateTime::currentDateTime());
    TranzitChild(*m_letter, marks, u"RECIPIENT_LETTER_ID"_s)
        .SetText(QString::number(m_tranzitDocId));
    // The name is appended without a separator, so m_unzipDir must end with one.
    const QString receipt = m_unzipDir + u"CV_LET_OUT.XML"_s;
    DeleteFileIfExists(receipt);
    m_letter->SaveToFile(receipt);
    // Only the refused path sets the status here; otherwise ProcessIncomingDocument has set it
    // already.
    if (m_fatal) {
        if (m_docId <= 0)
            throw Exception(u"TTranzitImporter.PrepareReceipt"_s);
        SetStatus(TDocTransition::TranzitReceivedError);
    }
    const qint64 fileId = AddToFiles(receipt, u"CVR_LET"_s, false, true);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc, :file, 'CVR_LET')"_s,
               {{u"doc"_s, m_docId}, {u"file"_s, fileId}});
    // The working copy goes only after AddToFiles has taken the file in.
    QFile::remove(receipt);
    if (Context)
        Context->QueuedDocuments().Add(m_docId, TDocType::dtTranzit);
}
} // namespace tarn
