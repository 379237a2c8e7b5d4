#include "tranzit_importer.h"

#include "importer_file_checks.h"

#include <exchange/incoming/depository_sign.h>
#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>
#include <exchange/participants/tranzit_contragent_lookups.h>

#include <crypto/crypto_manager.h>
#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/doc_transitions.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <xml/checks/registrar_doc_checker.h>
#include <xml/templates/order_loader.h>
#include <xml/typed/tranzit_agreement_unloader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_errors.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EFatalTranzitException::ClassName() const
{
    return u"EFatalTranzitException"_s;
}

static const QString kLetterName = u"WINF.XML"_s;

QString DepositorySupportPhone()
{
    return SettingsStore()->GetStr(u"QVTSupportPhone"_s).trimmed();
}

// "Y" for "YES", "N" for any other value, "?" when the attribute is absent.
static QString trzYesNoAttr(TXMLNode doc, const QString &name)
{
    if (!TXMLDocHelper::HasAttribute(doc, name))
        return u"?"_s;
    return TXMLDocHelper::GetAttribute(doc, name) == u"YES"_s ? u"Y"_s : u"N"_s;
}

static bool trzControlOn(const QString &name)
{
    return GetControlVar(u"SYS"_s, name, {}) == u"YES"_s;
}

// A date-time bound as itself, or null.
static QVariant trzStamp(const QDateTime &value)
{
    return value.isValid() ? QVariant(value) : QVariant(QMetaType(QMetaType::QDateTime));
}

static QVariant trzText(const QString &text, int width)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text.left(width));
}

// The first QVT_CHECKING among the root's children and grandchildren, in document order.
static TXMLNode trzFirstQvtChecking(const TXMLDocHelper &letter)
{
    for (TXMLNode child = letter.GetDocumentElement().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
        if (child.NodeName() == u"QVT_CHECKING"_s)
            return child;
        for (TXMLNode grand = child.FirstChildElement(); grand;
             grand = grand.NextSiblingElement()) {
            if (grand.NodeName() == u"QVT_CHECKING"_s)
                return grand;
        }
    }
    return {};
}

// The DOC elements of the letter, in order.
static QList<TXMLNode> trzDocs(const TXMLDocHelper &letter)
{
    QList<TXMLNode> docs;
    for (TXMLNode child = letter.GetDocumentElement().FirstChildElement(); child;
         child = child.NextSiblingElement()) {
        if (child.NodeName() == u"DOC"_s)
            docs << child;
    }
    return docs;
}

// The child element of that name, made when missing.
static TXMLNode trzChild(TXMLDocHelper &letter, TXMLNode parent, const QString &name)
{
    TXMLNode node = letter.SelectNode(parent, name, false, 1);
    return node ? node : letter.AppendElement(parent, name);
}

TTranzitImporter::TTranzitImporter() = default;
TTranzitImporter::~TTranzitImporter() = default;

int TTranzitImporter::FindCoveringLetter(const TFileList &files, Qt::CaseSensitivity rootCase)
{
    for (int i = 0; i < files.Count(); ++i) {
        if (QFileInfo(files[i]).fileName().compare(kLetterName, Qt::CaseInsensitive) != 0)
            continue;
        TXMLDocHelper letter;
        const QString root = LoadXmlQuietly(letter, files[i])
                                 ? letter.GetDocumentElement().NodeName()
                                 : QString();
        return root.compare(u"COVERING_LETTER"_s, rootCase) == 0 ? i : -1;
    }
    return -1;
}

bool TTranzitImporter::CanImport(const TFileList &files)
{
    m_letterIndex = FindCoveringLetter(files);
    return m_letterIndex >= 0;
}

QString TTranzitImporter::GetTargetDir()
{
    return Context ? Context->BadDocumentsDir() : TargetDirSetting(u"BadDocumentsDir"_s);
}

QString TTranzitImporter::GetCaption()
{
    return u"Транзитный документ"_s;
}

TCryptoManager &TTranzitImporter::crypto() const
{
    if (!Context || !Context->Crypto())
        throw Exception(u"Приём транзитных документов: не задан криптографический модуль"_s);
    return *Context->Crypto();
}

void TTranzitImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    if (m_letterIndex < 0 || m_letterIndex >= files.Count())
        m_letterIndex = FindCoveringLetter(files);
    if (m_letterIndex < 0)
        throw Exception(u"В пакете нет сопроводительного письма %1"_s.arg(kLetterName));
    m_files = &files;
    m_unzipDir = QFileInfo(files[m_letterIndex]).absolutePath() + u'/';
    m_fatal = false;
    m_docId = -1;
    m_tranzitDocId = -1;
    m_prevTranzitDocId = -1;
    m_agreedByDepository = false;
    m_letter = std::make_unique<TXMLDocHelper>();
    const auto release = qScopeGuard([this] {
        m_letter.reset();
        m_files = nullptr;
    });
    std::optional<TFatal> fatal;
    {
        // A letter error undoes the whole package before it is reported: a package half taken
        // would leave its conversation without a current version.
        TSavepointScope start;
        try {
            ImportPackage();
            start.Release();
        } catch (const TFatal &error) {
            fatal = error;
        } catch (const EXMLMustGetValue &e) {
            fatal = TFatal{e.Message(), u"XML"_s};
        }
    }
    if (!fatal)
        return;
    if (Context) {
        // Parked, not taken: the run counts it with the packages it could not load.
        Context->SetPackageOutcome(TPackageOutcome::Failed);
        Context->LogError(fatal->Text);
        Context->AddImportAction(files.PackageId, true, fatal->Text, false, fatal->Action);
    }
    MoveToTargetDir(files);
}

