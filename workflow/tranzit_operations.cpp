#include "tranzit_operations.h"

#include "doc_workflow.h"

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_manager_texts.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/document_manager.h>
#include <documents/manager/stored_statement.h>
#include <documents/manager/tranzit_versions.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QHash>

#include <algorithm>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The descriptor of depository orders that travel in transit.
static constexpr int kDepoOrderDescId = 303;

TTranzitOperations::TTranzitOperations(TDocManager &manager, TDocWorkflow &workflow,
                                       TChooseOne chooseOne)
    : m_manager(manager)
    , m_workflow(workflow)
    , m_chooseOne(std::move(chooseOne))
{}

// The refusal of a run becomes the last error; the run's answer.
static bool trzOpsFinish(TDocManager &manager, const TDocTransitionRun &run, bool done)
{
    if (!done)
        manager.SetLastError(run.Refusal());
    return done;
}

bool TTranzitOperations::AgreeAgreement(int docId)
{
    m_manager.ClearLastError();
    // The editor of the offer is ended as accepted before its document moves on.
    if (IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get(); ruler && ruler->HasEditor())
        ruler->EditDone(true);
    TDocTransitionRun run(docId, TDocTransition::AgreeAgreement);
    if (!run.Start())
        return trzOpsFinish(m_manager, run, false);
    TTransactionScope transaction;
    const int oldVersion = GetCurrentTranzitDocId(docId);
    const int newVersion = AddTranzitVersion(docId, docId, true);
    const QString agreementTable = GetAgreementTableOfDoc(docId);
    if (!IsPlainSqlIdentifier(agreementTable))
        throw Exception(u"Недопустимое имя таблицы договора: %1"_s.arg(agreementTable));
    ExecSQLFmt(u"update "_s + agreementTable + u" set agreed = 'Y' where tranzit_doc_id = :id"_s,
               {{u"id"_s, newVersion}});
    if (const qint64 offer = TranzitOfferFileId(oldVersion); offer > 0)
        LinkCopiedTranzitFile(offer, newVersion);
    if (!run.Move())
        return trzOpsFinish(m_manager, run, false);
    AddChangeLog(docId, DocManagerUserId(), u"AGREED"_s, {}, {}, {}, {}, {});
    transaction.Commit();
    return true;
}

bool TTranzitOperations::EditAgreement(int docId)
{
    m_manager.ClearLastError();
    bool done = false;
    {
        TDocTransitionRun run(docId, TDocTransition::EditAgreement);
        if (run.Start()) {
            TTransactionScope transaction;
            AddTranzitVersion(docId, docId, true);
            done = run.Move();
            if (done)
                transaction.Commit();
        }
        trzOpsFinish(m_manager, run, done);
    }
    // Refused or not, the open editor gives way and the document opens again after it.
    if (IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
        ruler && ruler->HasEditor()) {
        AfterItOpenDoc().SetDocument(docId, false);
        ruler->CloseEditor();
    }
    return done;
}

bool TTranzitOperations::AgreementSettled(int docId)
{
    m_manager.ClearLastError();
    TDocTransitionRun run(docId, TDocTransition::AgreementSettled);
    if (!run.CheckState() || !run.CheckPermission())
        return trzOpsFinish(m_manager, run, false);
    if (!LogYesNoMsg(u"Договор будет помечен как исполненный.\rПродолжить?"_s))
        return false;
    return trzOpsFinish(m_manager, run, run.TakeLock() && run.Move());
}

int TTranzitOperations::receivedDepoVersion(int docId)
{
    const int version = GetCurrentTranzitDocId(docId);
    if (version <= 0)
        return 0;
    const QVariant descId = GetSQLValueFmt(
        u"select order_desc_id from tranzit_docs where tranzit_doc_id = :id "
        "and recipient_code <> depositary_code and recipient_code = :own"_s,
        {{u"id"_s, version}, {u"own"_s, GetOwnCode()}});
    return descId.toInt() == kDepoOrderDescId ? version : 0;
}

