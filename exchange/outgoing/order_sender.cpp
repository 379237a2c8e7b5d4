#include "order_sender.h"

#include <exchange/mail/mapi_errors.h>

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/manager/doc_numbers.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDepositoryCode = u"QVT000000000"_s;

TDocType DocTypeOfRow(const QString &code)
{
    return StrToDocType(code.trimmed());
}

} // namespace

ESenderError::ESenderError(QString message, int code, bool refusal,
                           std::source_location where)
    : Exception(std::move(message), where)
    , m_code(code)
    , m_refusal(refusal)
{}

QString ESenderError::ClassName() const
{
    return u"ESenderError"_s;
}

void RaiseSenderError(const QString &message, int code)
{
    throw ESenderError(message, code);
}

TDocTransition SentDocTransition(TTransportType transport, TDocType docType)
{
    if (transport == TTransportType::Web)
        return TDocTransition::SentToWebService;
    switch (docType) {
    case TDocType::dtTranzit:
        return TDocTransition::SentTranzit;
    case TDocType::dtFiles:
        return TDocTransition::SentFiles;
    default:
        return TDocTransition::SentAwaitingConfirmation;
    }
}

TOrderSender::TOrderSender(TTransportType transport)
    : m_transport(transport)
{}

TOrderSender::~TOrderSender() = default;

QString TOrderSender::TransportName() const
{
    return tarn::TransportName(m_transport);
}

TCryptoManager &TOrderSender::Crypto() const
{
    TCryptoManager *crypto = m_crypto ? m_crypto : CryptoManager();
    if (!crypto)
        throw Exception(u"Криптографическая подсистема не подключена"_s);
    return *crypto;
}

void TOrderSender::WriteParams() {}

void TOrderSender::AddLogLine(const QString &line)
{
    m_sendLog << line;
    if (!ShowLogWindow || LogViewerSilent() || !IsGuiThread())
        WriteLog(line);
    else
        ShowLogLine(line);
}

void TOrderSender::LoadParams()
{
    TParamStore &settings = *SettingsStore();
    DepositoryKeys = GetSigKeyList(kDepositoryCode, false, true, u";"_s);
    if (DepositoryKeys.isEmpty()) {
        LogWarningMsg(u"Не заданы криптоключи ЖВТ"_s);
        throw EAbort();
    }
    ReportFolder = settings.GetStr(u"ExportReportDir"_s);
    if (ReportFolder.isEmpty())
        ReportFolder = ProgramDir() + u"/Export/Reports/"_s;
    if (!ReportFolder.endsWith(u'/'))
        ReportFolder += u'/';
    settings.SetStr(u"ExportReportDir"_s, ReportFolder);
    ShowLogWindow =
        settings.GetStr(u"ShowLogWindow"_s).isEmpty() ? true : settings.GetBool(u"ShowLogWindow"_s);
    DepositoryAddress = settings.GetStr(u"MAILER_QVTADDRESS"_s);
    UseAdditionalAddress = settings.GetBool(u"MAILER_USEADDITIONALADDRESS"_s);
    AdditionalAddress = settings.GetStr(u"MAILER_ADDQVTADDR"_s);
    LoadTransportParams();
}

void TOrderSender::Initialize()
{
    try {
        Crypto().CheckKeys(!m_keysChecked);
    } catch (const EAbort &) {
        throw;
    } catch (const EDatabaseError &) {
        // The database's own failure (a connection lost, a refusal that may be the end of the
        // user's access) is said by the window as what it is.
        throw;
    } catch (const Exception &e) {
        // A wrong password or a key missing stays the user's refusal it was.
        throw ESenderError(e.Message(), 0, e.IsRefusal());
    }
    m_keysChecked = true;
    QDir().mkpath(ReportFolder);
}

void TOrderSender::TransmitFiles(const QStringList &files)
{
    for (const QString &file : files) {
        // A file that is not there would be sent as nothing, just as an empty one.
        const QFileInfo info(file);
        if (!info.exists())
            throw Exception(u"Попытка переслать несуществующий файл (%1)"_s.arg(file));
        if (info.size() == 0)
            throw Exception(u"Попытка переслать файл нулевой длины (%1)"_s.arg(file));
    }
}

