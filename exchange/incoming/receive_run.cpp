#include "file_list.h"
#include "import_journal.h"
#include "order_receiver.h"

#include <exchange/outgoing/order_sender.h>

#include <documents/filestore/file_store.h>
#include <foundation/log/log_viewer.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/exchange_services.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// One receive run of a receiver: its folder, its transaction, the marks, the log and what
// follows the commit. The order after the messages is commit, then the marks made final at
// their source, then the journal told so: a stop between the first two leaves a committed run
// whose messages are still there, and the journal lets the next run skip them (import_journal).
class TReceiveRun final
{
public:
    explicit TReceiveRun(TOrderReceiver &receiver)
        : m_r(receiver)
    {}
    void Run();

private:
    void Reset();
    bool OpenRunFolder();
    void CloseRunFolder();
    void ProcessMessages(int count);
    void SaveAttachments(int message, TFileList &list);
    void SaveImportLog();
    void UndoMoves();
    void FinishMarks();
    void ParkPoisonPackage();
    void SendQueuedDocuments();
    void Report();
    bool CanShowResults() const;

    TOrderReceiver &m_r;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Two threads of one workstation share its identity, under which the database lock lets
// both in: a run at a time per process is this mutex's job.
static QMutex &receiveRunMutex()
{
    static QMutex mutex;
    return mutex;
}

static std::function<void()> &receiveRunCommittedHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetReceiveRunCommittedHook(std::function<void()> hook)
{
    receiveRunCommittedHook() = std::move(hook);
}

void ReceiveDocuments(TOrderReceiver &receiver)
{
    TReceiveRun(receiver).Run();
}

bool TReceiveRun::CanShowResults() const
{
    return m_r.ShowResults && IsGuiThread() && GetOperMode() == TOperMode::USER;
}

void TReceiveRun::Reset()
{
    m_r.m_processedPackages = 0;
    m_r.m_importedDocIds.clear();
    m_r.m_badMessages = 0;
    m_r.m_movedFiles.clear();
    m_r.m_queued.Clear();
    m_r.m_poison.reset();
    m_r.m_importId = 0;
    m_r.m_packageCount = 0;
}

void TReceiveRun::Run()
{
    Reset();
    WriteLog(u"Начало обработки входящих документов"_s);
    QMutexLocker runLock(&receiveRunMutex());
    std::unique_ptr<TLock> lock;
    if (!AcquireLock(lock, TLockType::RECEIVE_SEND))
        return;
    m_r.m_messageType = 2;
    m_r.m_logLines.clear();
    if (IsGuiThread())
        ClearLogViewer();
    // Whatever happens below, the transport lets go of its messages and the folder goes.
    struct TCloseMessages
    {
        TReceiveRun &run;
        ~TCloseMessages()
        {
            try {
                run.m_r.CloseMessages();
            } catch (const std::exception &e) {
                WriteLog(u"Ошибка при завершении приема: %1"_s.arg(QString::fromLocal8Bit(e.what())));
            }
            run.CloseRunFolder();
        }
    } closeMessages{*this};
    if (!m_r.Initialize() || !OpenRunFolder())
        return;
    m_r.ListMessages();
    const int count = m_r.GetMessageCount();
    WriteLog(u"Получен список входящих сообщений: %1 шт."_s.arg(count));
    if (count == 0) {
        if (CanShowResults()) {
            m_r.LogLine(u"Необработанных сообщений нет"_s);
            ShowExtDialog(u"Необработанных сообщений нет"_s, m_r.m_logLines.join(u"\r\n"_s),
                          MB_ICONINFORMATION, false, false);
        } else if (IsGuiThread()) {
            CloseLogViewer();
        }
        return;
    }
    try {
        TTransactionScope transaction;
        m_r.m_importId = InsertImport(true);
        ProcessMessages(count);
        SaveImportLog();
        transaction.Commit();
    } catch (...) {
        try {
            m_r.RollbackMarks();
        } catch (const std::exception &e) {
            WriteLog(u"Ошибка при отмене пометок: %1"_s.arg(QString::fromLocal8Bit(e.what())));
        }
        UndoMoves();
        if (m_r.m_poison)
            ParkPoisonPackage();
        throw;
    }
    if (receiveRunCommittedHook())
        receiveRunCommittedHook()();
    FinishMarks();
    SendQueuedDocuments();
    Report();
}

bool TReceiveRun::OpenRunFolder()
{
    m_folder = std::make_unique<QTemporaryDir>(m_r.m_tempRoot + u"recv-XXXXXX"_s);
    if (!m_folder->isValid()) {
        LogWarningMsg(u"Не удалось создать временную папку в «%1»"_s.arg(m_r.m_tempRoot));
        return false;
    }
    m_folder->setAutoRemove(!SettingsStore()->GetBool(u"StoreTempFiles"_s));
    m_r.m_runDir = m_folder->path() + u'/';
    QDir().mkpath(m_r.m_runDir + u"in"_s);
    return true;
}

void TReceiveRun::CloseRunFolder()
{
    m_folder.reset();
    m_r.m_runDir.clear();
}

void TReceiveRun::ProcessMessages(int count)
{
    TFileList list;
    WriteLog(QString());
    for (int i = 0; i < count; ++i) {
        WriteLog(u"Соощение %1, вложений %2"_s.arg(i).arg(m_r.GetAttachmentCount(i)));
        m_r.m_keepUnread = false;
        m_r.m_currentMessage = i;
        list.Clear();
        m_r.OpenMessage(i);
        SaveAttachments(i, list);
        WriteLog(u"Загружаем полученный документ"_s);
        m_r.ProcessPackages(list);
        WriteLog(u"Загрузили"_s);
        if (m_r.m_keepUnread) {
            ++m_r.m_badMessages;
        } else {
            m_r.MarkMessageRead(i);
            WriteLog(u"Пометили сообщение как прочитанное"_s);
        }
    }
}

// Attachment names come from outside: only their plain file name makes a path, and every
// saved copy gets a name of its own in the run's folder.
void TReceiveRun::SaveAttachments(int message, TFileList &list)
{
    const int attachments = m_r.GetAttachmentCount(message);
    for (int j = 0; j < attachments; ++j) {
        const QString name = m_r.GetAttachmentName(message, j);
        WriteLog(u"Вложение %1"_s.arg(name));
        const QString plain = PlainFileName(name);
        const QString received = m_r.m_runDir + plain;
        const QString base = m_r.m_runDir + u"in/"_s + (plain.isEmpty() ? u"noname"_s : plain);
        int n = 0;
        while (QFileInfo::exists(base + u'.' + QString::number(n)))
            ++n;
        const QString saved = base + u'.' + QString::number(n);
        WriteLog(u"Сохраняем в файл %1"_s.arg(saved));
        m_r.SaveAttachment(message, j, saved);
        list.Add(saved);
        list.Add(received);
    }
}

void TReceiveRun::SaveImportLog()
{
    const QString name = m_r.m_runDir + QDate::currentDate().toString(u"ddMMyyyy"_s)
        + QString::number(m_r.m_importId).rightJustified(4, u'0') + u".log"_s;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToWin1251(m_r.m_logLines.join(u"\r\n"_s)))
        < 0)
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(name));
    file.close();
    SetImportLogFile(m_r.m_importId, AddToFiles(name, u"IMPLOG"_s, false, true));
}