bool TTranzitOperations::AcceptDepo(int docId)
{
    m_manager.ClearLastError();
    const int version = receivedDepoVersion(docId);
    if (version == 0) {
        m_manager.SetLastError(QString::fromUtf16(kDocOperationNotApplicable));
        return false;
    }
    TDocTransitionRun run(docId, TDocTransition::AcceptDepo);
    if (!run.CheckState() || !run.CheckPermission())
        return trzOpsFinish(m_manager, run, false);
    if (!LogYesNoMsg(u"Подтвердить поручение?"_s))
        return true;
    if (!run.TakeLock())
        return trzOpsFinish(m_manager, run, false);
    {
        TTransactionScope transaction;
        ExecSQLFmt(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :id"_s,
                   {{u"id"_s, version}});
        // Sent by the own participant to the depository.
        const int newVersion =
            GetSQLValueFmt(
                u"insert into tranzit_docs (doc_id, order_desc_id, is_current, conversation_id, "
                "originator_code, store_in_qvt, encrypted, delivery_timed_out, recipient_code, "
                "contragent_code, depositary_code) select doc_id, order_desc_id, 'Y', "
                ":conversation, :own, store_in_qvt, encrypted, delivery_timed_out, "
                "depositary_code, depositary_code, depositary_code from tranzit_docs "
                "where tranzit_doc_id = :id returning tranzit_doc_id"_s,
                {{u"conversation"_s, CreateGUIDString()},
                 {u"own"_s, GetOwnCode()},
                 {u"id"_s, version}})
                .toInt();
        // The copy of the offer goes with the version that is signed and sent.
        if (const qint64 offer = TranzitOfferFileId(version); offer > 0)
            LinkCopiedTranzitFile(offer, newVersion);
        if (!run.Move())
            return trzOpsFinish(m_manager, run, false);
        transaction.Commit();
    }
    // Signed after the commit: signing draws the files' send names from the counter, whose own
    // connection a file database keeps waiting behind an open transaction. A failed signing
    // leaves the accepted version to be signed again. The received signatures go on with it.
    return m_workflow.SignAcceptedDocument(docId);
}

bool TTranzitOperations::CancelDepo(int docId)
{
    m_manager.ClearLastError();
    if (receivedDepoVersion(docId) == 0) {
        m_manager.SetLastError(QString::fromUtf16(kDocOperationNotApplicable));
        return false;
    }
    TDocTransitionRun run(docId, TDocTransition::CancelDepo);
    if (!run.CheckState() || !run.CheckPermission())
        return trzOpsFinish(m_manager, run, false);
    if (!LogYesNoMsg(u"Аннулировать поручение?"_s))
        return true;
    return trzOpsFinish(m_manager, run, run.TakeLock() && run.Move());
}

// Every file of the document's own links and of its current version, once each.
static QList<qint64> trzOpsSourceFiles(int docId)
{
    QList<qint64> files;
    TQuerySlot rows;
    rows.Open(u"select l.file_id from (select file_id from doc_file "
              "where relation_type = 'TRNZT_FILE' and doc_id = :d1 union "
              "select f.file_id from tranzit_files_dtl f, tranzit_docs t "
              "where t.is_current = 'Y' and t.doc_id = :d2 "
              "and t.tranzit_doc_id = f.tranzit_doc_id) l group by l.file_id order by l.file_id"_s,
              {{u"d1"_s, docId}, {u"d2"_s, docId}});
    PreScan(&rows.Query());
    while (Scan(rows.Query()))
        files << rows->GetValue(u"file_id"_s).toLongLong();
    return files;
}

static void trzOpsLinkDocFile(int docId, qint64 fileId)
{
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
               "values (:doc_id, :file_id, 'TRNZT_FILE')"_s,
               {{u"doc_id"_s, docId}, {u"file_id"_s, fileId}});
}

int TTranzitOperations::copyRows(int docId)
{
    QString number;
    int newDocId = 0;
    if (!m_manager.CopyDocumentRows(docId, GetDocType(docId), number, newDocId))
        return 0;
    return newDocId;
}

