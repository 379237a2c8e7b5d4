// The files of an incoming transit document: found among the package's files, decrypted,
// their signatures checked, registered with the version, and the parameters file loaded into
// the document's rows.

#include "tranzit_importer.h"

#include "importer_file_checks.h"
#include "tranzit_letter.h"
#include "tranzit_signatures.h"

#include <exchange/incoming/depository_sign.h>
#include <exchange/incoming/file_list.h>

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/manager/tranzit_versions.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <xml/checks/registrar_doc_checker.h>
#include <xml/doc_versions.h>
#include <xml/templates/order_loader.h>
#include <xml/typed/tranzit_agreement_unloader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_head.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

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
    for (const TXMLNode &doc : TranzitLetterDocs(*m_letter)) {
        const int index = PackageFileIndex(m_letter->MustGetNodeValue(doc, u"FILE_NAME"_s));
        if (TranzitYesNoAttr(doc, u"ENCRYPTED"_s) == u"Y"_s)
            DecryptDocFile(index);
        if (TranzitControlOn(u"CHECK_SENDER_SIGN"_s)) {
            const QString originator = m_letter->MustGetNodeValue(
                m_letter->GetDocumentElement(), u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s);
            CheckTranzitSenderSign([this]() -> TCryptoManager & { return crypto(); }, originator,
                                   (*m_files)[index], m_errors);
        }
        RegisterDocFile(index, doc);
    }
    // A document refused for its name keeps the name it was taken in under.
    if (!m_contentRefusal.isEmpty())
        return;
    QDateTime date;
    QString number;
    if (GetDocNumberAndDate(date, number, true))
        ExecSQLFmt(u"update documents set doc_num = :num, doc_date = :date where doc_id = :doc"_s,
                   {{u"num"_s, number.left(50)}, {u"date"_s, date}, {u"doc"_s, m_docId}});
    else
        m_contentRefusal = NamingRefusal();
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
    RecordFileSigns(crypto(), checks, fileId, TranzitDepositoryIndex(crypto(), checks));
}

void TTranzitImporter::RegisterDocFile(int index, TXMLNode doc)
{
    const qint64 fileId = m_files->GetFileID(index);
    TranzitChild(*m_letter, doc, u"RECIPIENT_DOC_ID"_s).SetText(QString::number(fileId));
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
    const QString storeInQvt = TranzitYesNoAttr(doc, u"STORE_IN_QVT"_s);
    const QString storageId = m_letter->GetNodeValue(doc, u"QVT_STORAGE_DOC_ID"_s, false);
    if (storeInQvt == u"Y"_s && storageId.isEmpty())
        throw Exception(
            u"Для документа %1 не указан его идентификатор в хранилище ЖВТ, хотя в "
            "описании пакета указан запрос на хранение документа в архиве ЖВТ"_s.arg(original));
    const QString timedOut = TranzitYesNoAttr(doc, u"DELIVERY_TIMED_OUT"_s);
    QDateTime maxTime;
    if (timedOut == u"Y"_s)
        maxTime = m_letter->MustGetStdDateTime(doc, u"MAX_DELIVERY_TIME"_s);
    bool numeric = false;
    const qint64 contrDocId =
        TXMLDocHelper::GetAttribute(doc, u"CONTR_DOC_ID"_s).toLongLong(&numeric);
    ExecSQLFmt(
        u"insert into tranzit_files_dtl (file_id, recipient_doc_id, tranzit_doc_id, "
        "sendfilename, contr_doc_id, encrypted, store_in_qvt, delivery_timed_out, "
        "qvt_storage_doc_id, max_delivery_time) values (:file, :file, :tdoc, :send, "
        ":contr, :encrypted, :store, :timed_out, :storage, :max_time)"_s,
        {{u"file"_s, fileId},
         {u"tdoc"_s, m_tranzitDocId},
         {u"send"_s, QFileInfo((*m_files)[index]).fileName().left(12)},
         {u"contr"_s, numeric ? QVariant(contrDocId) : QVariant(QMetaType(QMetaType::LongLong))},
         {u"encrypted"_s, TranzitYesNoAttr(doc, u"ENCRYPTED"_s)},
         {u"store"_s, storeInQvt},
         {u"timed_out"_s, timedOut},
         {u"storage"_s, TranzitText(storageId, 50)},
         {u"max_time"_s, TranzitStamp(maxTime)}});
}