void TTranzitImporter::ReportError(const QString &text, const QString &actionName)
{
    throw TFatal{text, actionName};
}

TXMLNode TTranzitImporter::MustSelectNode(const QString &path)
{
    TXMLNode node = m_letter->SelectNode(m_letter->GetDocumentElement(), path, false, 1);
    if (node.IsNull())
        ReportError(u"Не найден узел "_s + path);
    return node;
}

QString TTranzitImporter::MarkValue(const QString &name) const
{
    return m_letter->GetNodeValue(m_letter->GetDocumentElement(), u"SERVICE_MARKS/"_s + name,
                                  false);
}

void TTranzitImporter::ImportPackage()
{
    m_errors.ClearErrors();
    // Read without validation: a letter carries "<!DOCTYPE COVERING_LETTER>" and declares
    // nothing, which validation would refuse.
    m_letter->SetValidateOnParse(false);
    if (!m_letter->LoadFromFile((*m_files)[m_letterIndex], false) || !m_letter->IsLoaded())
        ReportError(u"Не удалось прочитать XML "_s + m_letter->GetParseError().Reason);
    const TXMLNode root = m_letter->GetDocumentElement();
    if (root.IsNull())
        ReportError(u"Нарушен формат XML - нет корневого элемента COVERING_LETTER"_s);
    if (root.NodeName() != u"COVERING_LETTER"_s)
        ReportError(u"Нарушен формат XML - нет корня COVERING_LETTER"_s);
    if (TXMLDocHelper::GetAttribute(root, u"TRANSIT"_s) != u"YES"_s)
        ReportError(u"Не указан признак транзитного пакета (Атрибут TRANSIT)"_s);
    const QString state = TXMLDocHelper::GetAttribute(root, u"STATE"_s);
    if (state != u"QVT_TO_RECIP"_s && state != u"QVT_TO_ORIG"_s &&
        state != u"QVT_TO_RECIP_ERR"_s && state != u"RECIP_TO_QVT"_s)
        ReportError(u"Неверно указано состояние транзитного пакета (Атрибут STATE)"_s);
    m_letterType = MarkValue(u"LETTER_TYPE"_s).trimmed();
    if (state == u"QVT_TO_RECIP"_s)
        ProcessIncomingDocument();
    else if (state == u"QVT_TO_RECIP_ERR"_s)
        ProcessDeliveryError();
    else
        ProcessConfirmation();
}

// ---- the number and the document -----------------------------------------------------------