void TTranzitOperations::copyFilesOrDiscard(int newDocId,
                                            const std::function<void(int newDocId)> &copyFiles)
{
    try {
        TTransactionScope transaction;
        copyFiles(newDocId);
        transaction.Commit();
    } catch (const Exception &) {
        // The copy without its files is no document to send. Removed on the program's behalf:
        // a user without the right to delete would otherwise keep a broken copy.
        m_manager.DeleteDocument(newDocId, false);
        throw;
    }
}

int TTranzitOperations::copyForSending(int docId,
                                       const std::function<void(int newDocId)> &copyFiles)
{
    const int newDocId = copyRows(docId);
    if (newDocId != 0)
        copyFilesOrDiscard(newDocId, copyFiles);
    return newDocId;
}

// The links of a received untyped document to its answer: one being prepared, and one made
// whole. An answer a killed run left half prepared keeps the first.
static constexpr char16_t kTrzOpsAnswer[] = u"TRZT_ANSWER";
static constexpr char16_t kTrzOpsDraft[] = u"TRZT_DRAFT";

// The received document's answer, not deleted, as its state makes it: a draft is one a run
// began and has not finished (still to be edited, checked or signed); whatever is signed is a
// finished answer, whichever link it carries.
struct TTrzOpsAnswer
{
    int DocId = 0;
    QString Number;
    bool DraftLink = false;
    bool Finished = false;
    bool Draft() const { return DraftLink && !Finished; }
};

static bool trzOpsFinished(TDocStatus status)
{
    return status != TDocStatus::dsEdit && status != TDocStatus::dsCheck &&
           status != TDocStatus::dsSign;
}

static TTrzOpsAnswer trzOpsAnswerOf(TQVTQuery &row)
{
    return TTrzOpsAnswer{row.GetInt(u"doc_id"_s), row.GetStr(u"doc_num"_s).trimmed(),
                         row.GetStr(u"relation_type"_s).trimmed() ==
                             QString::fromUtf16(kTrzOpsDraft),
                         trzOpsFinished(StrToDocStatus(row.GetStr(u"doc_status"_s).trimmed()))};
}

// The answers of docId (every received document's when docId is 0), oldest first.
static QList<TTrzOpsAnswer> trzOpsAnswers(int docId)
{
    QList<TTrzOpsAnswer> answers;
    TQuerySlot rows;
    rows.Open(u"select d.doc_id, d.doc_num, d.doc_status, dd.relation_type "
              "from doc_doc dd, documents d where (dd.doc1_id = :doc_id or :doc_id = 0) "
              "and dd.relation_type in (:answer, :draft) and d.doc_id = dd.doc2_id "
              "and d.keep_status <> 'DEL' order by d.doc_id"_s,
              {{u"doc_id"_s, docId},
               {u"answer"_s, QString::fromUtf16(kTrzOpsAnswer)},
               {u"draft"_s, QString::fromUtf16(kTrzOpsDraft)}});
    PreScan(&rows.Query());
    while (Scan(rows.Query()))
        answers << trzOpsAnswerOf(rows.Query());
    return answers;
}

// A draft finished after all (brought back from the recycle bin and prepared by hand) is the
// document's answer from now on.
static void trzOpsMarkAnswer(int answerDocId)
{
    ExecSQLFmt(u"update doc_doc set relation_type = :answer where doc2_id = :doc "
               "and relation_type = :draft"_s,
               {{u"answer"_s, QString::fromUtf16(kTrzOpsAnswer)},
                {u"doc"_s, answerDocId},
                {u"draft"_s, QString::fromUtf16(kTrzOpsDraft)}});
}

// Why the document cannot be answered: only one received from another participant, at work
// (neither deleted nor archived), is; nothing when it can.
static std::optional<QString> trzOpsNotAnswerable(int docId)
{
    const TDocStateInfo state = GetDocState(docId);
    const QString document = u"Документ № %1"_s.arg(GetDocNum(docId).trimmed());
    if (state.KeepStatus == TDocKeepStatus::dksDel)
        return document + u" удален: ответить на него нельзя"_s;
    if (state.KeepStatus == TDocKeepStatus::dksArchive)
        return document + u" в архиве: ответить на него нельзя"_s;
    if (state.DocStatus != TDocStatus::dsReceived && state.DocStatus != TDocStatus::dsRECEIVEDERR)
        return document + u" не получен от другого участника: ответить на него нельзя"_s;
    return std::nullopt;
}