void TOrderSender::PackageLeft(const QString &file)
{
    m_left.insert(file);
    const auto total = qMax<qsizetype>(m_packages.size(), m_left.size());
    ReportWork(m_control, int(100 * m_left.size() / total),
               u"Передано пакетов: %1 из %2"_s.arg(m_left.size()).arg(total));
}

void TOrderSender::StopIfCancelled() const
{
    if (WorkCancelled(m_control))
        throw EAbort();
}

void TOrderSender::PrepareSend()
{
    m_packagesSent = false;
    const QString drawn = DocCounters().NextValue(u"SEND_NO"_s);
    bool numeric = false;
    m_sendNumber = drawn.toInt(&numeric);
    if (!numeric)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(drawn));
    m_sendLogFile = ReportFolder + QDate::currentDate().toString(u"ddMMyyyy"_s) +
                    QString::number(m_sendNumber).rightJustified(4, u'0') + u".log"_s;
    WriteHeader();
    WriteParams();
}

void TOrderSender::WriteHeader()
{
    const TParamStore &settings = *SettingsStore();
    const QString userId = settings.GetStr(u"UserID"_s);
    bool numeric = false;
    const int user = userId.toInt(&numeric);
    AddLogLine(u"Формирование исходящих сообщений"_s);
    AddLogLine(u"%1\tПользователь: %2 - %3\tКомпьютер %4"_s.arg(
        QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm"_s), userId,
        numeric ? GetLockUserName(user) : QString(), settings.GetStr(u"ComputerName"_s)));
}

void TOrderSender::ClaimDocuments(TDocumentCollection &docs,
                                  std::vector<std::unique_ptr<TLock>> &claims)
{
    m_heldElsewhere.clear();
    // Outside the run's transaction: a claim inserted inside it would stay unseen by the other
    // workstations until the commit, and guard nothing meanwhile.
    for (int i = 0; i < docs.Count();) {
        const int docId = docs.Items(i).DocId();
        auto claim = std::make_unique<TLock>(TLockType::DOC_SEND, QString::number(docId));
        if (claim->CheckGranted()) {
            claims.push_back(std::move(claim));
            ++i;
            continue;
        }
        const QString line =
            u"Документ № %1 не отправлен: %2"_s.arg(GetDocNum(docId), LockRefusalText(*claim));
        claim.reset();
        m_heldElsewhere << line;
        AddLogLine(line);
        docs.Delete(i);
    }
}

// A claimed document as the send finds it: its status, and, when it stays out of the send, why
// in words for the clerk and whether it left the work (deleted, archived) rather than moved
// on or back.
struct TClaimedDoc
{
    TDocStatus Status = TDocStatus::dsUnknown;
    QString NotSent;
    bool OutOfWork = false;
};

// A document goes when it is kept in work and its status is one a send carries (SEND, or a
// receipt's).
static TClaimedDoc readClaimedDoc(int docId)
{
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(u"select doc_status, keep_status from documents "
                               "where doc_id = :doc_id"_s,
                               {{u"doc_id"_s, docId}});
    if (row.IsEmpty())
        return {TDocStatus::dsUnknown, u"документа больше нет в базе данных"_s, true};
    TClaimedDoc doc{StrToDocStatus(row.GetStr(u"doc_status"_s).trimmed()), {}, true};
    switch (StrToDocKeepStatus(row.GetStr(u"keep_status"_s).trimmed())) {
    case TDocKeepStatus::dksWork:
        doc.OutOfWork = false;
        break;
    case TDocKeepStatus::dksDel:
        doc.NotSent = u"документ удален"_s;
        return doc;
    case TDocKeepStatus::dksArchive:
        doc.NotSent = u"документ перенесен в архив"_s;
        return doc;
    default:
        doc.NotSent = u"документ не находится в работе"_s;
        return doc;
    }
    row.Close();
    if (doc.Status != TDocStatus::dsSend && doc.Status != TDocStatus::dsReceived &&
        doc.Status != TDocStatus::dsAgreed && doc.Status != TDocStatus::dsRECEIVEDERR)
        doc.NotSent = u"документ в состоянии \"%1\" (отправлен ранее или возвращен на "
                      "редактирование)"_s.arg(GetDocStatusDescription(docId));
    return doc;
}