// A parameters file's date: "yyyy-MM-dd" as the formats write it, or the older "dd.MM.yyyy".
static QDateTime trzParamDate(const QString &text)
{
    const QString value = text.trimmed().left(10);
    QDate date = QDate::fromString(value, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        date = QDate::fromString(value, u"dd.MM.yyyy"_s);
    return date.isValid() ? date.startOfDay() : QDateTime();
}

bool TTranzitImporter::GetDocNumberAndDate(QDateTime &date, QString &number)
{
    try {
        if (m_letterType == u"QVT0STND"_s) {
            date = m_letter->MustGetStdDateTime(MustSelectNode(u"SERVICE_MARKS"_s),
                                                u"CREATE_TIME"_s);
            number = MarkValue(u"CONTR_LETTER_ID"_s);
            return date.isValid();
        }
        for (const TXMLNode &doc : trzDocs(*m_letter)) {
            if (m_letter->GetNodeValue(doc, u"DOC_TYPE"_s, false) != u"TRZT_PRM"_s)
                continue;
            const QString name = m_letter->GetNodeValue(doc, u"FILE_NAME"_s, false);
            TXMLDocHelper parameters;
            bool read = false;
            for (int i = 0; i < m_files->Count() && !read; ++i) {
                if (QFileInfo((*m_files)[i]).fileName().compare(name, Qt::CaseInsensitive) != 0 ||
                    !LoadXmlQuietly(parameters, (*m_files)[i]))
                    continue;
                const TXMLNode root = parameters.GetDocumentElement();
                if (TXMLNode own = parameters.SelectNode(root, u"DOC_DATE"_s, false, 1);
                    !own.IsNull()) {
                    date = trzParamDate(own.Text());
                    number = parameters.GetNodeValue(root, u"DOC_NUM"_s, false);
                    read = date.isValid();
                } else if (TXMLNode header = parameters.SelectNode(root, u"header/doc_date"_s);
                           !header.IsNull()) {
                    date = trzParamDate(header.Text());
                    number = parameters.GetNodeValue(root, u"header/doc_num"_s, false);
                    read = date.isValid();
                }
            }
            if (read)
                return true;
            if (trzYesNoAttr(doc, u"ENCRYPTED"_s) == u"Y"_s) {
                // A closed envelope: the real number comes once the file is decrypted.
                number = u"CE"_s;
                date = QDate::currentDate().startOfDay();
                return true;
            }
        }
        return false;
    } catch (const TFatal &) {
        return false;
    } catch (const Exception &) {
        return false;
    }
}

void TTranzitImporter::FindOrCreateDocument()
{
    m_docId = -1;
    m_prevTranzitDocId = -1;
    QDateTime date;
    QString number;
    if (!GetDocNumberAndDate(date, number))
        ReportError(u"Не указан номер договора и(или) дата заключения договора"_s);
    const QString originator = m_letter->MustGetNodeValue(
        m_letter->GetDocumentElement(), u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
    QString conversation;
    if (m_letterType != u"QVT0STND"_s) {
        MustSelectNode(u"SERVICE_MARKS"_s);
        conversation = MarkValue(u"CONVERSATION_ID"_s);
        if (!conversation.isEmpty()) {
            m_docId = GetSQLValueFmt(u"select min(doc_id) from tranzit_docs "
                                     "where conversation_id = :conversation"_s,
                                     {{u"conversation"_s, conversation.left(50)}})
                          .toInt();
            if (m_docId <= 0)
                m_docId = -1;
        }
    }
    if (m_docId > 0) {
        static const QStringList agreements = {u"2SELL4RU"_s, u"2SELL4CU"_s, u"2SELL_RU"_s,
                                               u"2SELL_CU"_s, u"2LISTRU"_s};
        if (agreements.contains(m_letterType) &&
            (GetDocNum(m_docId) != number || GetDocDate(m_docId).date() != date.date()))
            ReportError(u"Изменился номер договора и(или) дата заключения договора"_s);
        TQuerySlot slot;
        TQVTQuery &current = slot.Open(
            u"select tranzit_doc_id, originator_code, recipient_code, contragent_code "
            "from tranzit_docs where doc_id = :doc and is_current = 'Y'"_s,
            {{u"doc"_s, m_docId}});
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
            m_prevTranzitDocId = current.GetValue(u"tranzit_doc_id"_s).toInt();
            ExecSQLFmt(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :tdoc"_s,
                       {{u"tdoc"_s, m_prevTranzitDocId}});
        }
        return;
    }
    m_docId = InsertDocument(TDocType::dtTranzit, number, TDocStatus::dsEdit, date);
    AddChangeLog(m_docId, SettingsStore()->GetInt(u"UserID"_s), u"CREATEDOC"_s, {}, {}, {}, {},
                 {});
}

// ---- an incoming document ------------------------------------------------------------------

void TTranzitImporter::ProcessIncomingDocument()
{
    const TXMLNode root = m_letter->GetDocumentElement();
    const TXMLNode marks = MustSelectNode(u"SERVICE_MARKS"_s);
    FindOrCreateDocument();
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc, :file, 'CVR_L_IN')"_s,
               {{u"doc"_s, m_docId}, {u"file"_s, m_files->GetFileID(m_letterIndex)}});

    const QString originator =
        m_letter->MustGetNodeValue(root, u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
    const QString recipient =
        m_letter->MustGetNodeValue(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s);
    const QString depository =
        m_letter->GetNodeValue(root, u"DEPOSITARY/CONTRAGENT/CONTRAGENT_CODE"_s, false);
    const QDateTime qvtRecept = m_letter->MustGetStdDateTime(marks, u"QVT_RECEPT_TIME"_s);
    const QString qvtLetterId = m_letter->MustGetNodeValue(marks, u"QVT_LETTER_ID"_s);
    const QDateTime origConfSend = m_letter->GetStdDateTimeAt(marks, u"ORIG_CONF_SEND_TIME"_s);
    QString mailAddress;
    QString mailType;
    // The workstations write MAIL under the root; a letter may also carry it under the
    // recipient's party.
    TXMLNode mail = m_letter->SelectNode(root, u"RECIPIENT/CONTRAGENT/MAIL"_s, false, 1);
    if (mail.IsNull() || mail.Text().isEmpty())
        mail = m_letter->SelectNode(root, u"MAIL"_s, false, 1);
    if (!mail.IsNull() && !mail.Text().isEmpty()) {
        mailAddress = mail.Text();
        mailType = TXMLDocHelper::GetAttribute(mail, u"Mail_type"_s);
        if (mailType.isEmpty()) {
            mailType = TXMLDocHelper::GetAttribute(mail, u"TYPE"_s);
            if (mailType == u"EMAIL"_s)
                mailType = u"INT"_s;
            else if (mailType == u"OPENMAIL"_s)
                mailType = u"OPM"_s;
        }
    }
    int descId = 0;
    try {
        descId = GetActiveOrderDescId(m_letterType);
    } catch (const Exception &e) {
        ReportError(e.Message());
    }
    TQuerySlot slot;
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
         {u"depository"_s, trzText(depository, 12)},
         {u"qvt_recept"_s, trzStamp(qvtRecept)},
         {u"qvt_letter"_s, qvtLetterId.left(50)},
         {u"orig_conf"_s, trzStamp(origConfSend)},
         {u"deliv"_s, QDateTime::currentDateTime()},
         {u"guid"_s, trzText(MarkValue(u"LETTER_ID"_s), 38)},
         {u"conversation"_s, trzText(MarkValue(u"CONVERSATION_ID"_s), 50)},
         {u"mail"_s, trzText(mailAddress, 255)},
         {u"mail_type"_s, trzText(mailType, 20)},
         {u"desc"_s, descId},
         {u"subject"_s, trzText(MarkValue(u"SUBJECT"_s), 255)},
         {u"comment"_s, trzText(MarkValue(u"COMMENT"_s), 255)}});
    m_tranzitDocId = inserted.GetValue(u"tranzit_doc_id"_s).toInt();
    slot.Query().Close();
    if (m_tranzitDocId <= 0)
        throw EDatabaseError(u"Ошибка базы данных. Для дальнейшей работы выполните операцию "
                             "\"Сжать базу данных\""_s);

    ReadCheckings(marks, m_tranzitDocId);
    ExecSQLFmt(u"update tranzit_docs set recipient_letter_id = :id where tranzit_doc_id = :tdoc"_s,
               {{u"id"_s, QString::number(m_tranzitDocId)}, {u"tdoc"_s, m_tranzitDocId}});
    TDocTransition move = TDocTransition::TranzitReceived;
    try {
        ImportFiles();
        LoadTransitParameters();
    } catch (const EFatalTranzitException &e) {
        m_errors.ClearErrors();
        m_errors.AddError(e.Message(), 2, 1);
        WriteRecipientChecking();
        // Kept with the version, so the list says why the document was not taken.
        m_errors.SaveToDB(m_tranzitDocId);
        m_fatal = true;
        PrepareReceipt();
        return;
    }
    WriteRecipientChecking();
    if (m_errors.Count() > 0) {
        m_errors.SaveToDB(m_tranzitDocId);
        if (m_errors.MaxSeverity() == 2)
            move = TDocTransition::TranzitReceivedError;
    }
    {
        TQuerySlot first;
        TQVTQuery &row = first.Open(
            u"select store_in_qvt, encrypted, delivery_timed_out, max_delivery_time "
            "from tranzit_files_dtl where tranzit_doc_id = :tdoc order by file_id"_s,
            {{u"tdoc"_s, m_tranzitDocId}});
        if (!row.Eof()) {
            const QVariantMap values = {
                {u"store"_s, row.GetValue(u"store_in_qvt"_s)},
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
    if (m_agreedByDepository) {
        move = TDocTransition::TranzitAgreed;
        if (m_letterType == u"2LISTRU"_s)
            AddAgreementContragents(m_docId);
    }
    SetStatus(move);
    if (Context && Context->AutoExport) {
        ExecSQLFmt(u"delete from pg_exports where doc_id = :doc and mes_type = 'DOC'"_s,
                   {{u"doc"_s, m_docId}});
        ExecSQLFmt(u"insert into pg_exports (doc_id, mes_type, status) values (:doc, 'DOC', 'A')"_s,
                   {{u"doc"_s, m_docId}});
    }
    PrepareReceipt();
    if (Context) {
        Context->LogLine(u"Транзитный документ № %1 получен от участника %2"_s.arg(
            GetDocNum(m_docId), originator.trimmed()));
        Context->AddImportedDocId(m_docId);
    }
}

void TTranzitImporter::ReadCheckings(TXMLNode node, int tranzitDocId)
{
    const std::pair<const char16_t *, int> kinds[] = {{u"QVT_CHECKING", 0},
                                                       {u"RECIPIENT_CHECKING", 1}};
    for (const auto &[name, kind] : kinds) {
        const TXMLNode checking = m_letter->SelectNode(node, QString::fromUtf16(name), false, 1);
        const QString text = checking.IsNull() ? QString() : checking.Text().trimmed();
        if (text.isEmpty())
            continue;
        ExecSQLFmt(u"insert into tranzit_doc_checkings (tranzit_doc_id, checking_type, severity, "
                   "description) values (:tdoc, 'QVT', 'ERR', :text)"_s,
                   {{u"tdoc"_s, tranzitDocId}, {u"text"_s, text.left(1024)}});
        m_errors.AddError(text, 2, kind);
    }
}

void TTranzitImporter::WriteRecipientChecking()
{
    const TXMLNode qvt = trzFirstQvtChecking(*m_letter);
    if (qvt.IsNull())
        throw Exception(u"Элемент QVT_CHECKING не найден"_s);
    m_errors.WriteCheckingBlock(*m_letter,
                                m_letter->InsertElementAfter(qvt, u"RECIPIENT_CHECKING"_s));
    if (Context)
        m_errors.ForEachError([this](const QString &text) { Context->LogLine(text); });
}

void TTranzitImporter::PrepareReceipt()
{
    const TXMLNode root = m_letter->GetDocumentElement();
    TXMLDocHelper::SetAttribute(root, u"STATE"_s, u"RECIP_TO_QVT"_s);
    const TXMLNode marks = trzChild(*m_letter, root, u"SERVICE_MARKS"_s);
    m_letter->SetStdDateTime(trzChild(*m_letter, marks, u"RECIPIENT_DELIV_TIME"_s), true,
                             QDateTime::currentDateTime());
    trzChild(*m_letter, marks, u"RECIPIENT_LETTER_ID"_s).SetText(QString::number(m_tranzitDocId));
    const QString receipt = m_unzipDir + u"CV_LET_OUT.XML"_s;
    DeleteFileIfExists(receipt);
    m_letter->SaveToFile(receipt);
    if (m_fatal) {
        if (m_docId <= 0)
            throw Exception(u"TTranzitImporter.PrepareReceipt"_s);
        SetStatus(TDocTransition::TranzitReceivedError);
    }
    const qint64 fileId = AddToFiles(receipt, u"CVR_LET"_s, false, true);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc, :file, 'CVR_LET')"_s,
               {{u"doc"_s, m_docId}, {u"file"_s, fileId}});
    QFile::remove(receipt);
    if (Context)
        Context->QueuedDocuments().Add(m_docId, TDocType::dtTranzit);
}