// Files an importer or the bad-package path moved belong to a run that did not happen.
void TReceiveRun::UndoMoves()
{
    for (auto it = m_r.m_movedFiles.rbegin(); it != m_r.m_movedFiles.rend(); ++it) {
        if (!QFile::rename(it->second, it->first))
            WriteLog(u"Не удалось вернуть файл «%1» на место «%2»"_s.arg(it->second, it->first));
    }
    m_r.m_movedFiles.clear();
}

void TReceiveRun::FinishMarks()
{
    try {
        m_r.CommitMarks();
        WriteLog(u"Подтвердили пометку всех сообщений как прочитанных"_s);
        SetImportMarksFinal(m_r.m_importId);
    } catch (const Exception &e) {
        // The run is committed; the journal lets the next run skip what stayed at the source.
        m_r.LogError(u"Не удалось пометить сообщения как обработанные: %1"_s.arg(e.Message()));
    }
}

// The package whose importer raised goes to BadDocumentsDir with a journal of its own and its
// message is marked handled, so the next run does not meet it again.
void TReceiveRun::ParkPoisonPackage()
{
    const TOrderReceiver::TPoisonPackage poison = *m_r.m_poison;
    m_r.m_poison.reset();
    try {
        TTransactionScope transaction;
        const qint64 importId = InsertImport(false);
        const qint64 packageId = InsertImportPackage(importId);
        SetImportPackageFile(packageId, AddToFiles(poison.SavedFile, u"IMP_PKG"_s, false, false),
                             poison.ReceivedName, poison.Hash);
        InsertImportAction(importId, packageId, true, poison.Error, false, u"IMPORT"_s);
        transaction.Commit();
        const QString target =
            GetUniqueFileName(m_r.m_badDocumentsDir
                              + (poison.ReceivedName.isEmpty() ? u"package"_s
                                                               : poison.ReceivedName));
        MoveFileUnique(poison.SavedFile, target);
        WriteLog(u"Пакет «%1» не загружен (%2) и помещен в папку «%3»"_s.arg(
            poison.ReceivedName, poison.Error, m_r.m_badDocumentsDir));
        m_r.MarkMessageRead(poison.Message);
        m_r.CommitMarks();
        SetImportMarksFinal(importId);
    } catch (const std::exception &e) {
        WriteLog(u"Не удалось отложить пакет «%1»: %2"_s.arg(poison.ReceivedName,
                                                              QString::fromLocal8Bit(e.what())));
    }
}