// Who holds the lock that stands in the way, each named once: "пользователь "X" на компьютере
// "Y"", joined with commas.
static QString trzOpsHolders(const TLock &lock)
{
    QStringList holders;
    for (const TLockRec &conflict : lock.Conflicts()) {
        const QString holder = u"пользователь \"%1\" на компьютере \"%2\""_s.arg(
            GetLockUserName(conflict.UserId), conflict.ComputerName);
        if (!holders.contains(holder))
            holders << holder;
    }
    return holders.join(u", "_s);
}

// Why the draft is not taken back: another program's lock stands on it. What is known of that
// program, and nothing more: on the server whether it still works with the database; the file
// database cannot tell a program preparing the answer from one killed while it did.
static QString trzOpsDraftHeld(int answerDocId, const TLock &probe)
{
    const QString answer =
        u"Ответ на этот документ (документ № %1)"_s.arg(GetDocNum(answerDocId).trimmed());
    const QString holders = trzOpsHolders(probe);
    const bool server = CurrentDBKind() == TDBKind::PostgreSQL;
    if (server && std::any_of(probe.Conflicts().begin(), probe.Conflicts().end(),
                              [](const TLockRec &lock) { return IsLockHolderGone(lock); }))
        return answer +
               u" не закончен, и его держит программа, которая больше не работает с "
               "базой данных (ее сеанс завершен): "_s +
               holders +
               u". Блокировку может снять администратор командой \"Снятие блокировок\"."_s;
    if (server)
        return answer + u" еще готовится: его готовит "_s + holders + u'.';
    return answer + u" не закончен, и его держит программа: "_s + holders +
           u". Если эта программа не работает, ответ будет удален при следующем входе этого "
           "пользователя на этом компьютере, или блокировку может снять администратор командой "
           "\"Снятие блокировок\"."_s;
}

std::optional<QString> TTranzitOperations::takeBackUnfinishedAnswer(int answerDocId)
{
    // A preparation under way holds its answer's lock; one a killed run began holds none once
    // its login has freed it, or the administrator has removed it. Held here, the probe keeps
    // everyone else from the draft while its state is read.
    TLock probe(TLockType::DOC_EDIT, QString::number(answerDocId));
    if (!probe.CheckGranted())
        return trzOpsDraftHeld(answerDocId, probe);
    if (trzOpsFinished(GetDocStatus(answerDocId))) {
        trzOpsMarkAnswer(answerDocId);
        return u"На этот документ уже подготовлен ответ: документ № %1"_s.arg(
            GetDocNum(answerDocId).trimmed());
    }
    m_manager.DeleteDocument(answerDocId, false);
    return std::nullopt;
}

void TTranzitOperations::TakeBackUnfinishedAnswers()
{
    for (const TTrzOpsAnswer &answer : trzOpsAnswers(0)) {
        if (!answer.DraftLink)
            continue;
        if (answer.Finished) {
            trzOpsMarkAnswer(answer.DocId);
            continue;
        }
        if (!takeBackUnfinishedAnswer(answer.DocId))
            WriteLog(u"Ответ на транзитный документ (документ № %1), подготовка которого была "
                     "прервана, перемещен в корзину"_s.arg(answer.Number));
    }
}