void TTranzitImporter::SetStatus(TDocTransition move)
{
    // The rule keeps a document whose agreement is under way, and a delivered one from a
    // late acceptance.
    if (RunDocTransition(m_docId, move))
        SetDocRead(m_docId, false);
}

// ---- the files of an incoming document -----------------------------------------------------

int TTranzitImporter::PackageFileIndex(const QString &name)
{
    // Only a plain name of the package's own files: the letter's text never becomes a path.
    const QString plain = name.trimmed();
    const bool isPlain = !plain.isEmpty() && !plain.contains(u'/') && !plain.contains(u'\\') &&
                         plain != u"."_s && plain != u".."_s;
    for (int i = 0; isPlain && i < m_files->Count(); ++i) {
        if (i != m_letterIndex &&
            QFileInfo((*m_files)[i]).fileName().compare(plain, Qt::CaseInsensitive) == 0)
            return i;
    }
    ReportError(u"В полученном пакете нет файла «"_s + name + u"» указанного в XML описании"_s);
}

void TTranzitImporter::ImportFiles()
{
    for (const TXMLNode &doc : trzDocs(*m_letter)) {
        const int index = PackageFileIndex(m_letter->MustGetNodeValue(doc, u"FILE_NAME"_s));
        if (trzYesNoAttr(doc, u"ENCRYPTED"_s) == u"Y"_s)
            DecryptDocFile(index);
        if (trzControlOn(u"CHECK_SENDER_SIGN"_s))
            CheckSenderSign((*m_files)[index]);
        RegisterDocFile(index, doc);
    }
    QDateTime date;
    QString number;
    if (GetDocNumberAndDate(date, number))
        ExecSQLFmt(u"update documents set doc_num = :num, doc_date = :date where doc_id = :doc"_s,
                   {{u"num"_s, number.left(50)}, {u"date"_s, date}, {u"doc"_s, m_docId}});
}