void TOrderSender::FilterDocuments(TDocumentCollection &docs)
{
    m_own.Clear();
    m_moving.clear();
    m_skipped.clear();
    m_notSendable.clear();
    m_skippedOutOfWork = false;
    // Read once the claims stand: nobody changes a claimed document any more, so what is read
    // here is what the packages carry.
    for (int i = 0; i < docs.Count();) {
        const TDocumentItem &item = docs.Items(i);
        const TClaimedDoc doc = readClaimedDoc(item.DocId());
        if (doc.NotSent.isEmpty()) {
            m_own.Add(item.DocId(), item.DocType());
            if (doc.Status == TDocStatus::dsSend)
                m_moving.insert(item.DocId());
            ++i;
            continue;
        }
        m_skippedOutOfWork = m_skippedOutOfWork || doc.OutOfWork;
        m_skipped << item.DocId();
        m_notSendable << u"Документ № %1 не отправлен: %2"_s.arg(GetDocNum(item.DocId()),
                                                                 doc.NotSent);
        AddLogLine(m_notSendable.last());
        docs.Delete(i);
    }
}

void TOrderSender::SendDocs(TDocumentCollection &docs)
{
    PrepareSend();
    const TWorkNameScope work(u"Отправка документов № %1"_s.arg(m_sendNumber));
    m_packages.clear();
    m_savepoints.clear();
    m_left.clear();
    m_changedInFlight.clear();
    m_offered = docs.Count();
    m_sentCount = 0;
    // Declared before the transaction: released only once it has committed or rolled back.
    std::vector<std::unique_ptr<TLock>> claims;
    ClaimDocuments(docs, claims);
    FilterDocuments(docs);
    // The run's files live in a folder of its own; it goes with everything in it, after a
    // failure too, unless the files are to be kept.
    QTemporaryDir workDir(ProgramTempDir() + u"/send-XXXXXX"_s);
    if (!workDir.isValid())
        throw EFileError(u"Не удалось создать папку %1"_s.arg(workDir.path()));
    workDir.setAutoRemove(!SettingsStore()->GetBool(u"StoreTempFiles"_s));
    TExportContext context;
    context.Crypto = &Crypto();
    context.WorkDir = workDir.path();
    context.Log = [this](const QString &line) { AddLogLine(line); };
    context.BeforePackageWrites = [this] {
        m_savepoints.push_back(std::make_unique<TSavepointScope>());
    };
    context.Packages = &m_packages;
    context.Control = m_control;
    std::optional<TTransactionScope> transaction;
    try {
        // Exporters keep the documents of the export they run: one set per run, so runs on
        // two threads never share one.
        TDocExporters().Export(docs, context);
        transaction.emplace();
        StoreAndTransmit(context, claims);
    } catch (...) {
        const QSet<int> moved = SettlePackages(true);
        Conclude(transaction, moved, !moved.isEmpty());
        throw;
    }
    const bool anyPackage = !m_packages.empty();
    const QSet<int> sent = SettlePackages(false);
    Conclude(transaction, sent, true);
    // Only now have the packages left: a run cut before this point published none of them.
    m_packagesSent = anyPackage;
    m_sentCount = int(sent.size());
}

void TOrderSender::Conclude(std::optional<TTransactionScope> &transaction, const QSet<int> &sent,
                            bool commit)
{
    // What a transport staged waits for the transaction's end (AfterTransactionSettles),
    // whatever cut it.
    Finish(sent);
    if (transaction && commit)
        transaction->Commit();
}

void TOrderSender::ConfirmClaims(const std::vector<std::unique_ptr<TLock>> &claims) const
{
    const QString held = CurrentDBKind() == TDBKind::PostgreSQL ? u" for update"_s : QString();
    QStringList gone;
    for (const std::unique_ptr<TLock> &claim : claims) {
        if (GetSQLValueFmt(u"select lock_id from locks where lock_id = :lock_id"_s + held,
                           {{u"lock_id"_s, claim->LockId()}})
                .toString() != claim->LockId())
            gone << GetDocNum(claim->Param().toInt());
    }
    if (gone.isEmpty())
        return;
    throw ERefusal(u"Документы не отправлены и ожидают отправки: блокировка отправки снята "
                   "с документов № %1 во время отправки (их могли вернуть на редактирование "
                   "или удалить). Отправьте документы еще раз."_s.arg(gone.join(u", "_s)));
}