int TTranzitOperations::startAnswer(int docId, std::unique_ptr<TLock> &preparing, int &draft)
{
    draft = 0;
    // One answer per received document: looked for and made under the document's lock, so a
    // second press, or another clerk at the same moment, finds the first answer.
    const TDocLockScope lock(docId, true);
    if (!lock.Granted())
        return 0;
    if (const std::optional<QString> refusal = trzOpsNotAnswerable(docId)) {
        m_manager.SetLastError(*refusal);
        return 0;
    }
    const QList<TTrzOpsAnswer> answers = trzOpsAnswers(docId);
    for (const TTrzOpsAnswer &answer : answers) {
        if (answer.Draft())
            continue;
        if (answer.DraftLink)
            trzOpsMarkAnswer(answer.DocId);
        m_manager.SetLastError(
            u"На этот документ уже подготовлен ответ: документ № %1"_s.arg(answer.Number));
        return 0;
    }
    if (!answers.isEmpty()) {
        draft = answers.constFirst().DocId;
        return 0;
    }
    // Not inside one transaction with the link: the copy draws its number from the counter,
    // whose own connection a file database keeps waiting behind an open transaction.
    const int newDocId = copyRows(docId);
    if (newDocId == 0)
        return 0;
    ExecSQLFmt(u"insert into doc_doc (doc1_id, doc2_id, relation_type) "
               "values (:source, :answer, :draft)"_s,
               {{u"source"_s, docId},
                {u"answer"_s, newDocId},
                {u"draft"_s, QString::fromUtf16(kTrzOpsDraft)}});
    // Taken before the document's lock goes, so that nobody meets the draft unheld.
    AcquireLock(preparing, TLockType::DOC_EDIT, QString::number(newDocId));
    return newDocId;
}

bool TTranzitOperations::AgreeTrzt(int docId)
{
    m_manager.ClearLastError();
    if (!m_manager.UserMay(u"CREATE"_s) || !m_manager.UserMay(u"DOAGREE"_s))
        return false;
    if (GetOrderTypeId(docId) != u"QVT0STND"_s) {
        m_manager.SetLastError(QString::fromUtf16(kDocOperationNotApplicable));
        return false;
    }
    // Held while the answer is prepared, so that nobody takes it for one a killed run left.
    std::unique_ptr<TLock> preparing;
    int draft = 0;
    int newDocId = startAnswer(docId, preparing, draft);
    if (draft > 0) {
        // Taken back outside the document's lock: the recycle bin locks the draft itself.
        if (const std::optional<QString> refusal = takeBackUnfinishedAnswer(draft)) {
            m_manager.SetLastError(*refusal);
            return false;
        }
        newDocId = startAnswer(docId, preparing, draft);
    }
    if (newDocId == 0)
        return false;
    copyFilesOrDiscard(newDocId, [docId](int newDoc) {
        for (const qint64 fileId : trzOpsSourceFiles(docId))
            trzOpsLinkDocFile(newDoc, CopyStoredFile(fileId, true));
    });
    // The answer is made whole or not at all: a preparation refused or cancelled ("Отмена" of
    // the key store's password) takes it back, and the document may be answered again.
    bool prepared = false;
    try {
        prepared = m_workflow.PrepareToSend(newDocId);
    } catch (const Exception &) {
        m_manager.DeleteDocument(newDocId, false);
        throw;
    }
    if (!prepared) {
        const QString reason = m_manager.GetLastError();
        m_manager.DeleteDocument(newDocId, false);
        m_manager.SetLastError(u"Ответ на документ не подготовлен и удален"_s +
                               (reason.isEmpty() ? u"."_s : u":\r"_s + reason));
        return false;
    }
    ExecSQLFmt(u"update doc_doc set relation_type = :answer where doc1_id = :source "
               "and doc2_id = :doc and relation_type = :draft"_s,
               {{u"answer"_s, QString::fromUtf16(kTrzOpsAnswer)},
                {u"source"_s, docId},
                {u"doc"_s, newDocId},
                {u"draft"_s, QString::fromUtf16(kTrzOpsDraft)}});
    return false;
}

// The depositors of system parameter SYS/RECIPIENTS_CODES, ";"-separated. Installation data: a
// new parameter is empty, so nothing is forwarded before one is named.
static QStringList trzOpsRecipientCodes()
{
    QStringList codes;
    const QString value = GetControlVar(
        u"SYS"_s, u"RECIPIENTS_CODES"_s,
        u"Список Кодов Депонента для пересылки документов регистратора "_s, {});
    for (const QString &part : value.split(u';')) {
        if (!part.trimmed().isEmpty())
            codes << part.trimmed();
    }
    return codes;
}