void TReceiveRun::SendQueuedDocuments()
{
    if (m_r.m_queued.Count() == 0)
        return;
    SendDocuments(GetActiveSender(), m_r.m_queued, {}, false);
    m_r.m_queued.Clear();
}

void TReceiveRun::Report()
{
    m_r.LogLine(u"Обработка завершена"_s);
    const SystemMessageKind kind = m_r.m_messageType == 0 ? SystemMessageKind::Error
        : m_r.m_messageType == 1                          ? SystemMessageKind::Warning
                                                          : SystemMessageKind::Message;
    AddSystemMessage(m_r.m_logLines.join(u"\r\n"_s), kind);
    if (!CanShowResults()) {
        if (IsGuiThread())
            CloseLogViewer();
        return;
    }
    ShowExtDialog(u"Обработка входящих документов завершена"_s, m_r.m_logLines.join(u"\r\n"_s),
                  MB_ICONINFORMATION, false, false);
    if (m_r.m_badMessages > 0) {
        const QStringList lines = {
            u"Внимание! "_s,
            u"От ЖВТ получено %1 сообщений, содержащих файл (файлы) без ЭЦП ЖВТ. "_s.arg(
                m_r.m_badMessages),
            u"Ошибочные сообщения остались необработанными в папке \"Входящие\"."_s,
            u"Вам необходимо:"_s,
            u"1.  Проверить наличие действующих (в соответствии с Анкетой ЖВТ для ЭДО) "_s,
            u"    сертификатов открытых криптографических ключей ЭЦП ЖВТ в папке "_s,
            u"    \"Сертификаты\" ПО \"Справочник сертификатов\"."_s,
            u"2.  Проверить настройки параметров криптозащиты в %1."_s.arg(u"ПО \"Тивер\""_s),
            u"3.  Повторить прием входящих сообщений."_s,
            u"4.  При повторении ошибки позвонить в службу технической поддержки ЖВТ."_s,
        };
        LogWarningMsg(lines.join(u"\r\n"_s));
    }
}

} // namespace tarn