void TTranzitImporter::CheckRegistrarDoc(const QString &fileName)
{
    const bool checkReqv = TranzitControlOn(u"CHECK_REQV"_s);
    const bool checkOwn = TranzitControlOn(u"CHECK_OWN_DOC"_s);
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
    static const QStringList ownRoots = {u"STATEMENT_OF_HOLDINGS"_s, u"STATEMENT_OF_TRANSACTIONS"_s,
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

// Whether two files hold the same bytes, read a piece at a time.
static bool trzSameContent(const QString &first, const QString &second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 kPiece = 64 * 1024;
    while (!a.atEnd()) {
        if (a.read(kPiece) != b.read(kPiece))
            return false;
    }
    return true;
}

bool TTranzitImporter::ReadVersionOffer(int tranzitDocId, const QString &copy, QStringList &signers)
{
    signers.clear();
    const qint64 offer = TranzitOfferFileId(tranzitDocId);
    if (offer <= 0)
        return false;
    ExtractStoredFile(offer, copy, true, true);
    if (!QFileInfo::exists(SignFileOf(copy)))
        return false;
    TSignCheckArray checks;
    crypto().VerifyFile(copy, checks, false);
    for (const TSignCheck &check : checks) {
        if (!check.KeyId.isEmpty() && check.KeyId != u"<Нет данных>"_s &&
            !(!check.OwnerId.isEmpty() && crypto().IsDepositoryKey(check.OwnerId)))
            signers << check.KeyId;
    }
    return true;
}

bool TTranzitImporter::ChangesOfferComment() const
{
    // A version starts without a comment of its own: only one the letter brings is a change.
    const QString comment = MarkValue(u"COMMENT"_s).left(255).trimmed();
    return !comment.isEmpty() && comment != GetSQLValueFmt(u"select comment from tranzit_docs "
                                                           "where tranzit_doc_id = :tdoc"_s,
                                                           {{u"tdoc"_s, m_prevTranzitDocId}})
                                                .toString()
                                                .trimmed();
}

TOfferOnRecord TTranzitImporter::OfferOnRecord(const QString &file)
{
    if (m_prevTranzitDocId <= 0)
        return {};
    // Only a version that went from here to the letter's originator is an offer it may accept.
    const QString previousSender =
        GetSQLValueFmt(u"select originator_code from tranzit_docs where tranzit_doc_id = :tdoc"_s,
                       {{u"tdoc"_s, m_prevTranzitDocId}})
            .toString()
            .trimmed();
    const QString addressee = m_letter->GetNodeValue(
        m_letter->GetDocumentElement(), u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s, false);
    if (previousSender.isEmpty() || previousSender != addressee.trimmed())
        return {};
    // The version before the offer, whose file the offer may carry on with its signatures.
    const QVariant earlier =
        GetSQLValueFmt(u"select max(tranzit_doc_id) from tranzit_docs where doc_id = :doc "
                       "and tranzit_doc_id < :tdoc"_s,
                       {{u"doc"_s, m_docId}, {u"tdoc"_s, m_prevTranzitDocId}});
    const QString copy = GetUniqueFileName(m_unzipDir + u"OFFER.XML"_s);
    const QString earlierCopy = GetUniqueFileName(m_unzipDir + u"EARLIER.XML"_s);
    const auto removeCopies = qScopeGuard([&] {
        for (const QString &path : {copy, earlierCopy}) {
            QFile::remove(path);
            QFile::remove(SignFileOf(path));
        }
    });
    TOfferOnRecord record;
    record.Offerer = previousSender;
    try {
        if (!ReadVersionOffer(m_prevTranzitDocId, copy, record.Signers))
            return {};
        record.Unchanged = trzSameContent(file, copy) && !ChangesOfferComment();
        // A version is judged on its own signatures: those the offer carried on from the
        // version before it are that version's, not the offerer's of this round.
        QStringList before;
        if (!earlier.isNull() && ReadVersionOffer(earlier.toInt(), earlierCopy, before)) {
            for (const QString &signer : std::as_const(before))
                record.Signers.removeAll(signer);
        }
    } catch (const EDatabaseError &) {
        throw;
    } catch (const Exception &e) {
        // Without the offer's signers an acceptance is still told by its count of signatures.
        WriteLog(u"Подписи оферты транзитного документа № %1 не прочитаны: %2"_s.arg(
            GetDocNum(m_docId), e.Message()));
        return {};
    }
    return record;
}

void TTranzitImporter::CheckOwnerListVersion(const QString &file)
{
    if (m_letterType != u"4RESTR08"_s)
        return;
    // The list is kept as the file of a version this side takes; of any other it would be
    // taken for another kind of owner register, and the order would open empty.
    const QString version = XmlFileElementText(file, {u"version"_s}).value_or(QString()).trimmed();
    QStringList versions;
    GetOrderTypeSchemaVersions(m_letterType, versions);
    if (!versions.contains(version))
        throw EFatalTranzitException(
            u"Список владельцев версии «%1» получателем не принимается: его программа принимает "
            "списки версий %2"_s.arg(version, GetOrderTypeSchemaVersionsText(m_letterType)));
}

void TTranzitImporter::LoadTransitParameters()
{
    if (m_letterType == u"QVT0STND"_s)
        return;
    int index = -1;
    for (const TXMLNode &doc : TranzitLetterDocs(*m_letter)) {
        if (m_letter->GetNodeValue(doc, u"DOC_TYPE"_s, false) == u"TRZT_PRM"_s) {
            index = PackageFileIndex(m_letter->GetNodeValue(doc, u"FILE_NAME"_s, false));
            break;
        }
    }
    if (index < 0)
        throw Exception(u"Не найден файл с параметрами договора"_s);
    const QString file = (*m_files)[index];
    CheckOwnerListVersion(file);
    if (m_prevTranzitDocId > 0 && QFileInfo::exists(SignFileOf(file))) {
        // A new version of a conversation is agreed once the parties and the depository signed.
        const QString originator = m_letter->GetNodeValue(
            m_letter->GetDocumentElement(), u"ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"_s, false);
        const TAgreementVerdict verdict =
            JudgeAgreement(crypto(), originator, file, OfferOnRecord(file));
        for (const QString &finding : verdict.Findings)
            m_errors.AddError(finding, 1, 1);
        // An acceptance that is not agreed is the receipt's error: the acceptor, who holds his
        // version agreed, learns that this side does not.
        if (!verdict.Refusal.isEmpty())
            m_errors.AddError(verdict.Refusal, 2, 1);
        // A check that failed with an error (the sender's signature, the depository's own
        // check) outweighs the signatures: the version stays received with an error.
        m_agreedByDepository = verdict.Agreed && m_errors.MaxSeverity() < 2;
    }
    static const QStringList sales = {u"2SELL_RU"_s, u"2SELL_CU"_s, u"2SELL4RU"_s, u"2SELL4CU"_s};
    try {
        if (sales.contains(m_letterType)) {
            TTranzitDocAgrSellUnloader::LoadAgreementRows(file, m_tranzitDocId);
        } else {
            // A check passed over is the document's warning, in its checks and the run's log.
            QStringList passedOver;
            LoadXMLIntoExistingDoc(m_docId, m_tranzitDocId, file, &passedOver);
            for (const QString &warning : std::as_const(passedOver))
                m_errors.AddError(warning, 1, 1);
        }
    } catch (const EValidateErorr &e) {
        throw EFatalTranzitException(e.Message());
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        if (TranzitControlOn(u"VALIDATE_AT_LOADING"_s))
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
} // namespace tarn