bool TTranzitOperations::SendAdviceRegister(int docId)
{
    m_manager.ClearLastError();
    const QStringList codes = trzOpsRecipientCodes();
    if (codes.isEmpty()) {
        LogWarningMsg(u"Не указан список депонентов для рассылки уведомлений, заполните параметр "
                      "RECIPIENTS_CODES !!!"_s);
        return false;
    }
    QString recipient = codes.first();
    if (codes.size() > 1) {
        if (!m_chooseOne)
            throw Exception(u"Выбор получателя документа не подключен"_s);
        QStringList names;
        for (const QString &code : codes) {
            const QVariant name = GetSQLValueFmt(
                u"select short_name from persons where person_code = :code"_s,
                {{u"code"_s, code}});
            names << (name.isValid() && name.toString() != u"-1"_s ? name.toString().trimmed()
                                                                   : QString());
        }
        const int chosen = m_chooseOne(codes, u"Выберите получателя документа"_s,
                                       u"Получатель:"_s, 0, names);
        if (chosen < 0 || chosen >= codes.size())
            return false;
        recipient = codes.at(chosen);
    }
    if (!m_manager.UserMay(u"CREATE"_s) || !m_manager.UserMay(u"DOAGREE"_s))
        return false;
    const int newDocId = copyForSending(docId, [docId, recipient](int newDoc) {
        const int newVersion = GetCurrentTranzitDocId(newDoc);
        ExecSQLFmt(u"update tranzit_docs set contragent_code = :code, encrypted = 'N' "
                   "where tranzit_doc_id = :id"_s,
                   {{u"code"_s, recipient}, {u"id"_s, newVersion}});
        QHash<qint64, qint64> copies;
        for (const qint64 fileId : trzOpsSourceFiles(docId))
            copies.insert(fileId, CopyStoredFile(fileId, true));
        {
            TQuerySlot links;
            links.Open(u"select file_id from doc_file where relation_type = 'TRNZT_FILE' "
                       "and doc_id = :doc_id"_s,
                       {{u"doc_id"_s, docId}});
            PreScan(&links.Query());
            while (Scan(links.Query()))
                trzOpsLinkDocFile(newDoc,
                                  copies.value(links->GetValue(u"file_id"_s).toLongLong()));
        }
        TQuerySlot details;
        details.Open(u"select f.file_id, f.sendfilename, f.store_in_qvt, f.encrypted "
                     "from tranzit_files_dtl f, tranzit_docs t where t.is_current = 'Y' "
                     "and t.doc_id = :doc_id and t.tranzit_doc_id = f.tranzit_doc_id"_s,
                     {{u"doc_id"_s, docId}});
        PreScan(&details.Query());
        while (Scan(details.Query())) {
            ExecSQLFmt(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, store_in_qvt, "
                       "sendfilename, encrypted) values (:id, :file_id, :store, :send, :enc)"_s,
                       {{u"id"_s, newVersion},
                        {u"file_id"_s, copies.value(details->GetValue(u"file_id"_s).toLongLong())},
                        {u"store"_s, details->GetValue(u"store_in_qvt"_s)},
                        {u"send"_s, details->GetValue(u"sendfilename"_s)},
                        {u"enc"_s, details->GetValue(u"encrypted"_s)}});
        }
    });
    if (newDocId != 0)
        m_workflow.PrepareToSend(newDocId);
    return false;
}

static std::unique_ptr<TTranzitOperations> &trzOpsInstalled()
{
    static std::unique_ptr<TTranzitOperations> operations;
    return operations;
}

TTranzitOperations &TranzitOperations()
{
    if (!trzOpsInstalled())
        throw Exception(u"Операции транзитных документов не подключены"_s);
    return *trzOpsInstalled();
}

bool HasTranzitOperations()
{
    return trzOpsInstalled() != nullptr;
}

std::unique_ptr<TTranzitOperations> SetTranzitOperations(
    std::unique_ptr<TTranzitOperations> operations)
{
    std::swap(trzOpsInstalled(), operations);
    return operations;
}

} // namespace tarn