// In the run's transaction, after its claims: a user deleted, or whose right was taken away,
// since the send began (while the store's password was typed, say) sends nothing.
static void confirmSenderStanding()
{
    if (const std::optional<QString> refusal = UserPermissionRefusal(u"SENDRECIEVEDOCS"_s))
        throw ERefusal(u"Документы не отправлены: "_s + *refusal);
}

void TOrderSender::StoreAndTransmit(const TExportContext &context,
                                    const std::vector<std::unique_ptr<TLock>> &claims)
{
    ConfirmClaims(claims);
    confirmSenderStanding();
    TDocExporters::StorePackages(context);
    QStringList files;
    for (const TOutgoingPackage &package : m_packages)
        files << package.Path;
    WriteLog(u"Отправка пакетов %1"_s.arg(files.size()));
    TransmitFiles(files);
}

QSet<int> TOrderSender::SettlePackages(bool failed)
{
    size_t keep = m_packages.size();
    if (failed) {
        keep = 0;
        while (keep < m_packages.size() && m_left.contains(m_packages[keep].Path))
            ++keep;
    }
    // Savepoint i was set before the writes of package i: rolling back to the first package
    // that did not leave undoes it and every later one.
    while (m_savepoints.size() > keep)
        m_savepoints.pop_back();
    while (!m_savepoints.empty()) {
        m_savepoints.back()->Release();
        m_savepoints.pop_back();
    }
    QSet<int> moved;
    for (size_t i = 0; i < keep; ++i) {
        for (int docId : std::as_const(m_packages[i].DocIds))
            moved.insert(docId);
    }
    if (failed && keep > 0) {
        m_packagesSent = true;
        AddLogLine(u"Отправка прервана. Отправленные пакеты:"_s);
        for (size_t i = 0; i < keep; ++i)
            AddLogLine(u"\t"_s + QFileInfo(m_packages[i].Path).fileName());
    }
    m_packages.clear();
    return moved;
}

void TOrderSender::Finish(const QSet<int> &sentDocs)
{
    m_left.clear();
    for (int i = 0; i < m_own.Count(); ++i) {
        const TDocumentItem &doc = m_own.Items(i);
        // A receipt goes out as it is: its status does not move.
        if (!sentDocs.contains(doc.DocId()) || !m_moving.contains(doc.DocId()))
            continue;
        // A document no longer in SEND stays where it is, and the send log says so: its
        // package has left all the same.
        const TDocTransitionAnswer moved =
            RunDocTransition(doc.DocId(), SentDocTransition(m_transport, doc.DocType()));
        if (!moved) {
            m_changedInFlight << moved.RefusalLine();
            AddLogLine(m_changedInFlight.last());
        }
    }
    SaveSendLog();
    m_own.Clear();
}

void TOrderSender::SaveSendLog() const
{
    QSaveFile file(m_sendLogFile);
    // The protocol names the clerk's documents: readable by its owner alone.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(ToWin1251(m_sendLog.join(u"\r\n"_s))) < 0 || !file.commit())
        WriteLog(u"Не удалось записать протокол отправки %1"_s.arg(m_sendLogFile));
}

TSenderCollection::TSenderCollection() = default;
TSenderCollection::~TSenderCollection() = default;

TOrderSender &TSenderCollection::Add(std::unique_ptr<TOrderSender> sender)
{
    m_senders.push_back(std::move(sender));
    return *m_senders.back();
}

TSenderCollection &SenderCollection()
{
    static TSenderCollection senders;
    return senders;
}

TOrderSender *GetActiveSender(const TSenderCollection &senders)
{
    const QString method = ExchangeMethod();
    for (int i = 0; i < senders.Count(); ++i) {
        if (senders.Items(i).TransportName().compare(method, Qt::CaseInsensitive) == 0)
            return &senders.Items(i);
    }
    return nullptr;
}