// The index of the first valid signature by the depository's key with its usage; -1 none.
static int trzDepositoryIndex(TCryptoManager &crypto, const TSignCheckArray &checks)
{
    for (qsizetype i = 0; i < checks.size(); ++i) {
        if (checks[i].Status == 0 && crypto.IsDepositorySignature(checks[i]))
            return int(i);
    }
    return -1;
}

void TTranzitImporter::DecryptDocFile(int index)
{
    const QString file = (*m_files)[index];
    const QString copy = GetUniqueFileName(ChangeFileExt(file, u".CRY"_s));
    if (!QFile::rename(file, copy))
        throw EFileError(u"Не удалось переименовать файл %1"_s.arg(file));
    try {
        crypto().DecryptFileTo(copy, file);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        WriteLog(u"Расшифровка файла %1: %2"_s.arg(file, e.Message()));
        // The received file stays as it came, for the journal's copy.
        QFile::remove(file);
        QFile::rename(copy, file);
        throw EFatalTranzitException(
            u"Получатель не смог расшифровать \"закрытый конверт\". \rВозможно, у получателя в "
            "справочнике сертификатов отсутствует сертификат отправителя или отправитель "
            "зашифровал не для данного сертификата получателя."_s);
    }
    QFile::remove(copy);
    const QString sign = SignFileOf(file);
    DeleteFileIfExists(sign);
    crypto().DetachSignFile(file, sign, {});
    const qint64 fileId = m_files->GetFileID(index);
    UpdateStoredFile(fileId, file, QFileInfo::exists(sign), true);
    ExecSQLFmt(u"delete from imp_files_signs where file_id = :file"_s, {{u"file"_s, fileId}});
    if (!QFileInfo::exists(sign))
        return;
    TSignCheckArray checks;
    crypto().VerifyFile(file, checks, false);
    RecordFileSigns(crypto(), checks, fileId, trzDepositoryIndex(crypto(), checks));
}

// Whether the check is by a certificate the participant lists: its name, and its key id when
// the directory records one (a name alone admits a namesake).
static bool trzIsParticipantCert(const QString &personCode, const QStringList &names,
                                 const TSignCheck &check)
{
    if (!names.contains(check.SignerName))
        return false;
    const QString keyId = GetParticipantCertKeyId(personCode, check.SignerName);
    return keyId.isEmpty() || keyId.compare(check.KeyId, Qt::CaseInsensitive) == 0;
}