void GetDocumentsToSend(TDocumentCollection &docs)
{
    docs.Clear();
    TQuerySlot slot;
    // In the order they were made: a run names what it leaves out in this order too.
    TQVTQuery &rows = slot.Open(u"select doc_id, doc_type from documents "
                                "where doc_status = :status and keep_status = :keep "
                                "order by doc_id"_s,
                                {{u"status"_s, u"SEND"_s}, {u"keep"_s, u"WORK"_s}});
    PreScan(&rows);
    while (Scan(rows))
        docs.Add(rows.GetValue(u"doc_id"_s).toInt(),
                 DocTypeOfRow(rows.GetValue(u"doc_type"_s).toString()));
}

bool CheckOperMode(TOperMode mode)
{
    if (GetOperMode() == mode)
        return true;
    LogMsgBox(u"Команда доступна только для режима обмена '%1'."_s.arg(OperModeName(mode)), nullptr,
              MB_ICONINFORMATION);
    return false;
}

// "успешно" only of what left: a send that left documents out counts what went.
static QString sendResultHeadline(const TOrderSender &sender)
{
    if (sender.SkippedDocuments().isEmpty() && sender.HeldElsewhere().isEmpty())
        return u"Документы успешно отправлены"_s;
    if (sender.PackagesSent())
        return u"Успешно отправлено документов: %1 из %2, остальные не отправлены"_s
            .arg(sender.SentCount())
            .arg(sender.OfferedCount());
    if (sender.HeldElsewhere().isEmpty() && !sender.SkippedOutOfWork())
        return u"Все поручения были отправлены ранее или возвращены на редактирование"_s;
    return u"Документы не отправлены"_s;
}

// The headline and, below it, what the user must know without opening the log: each document
// left out and why (held elsewhere, deleted, moved on or back) and documents that left
// although they were changed meanwhile.
static QString sendResultText(const TOrderSender &sender)
{
    QString text = sendResultHeadline(sender);
    const QStringList leftOut = sender.HeldElsewhere() + sender.NotSendable();
    if (!leftOut.isEmpty())
        text += u"\r\r"_s + leftOut.join(u'\r');
    if (!sender.ChangedInFlight().isEmpty())
        text += u"\r\rОтправлены, но изменены во время отправки:\r"_s +
                sender.ChangedInFlight().join(u'\r');
    return text;
}

// The documents' run opens its transaction itself once the packages are made; ready files
// only travel.
static void runSend(TOrderSender &sender, TDocumentCollection &docs, const QStringList &files,
                    bool filesOnly)
{
    if (filesOnly) {
        const TWorkNameScope work(u"Отправка файлов"_s);
        TTransactionScope transaction;
        sender.TransmitFiles(files);
        transaction.Commit();
    } else {
        sender.SendDocs(docs);
    }
}

// error with the run's words before its own: its code and statement go on with it.
[[noreturn]] static void throwSendDatabaseError(const EDatabaseError &error, const QString &words)
{
    EDatabaseError reworded(words + error.Message(), error.Statement());
    reworded.SetNativeCode(error.NativeCode());
    reworded.SetDetail(error.Detail());
    throw reworded;
}

TSendRun::TSendRun(TOrderSender *sender, TDocumentCollection &docs, QStringList files,
                   bool filesOnly)
    : m_sender(sender)
    , m_docs(docs)
    , m_files(std::move(files))
    , m_filesOnly(filesOnly)
{}

TSendRun::~TSendRun() = default;

bool TSendRun::Prepare()
{
    WriteLog(u"Начало отправки документов %1 шт., файлов %2 шт."_s.arg(m_docs.Count())
                 .arg(m_files.size()));
    if (!m_sender) {
        throw ERefusal(u"Не найден способ отправки «%1» (параметр ExchangeMethod). "
                       "Документы не отправлены."_s.arg(ExchangeMethod()));
    }
    // On the window's thread the key check may ask the crypto session's password: the exchange
    // lock comes after it there, so that a box left open holds no other workstation's send or
    // receive. Elsewhere nobody is asked, and a run the lock refuses checks no keys.
    const bool lockFirst = !IsGuiThread();
    const auto lock = [this] {
        if (AcquireLock(m_lock, TLockType::RECEIVE_SEND))
            return true;
        WriteLog(u"Конец обработки исходящих документов"_s);
        return false;
    };
    if (lockFirst && !lock())
        return false;
    m_sender->ClearSendLog();
    if (IsGuiThread())
        ClearLogViewer();
    m_sender->LoadParams();
    m_sender->Initialize();
    if (!lockFirst && !lock())
        return false;
    m_sender->TestMessage = SettingsStore()->GetBool(u"TestMessages"_s);
    return true;
}