void TTranzitImporter::CheckSenderSign(const QString &fileName)
{
    const QString code = m_letter->MustGetNodeValue(m_letter->GetDocumentElement(),
                                                    u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
    const QStringList names =
        GetParticipantCertNames(code).split(u"\r\n"_s, Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        m_errors.AddError(
            u"Для «%1» не заполнены поля справочника «Участники транзита», участвующие в проверке "
            "«Проверять подпись отправителя». Проверка правильности предоставленной информации о "
            "«%1» не производилась."_s.arg(code),
            1, 1);
        return;
    }
    TSignCheckArray checks;
    if (QFileInfo::exists(SignFileOf(fileName)))
        crypto().VerifyFile(fileName, checks, false);
    bool unknown = false;
    for (const TSignCheck &check : checks) {
        const bool noCertificate = check.SignerName.isEmpty() ||
                                   check.SignerName == u"<Нет данных>"_s;
        if (noCertificate && check.Status != 0) {
            m_errors.AddError(
                u"Невозможно проверить подпись отправителя, т.к. открытый ключ сертификата, "
                "которым подписан пакет, отсутствует в \"Справочнике сертификатов\". Для "
                "получения сертификатов отправьте \"Запрос сертификатов\" из справочника "
                "\"Участники транзита\""_s,
                2, 1);
            unknown = true;
        }
    }
    if (unknown)
        return;
    const bool checkDover = trzControlOn(u"CHECK_DOVER_DATE"_s);
    bool found = false;
    for (const TSignCheck &check : checks) {
        if (!trzIsParticipantCert(code, names, check))
            continue;
        found = true;
        if (check.Status != 0) {
            m_errors.AddError(u"Подпись неверна. Сертификат - «%1»."_s.arg(check.SignerName), 2,
                              1);
            return;
        }
        if (!checkDover)
            continue;
        bool hasDovers = false;
        if (!HasValidDover(code, check.SignerName, hasDovers) && hasDovers) {
            m_errors.AddError(
                u"Нет действующей доверенности сертификата «%1»."_s.arg(check.SignerName), 2, 1);
            return;
        }
        if (!hasDovers)
            m_errors.AddError(
                u"Для «%1» не заполнены поля справочника «Участники транзита», участвующие в "
                "проверке «Проверять срок действия доверенности участника транзита». Проверка "
                "правильности предоставленной  информации о «%1» не производилась."_s.arg(code),
                1, 1);
    }
    if (!found)
        m_errors.AddError(u"Сертификаты «%1» не соответствует коду отправителя «%2»"_s.arg(
                              names.join(u"; "_s), code),
                          2, 1);
}

void TTranzitImporter::RegisterDocFile(int index, TXMLNode doc)
{
    const qint64 fileId = m_files->GetFileID(index);
    trzChild(*m_letter, doc, u"RECIPIENT_DOC_ID"_s).SetText(QString::number(fileId));
    const QString docType = m_letter->GetNodeValue(doc, u"DOC_TYPE"_s, false);
    if (docType == u"TRZT_PRM"_s)
        CheckRegistrarDoc((*m_files)[index]);
    const QString original = m_letter->GetNodeValue(doc, u"ORIGINAL_FILE_NAME"_s, false);
    const QString stored = PlainFileName(QString(original).replace(u'\\', u'/'));
    if (!stored.isEmpty())
        ExecSQLFmt(u"update files set file_name = :name where file_id = :file"_s,
                   {{u"name"_s, stored.left(255)}, {u"file"_s, fileId}});
    ExecSQLFmt(u"update files set file_type = :type where file_id = :file"_s,
               {{u"type"_s, docType.left(8)}, {u"file"_s, fileId}});
    const QString storeInQvt = trzYesNoAttr(doc, u"STORE_IN_QVT"_s);
    const QString storageId = m_letter->GetNodeValue(doc, u"QVT_STORAGE_DOC_ID"_s, false);
    if (storeInQvt == u"Y"_s && storageId.isEmpty())
        throw Exception(u"Для документа %1 не указан его идентификатор в хранилище ЖВТ, хотя в "
                        "описании пакета указан запрос на хранение документа в архиве ЖВТ"_s.arg(
                            original));
    const QString timedOut = trzYesNoAttr(doc, u"DELIVERY_TIMED_OUT"_s);
    QDateTime maxTime;
    if (timedOut == u"Y"_s)
        maxTime = m_letter->MustGetStdDateTime(doc, u"MAX_DELIVERY_TIME"_s);
    bool numeric = false;
    const qint64 contrDocId =
        TXMLDocHelper::GetAttribute(doc, u"CONTR_DOC_ID"_s).toLongLong(&numeric);
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, recipient_doc_id, tranzit_doc_id, "
               "sendfilename, contr_doc_id, encrypted, store_in_qvt, delivery_timed_out, "
               "qvt_storage_doc_id, max_delivery_time) values (:file, :file, :tdoc, :send, "
               ":contr, :encrypted, :store, :timed_out, :storage, :max_time)"_s,
               {{u"file"_s, fileId},
                {u"tdoc"_s, m_tranzitDocId},
                {u"send"_s, QFileInfo((*m_files)[index]).fileName().left(12)},
                {u"contr"_s, numeric ? QVariant(contrDocId) : QVariant(QMetaType(QMetaType::LongLong))},
                {u"encrypted"_s, trzYesNoAttr(doc, u"ENCRYPTED"_s)},
                {u"store"_s, storeInQvt},
                {u"timed_out"_s, timedOut},
                {u"storage"_s, trzText(storageId, 50)},
                {u"max_time"_s, trzStamp(maxTime)}});
}

void TTranzitImporter::CheckRegistrarDoc(const QString &fileName)
{
    const bool checkReqv = trzControlOn(u"CHECK_REQV"_s);
    const bool checkOwn = trzControlOn(u"CHECK_OWN_DOC"_s);
    if (!checkReqv && !checkOwn)
        return;
    TXMLDocHelper doc;
    if (!LoadXmlQuietly(doc, fileName))
        return;
    const QString rootName = doc.GetDocumentElement().NodeName();
    if (GetSQLValueFmt(u"select count(*) from tranzit_check_reqv where root_name = :root"_s,
                       {{u"root"_s, rootName}})
            .toInt() == 0)
        return;
    static const QStringList senderRoots = {u"INSTRUCTION_TO_DELIVER"_s,
                                            u"REQUEST_FOR_STATEMENT"_s};
    static const QStringList ownRoots = {u"STATEMENT_OF_HOLDINGS"_s,
                                         u"STATEMENT_OF_TRANSACTIONS"_s,
                                         u"STATEMENT_OF_CONFIRMED_TRANSACTION"_s};
    QString caption;
    QString personCode;
    int checkKind = 0;
    if (checkReqv && senderRoots.contains(rootName)) {
        caption = u"Проверять соответствие лицевого счета и информации об участнике транзита "
                  "сертификату"_s;
        personCode = m_letter->GetNodeValue(m_letter->GetDocumentElement(),
                                            u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s, false);
    } else if (checkOwn && ownRoots.contains(rootName)) {
        caption = u"Проверять, что получен документ по Вашей организации"_s;
        personCode = GetOwnCode();
        checkKind = 1;
    }
    if (caption.isEmpty())
        return;
    // A check that cannot run (a directory value it does not know, a date it cannot read) is
    // the document's error: the document is still received, and its receipt says why.
    try {
        const TRegistrarDocErrors result =
            TRegistrarXmlDocChecker(doc, personCode, caption, checkKind).Check();
        if (result.MaxSeverity() > 0)
            m_errors.AddErrors(result);
    } catch (const EDatabaseError &) {
        throw;
    } catch (const Exception &e) {
        m_errors.AddError(e.Message(), 2, 1);
    }
}

void TTranzitImporter::LoadTransitParameters()
{
    if (m_letterType == u"QVT0STND"_s)
        return;
    int index = -1;
    for (const TXMLNode &doc : trzDocs(*m_letter)) {
        if (m_letter->GetNodeValue(doc, u"DOC_TYPE"_s, false) == u"TRZT_PRM"_s) {
            index = PackageFileIndex(m_letter->GetNodeValue(doc, u"FILE_NAME"_s, false));
            break;
        }
    }
    if (index < 0)
        throw Exception(u"Не найден файл с параметрами договора"_s);
    const QString file = (*m_files)[index];
    if (m_prevTranzitDocId > 0 && QFileInfo::exists(SignFileOf(file))) {
        // Agreed only with valid signatures of the originator, of this organisation and of the
        // depository's key with its usage; a failed signature never counts.
        TSignCheckArray checks;
        crypto().VerifyFile(file, checks, false);
        const QString originator = m_letter->GetNodeValue(
            m_letter->GetDocumentElement(), u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s, false);
        const QStringList names =
            GetParticipantCertNames(originator).split(u"\r\n"_s, Qt::SkipEmptyParts);
        bool byOriginator = false;
        bool byOwn = false;
        bool byDepository = false;
        for (const TSignCheck &check : checks) {
            if (check.Status != 0)
                continue;
            if (crypto().IsDepositorySignature(check))
                byDepository = true;
            else if (!check.OwnerId.isEmpty() && crypto().IsOwnKey(check.OwnerId))
                byOwn = true;
            else if (trzIsParticipantCert(originator, names, check))
                byOriginator = true;
        }
        m_agreedByDepository = checks.size() > 2 && byOriginator && byOwn && byDepository;
    }
    static const QStringList sales = {u"2SELL_RU"_s, u"2SELL_CU"_s, u"2SELL4RU"_s,
                                      u"2SELL4CU"_s};
    try {
        if (sales.contains(m_letterType))
            TTranzitDocAgrSellUnloader::LoadAgreementRows(file, m_tranzitDocId);
        else
            LoadXMLIntoExistingDoc(m_docId, m_tranzitDocId, file);
    } catch (const EValidateErorr &e) {
        throw EFatalTranzitException(e.Message());
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        if (trzControlOn(u"VALIDATE_AT_LOADING"_s))
            throw;
        throw Exception(
            u"Ошибка при загрузке документа:\r\r"_s + e.Message() +
            u"\r\rВ настройках ПО \"Тивер\" не установлен флаг «Проверять формат загружаемых "
            "документов»\rВозможно, полученный документ не соответствует утвержденному формату."
            "\rДля проверки формата установите данный флаг (пункт меню Администрирование - "
            "Параметры, закладка Документы),\rи повторите получение документов."_s);
    }
    const QVariant agreementFile = GetSQLValueFmt(
        u"select min(f.file_id) from tranzit_files_dtl t, files f where f.file_id = t.file_id "
        "and t.tranzit_doc_id = :tdoc and f.file_type = 'TRZT_WRD'"_s,
        {{u"tdoc"_s, m_tranzitDocId}});
    // The table name is one of two constants of the order type.
    ExecSQLFmt(u"update "_s + GetAgreementTableName(m_letterType) +
                   u" set file_id = :file, agreed = :agreed where tranzit_doc_id = :tdoc"_s,
               {{u"file"_s, agreementFile.isNull() || agreementFile.toLongLong() <= 0
                                ? QVariant(QMetaType(QMetaType::LongLong))
                                : agreementFile},
                {u"agreed"_s, m_agreedByDepository ? u"Y"_s : u"N"_s},
                {u"tdoc"_s, m_tranzitDocId}});
}

// ---- answers to a document sent from here --------------------------------------------------