void TSendRun::Run(const TWorkControl *control)
{
    m_sender->SetWorkControl(control);
    const auto detach = qScopeGuard([this] { m_sender->SetWorkControl(nullptr); });
    try {
        runSend(*m_sender, m_docs, m_files, m_filesOnly);
        m_result.Text = sendResultText(*m_sender);
    } catch (const EAbort &) {
        // The user's cancel: what left is committed, the rest waits in SEND for the next run.
        if (!control || !control->CancelPending())
            throw;
        m_result.Cancelled = true;
        m_result.Text = m_sender->PackagesSent()
                            ? u"Отправка прервана пользователем. Отправлены только пакеты, "
                              "перечисленные в протоколе, остальные документы ожидают "
                              "отправки"_s
                            : u"Отправка прервана пользователем. Документы не отправлены и "
                              "ожидают отправки"_s;
    } catch (const EMAPIError &e) {
        throw EMAPIError(u"Ошибка при отправке почтового сообщения.\r\nПроверьте правильно ли "
                         "указана используемая почтовая конфигурация, \r\nне превышен ли "
                         "максимальный размер почтового ящика и т.д.\r\n\r\n"_s +
                         e.Message());
    } catch (const EDatabaseError &e) {
        // The server dropped the connection: the run was rolled back, the advice below is for
        // another fault.
        if (e.ConnectionLost() || ThreadConnectionLost()) {
            RethrowSayingLostConnection(
                m_sender->PackagesSent()
                    ? u"Отправлены только пакеты, перечисленные в протоколе, остальные документы "
                      "не отправлены и ожидают отправки."_s
                    : u"Документы не отправлены и ожидают отправки."_s);
        }
        // The server's refusal is said by the window: the end of the user's access in its own
        // words, a refused right as the server's.
        if (IsAccessRefusal(e))
            throw;
        // Compaction mends the file database alone; the server has nothing of the kind.
        if (CurrentDBKind() != TDBKind::SQLite)
            throwSendDatabaseError(e, u"Ошибка базы данных. Документы не отправлены и ожидают "
                                      "отправки.\r\n\r\n"_s);
        throwSendDatabaseError(e,
                               u"Ошибка базы данных. Выполните команду\r\n\"Администрирование/"
                               "Сжать базу данных\"\r\nи попробуйте отправить еще раз.\r\n\r\n"_s);
    }
    m_ran = true;
    m_sender->AddLogLine(m_result.Text);
    m_result.Log = m_sender->SendLog();
    if (!repeatsLastCause())
        AddSystemMessage(m_result.Log.join(u"\r\n"_s), SystemMessageKind::Message);
    WriteLog(u"Конец обработки исходящих документов"_s);
}

bool TSendRun::repeatsLastCause()
{
    if (!m_repeatedCause)
        return false;
    const QString cause = m_sender->PackagesSent() || m_result.Cancelled
                              ? QString()
                              : (m_sender->HeldElsewhere() + m_sender->NotSendable()).join(u'\r');
    const bool repeated = !cause.isEmpty() && cause == *m_repeatedCause;
    *m_repeatedCause = cause;
    return repeated;
}

void TSendRun::Report()
{
    // The run is over: a box left open must not hold every other workstation's exchange.
    m_lock.reset();
    if (!IsGuiThread())
        return;
    CloseLogViewer();
    if (!m_ran || !m_sender->ShowResult || GetOperMode() != TOperMode::USER)
        return;
    // A result has nothing to answer: the box has its one button.
    ShowExtDialog(m_result.Text, m_result.Log.join(u"\r\n"_s),
                  (m_result.Cancelled ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK, false,
                  false);
}

void SendDocuments(TOrderSender *sender, TDocumentCollection &docs, const QStringList &files,
                   bool filesOnly)
{
    TSendRun run(sender, docs, files, filesOnly);
    if (!run.Prepare())
        return;
    run.Run();
    run.Report();
}

} // namespace tarn