void TTranzitImporter::ProcessConfirmation()
{
    const TXMLNode root = m_letter->GetDocumentElement();
    const TXMLNode marks = MustSelectNode(u"SERVICE_MARKS"_s);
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
    if (originator != m_letter->GetNodeValue(root, u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s,
                                              false).trimmed() ||
        contragent != m_letter->GetNodeValue(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s,
                                              false).trimmed())
        ReportError(u"Изменился код отправителя / получателя пакета с LETTER_ID="_s + letterId);

    const QDateTime qvtRecept = m_letter->MustGetStdDateTime(marks, u"QVT_RECEPT_TIME"_s);
    ReadCheckings(marks, m_tranzitDocId);
    const QDateTime delivTime = m_letter->GetStdDateTimeAt(marks, u"RECIPIENT_DELIV_TIME"_s);
    // The zero date is how a letter says "not yet".
    const bool delivered = delivTime.isValid() && delivTime.date() > QDate(1899, 12, 30);
    ExecSQLFmt(u"update tranzit_docs set qvt_recept_time = :stamp where tranzit_doc_id = :tdoc"_s,
               {{u"stamp"_s, qvtRecept}, {u"tdoc"_s, m_tranzitDocId}});
    TDocTransition move = TDocTransition::TranzitAccepted;
    const bool depositoryError = m_errors.MaxSeverityOfKind(0) > 0;
    if (!depositoryError) {
        ExecSQLFmt(u"update tranzit_docs set qvt_letter_id = :letter, orig_conf_send_time = :conf "
                   "where tranzit_doc_id = :tdoc"_s,
                   {{u"letter"_s, m_letter->MustGetNodeValue(marks, u"QVT_LETTER_ID"_s).left(50)},
                    {u"conf"_s,
                     trzStamp(m_letter->GetStdDateTimeAt(marks, u"ORIG_CONF_SEND_TIME"_s))},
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
    for (const TXMLNode &doc : trzDocs(*m_letter)) {
        ReadCheckings(doc, m_tranzitDocId);
        if (TXMLDocHelper::GetAttribute(doc, u"STORE_IN_QVT"_s) != u"YES"_s)
            continue;
        const QString name = m_letter->GetNodeValue(doc, u"ORIGINAL_FILE_NAME"_s, false);
        const QString contrText = TXMLDocHelper::GetAttribute(doc, u"CONTR_DOC_ID"_s);
        bool numeric = false;
        const qint64 contrDocId = contrText.toLongLong(&numeric);
        if (!numeric)
            throw Exception(u"Для документа %1 неверно указан идентификатор в кодировке "
                            "отправителя (указано значение «%2», ожидалось числовое значение)"_s
                                .arg(name, contrText));
        const QString storageId = m_letter->GetNodeValue(doc, u"QVT_STORAGE_DOC_ID"_s, false);
        if (!storageId.isEmpty())
            ExecSQLFmt(u"update tranzit_files_dtl set qvt_storage_doc_id = :storage "
                       "where file_id = :file and tranzit_doc_id = :tdoc"_s,
                       {{u"storage"_s, storageId.left(50)},
                        {u"file"_s, contrDocId},
                        {u"tdoc"_s, m_tranzitDocId}});
        else if (delivered || !depositoryError)
            throw Exception(u"Для документа %1 не указан его идентификатор в хранилище ЖВТ, хотя "
                            "в описании пакета указан запрос на хранение документа в архиве ЖВТ"_s
                                .arg(name));
    }
    if (!delivered && depositoryError)
        move = TDocTransition::TranzitNotAccepted;
    if (m_errors.MaxSeverityOfKind(1) == 2)
        move = TDocTransition::TranzitDeliveryError;
    if ((move == TDocTransition::TranzitDelivered || move == TDocTransition::TranzitAccepted) &&
        GetSQLValueFmt(u"select agreed from "_s + GetAgreementTableName(GetOrderTypeId(m_docId)) +
                           u" where tranzit_doc_id = :tdoc"_s,
                       {{u"tdoc"_s, m_tranzitDocId}})
                .toString()
                .trimmed() == u"Y"_s)
        move = TDocTransition::TranzitAgreed;
    LogReceipt(move);
    SetStatus(move);
    if (Context && Context->AutoExport) {
        const QString mesType = move == TDocTransition::TranzitDelivered ||
                                        move == TDocTransition::TranzitDeliveryError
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
    if (Context)
        Context->AddImportedDocId(m_docId);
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
        return;
    }
    // The user learns why from the run's log alone: the receipt's own check texts.
    Context->LogError(refusal);
    m_errors.ForEachError([this](const QString &text) { Context->LogLine(text); });
    Context->SetPackageOutcome(TPackageOutcome::Refused);
}

void TTranzitImporter::ProcessDeliveryError()
{
    bool logged = false;
    for (TXMLNode node = trzFirstQvtChecking(*m_letter); node; node = node.NextSiblingElement()) {
        if (node.NodeName() != u"QVT_CHECKING"_s)
            continue;
        const TXMLNode checking = m_letter->SelectNode(node, u"CHECKING"_s, false, 1);
        if (checking.IsNull() || !TXMLDocHelper::HasAttribute(checking, u"RESULT"_s) ||
            !TXMLDocHelper::HasAttribute(checking, u"FACILITY"_s) ||
            TXMLDocHelper::GetAttribute(checking, u"RESULT"_s) != u"ERROR"_s)
            continue;
        if (Context)
            Context->LogError(TXMLDocHelper::GetAttribute(checking, u"FACILITY"_s) + u'.' +
                              m_letter->GetNodeValue(checking, u"CAPTION"_s, false));
        logged = true;
    }
    if (!logged || !Context)
        return;
    Context->SetPackageOutcome(TPackageOutcome::Refused);
    Context->LogWarning(u"Для получения дополнительных инструкций обратитесь в ЖВТ по телефону "_s +
                        DepositorySupportPhone());
}

} // namespace tarn
