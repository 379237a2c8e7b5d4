#include "receive_run.h"

#include "file_list.h"
#include "import_journal.h"
#include "order_receiver.h"
#include "package_processor.h"

#include <exchange/outgoing/order_sender.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/core/work_control.h>
#include <foundation/log/log_viewer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/system_info.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>


namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Two threads of one workstation share its identity, under which the database lock lets
// both in: a run at a time per process is this mutex's job.
static QMutex &receiveRunMutex()
{
    static QMutex mutex;
    return mutex;
}

// The run folder's record of the files the run moved, there until the run commits.
static const QString kMovesJournal = u"moves.journal"_s;

static std::function<void()> &receiveRunCommittedHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetReceiveRunCommittedHook(std::function<void()> hook)
{
    receiveRunCommittedHook() = std::move(hook);
}

TReceiveResult ReceiveDocuments(TOrderReceiver &receiver)
{
    TReceiveRun run(receiver);
    if (run.Prepare()) {
        run.Run();
        run.Report();
    }
    return run.Result();
}

TReceiveRun::TReceiveRun(TOrderReceiver &receiver)
    : m_receiver(receiver)
{}

TReceiveRun::~TReceiveRun()
{
    m_lock.reset();
    if (m_runLocked)
        receiveRunMutex().unlock();
}

bool TReceiveRun::Prepare()
{
    WriteLog(u"Начало обработки входящих документов"_s);
    // The GUI thread never waits for a run of another thread: the user is told instead.
    if (IsGuiThread()) {
        if (!receiveRunMutex().tryLock()) {
            LogInfoMsg(u"Прием документов уже выполняется. Повторите прием после его "
                       "завершения."_s);
            return false;
        }
    } else {
        receiveRunMutex().lock();
    }
    m_runLocked = true;
    // On the window's thread the crypto session's password may be asked here: the exchange lock
    // comes after it there, so that a box left open holds no other workstation's send or
    // receive. Elsewhere nobody is asked, and a run the lock refuses prepares nothing.
    const bool lockFirst = !IsGuiThread();
    if (lockFirst && !AcquireLock(m_lock, TLockType::RECEIVE_SEND))
        return false;
    if (IsGuiThread())
        ClearLogViewer();
    if (!m_receiver.Initialize())
        return false;
    if (!lockFirst && !AcquireLock(m_lock, TLockType::RECEIVE_SEND))
        return false;
    m_folders = ReceiveFolders();
    return true;
}

void TReceiveRun::Run(const TWorkControl *control)
{
    m_context = std::make_unique<TReceiveContext>(m_folders, m_receiver.ShowLogWindow());
    m_context->AutoExport = m_receiver.AutoExport;
    m_receiver.SetContext(m_context.get());
    // Whatever happens below, the transport lets go of its messages and the folder goes.
    struct TRunEnd
    {
        TReceiveRun &run;
        ~TRunEnd()
        {
            try {
                run.m_receiver.CloseMessages();
            } catch (const std::exception &e) {
                WriteLog(
                    u"Ошибка при завершении приема: %1"_s.arg(QString::fromLocal8Bit(e.what())));
            }
            run.m_receiver.SetContext(nullptr);
            run.m_folder.reset();
            run.keepResult();
        }
    } runEnd{*this};
    // What a killed run left is put right first, so its packages are met again as they were.
    try {
        RemoveStaleReceiveFolders(m_folders.TempRoot);
    } catch (const std::exception &e) {
        WriteLog(u"Ошибка при разборе папок прерванных приемов: %1"_s.arg(
            QString::fromLocal8Bit(e.what())));
    }
    openRunFolder();
    m_receiver.ListMessages();
    const int count = m_receiver.GetMessageCount();
    WriteLog(u"Получен список входящих сообщений: %1 шт."_s.arg(count));
    m_result.Listed = true;
    m_result.Messages = count;
    if (count == 0) {
        m_context->LogLine(u"Необработанных сообщений нет"_s);
        return;
    }
    try {
        // The counter list reads the file database through a connection of its own when it is
        // made: inside the run's transaction, once a large package has spilled its pages under
        // the exclusive lock, it would wait for this very run until the lock timed out.
        DocCounters();
        TTransactionScope transaction;
        m_context->SetImportId(InsertImport(true));
        const TWorkNameScope work(u"Прием документов № %1"_s.arg(m_context->ImportId()));
        processMessages(count, control);
        saveImportLog();
        transaction.Commit();
        m_context->DropMovesJournal();
    } catch (...) {
        try {
            m_receiver.RollbackMarks();
        } catch (const std::exception &e) {
            WriteLog(u"Ошибка при отмене пометок: %1"_s.arg(QString::fromLocal8Bit(e.what())));
        }
        // Files an importer or the bad-package path moved belong to a run that did not happen.
        m_context->UndoMovesSince(0);
        RethrowSayingLostConnection(
            u"Документы не получены: сообщения остались на месте и будут получены при следующем "
            "приеме."_s);
    }
    if (receiveRunCommittedHook())
        receiveRunCommittedHook()();
    finishMarks();
    sendQueuedDocuments();
    m_context->LogLine(u"Обработка завершена"_s);
    const int type = m_context->MessageType();
    AddSystemMessage(m_context->LogLines().join(u"\r\n"_s), type == 0 ? SystemMessageKind::Error
                                                            : type == 1
                                                                ? SystemMessageKind::Warning
                                                                : SystemMessageKind::Message);
}

void TReceiveRun::keepResult()
{
    m_result.ImportedPackages = m_context->ImportedPackages();
    m_result.ReceiptPackages = m_context->ReceiptPackages();
    m_result.RefusedPackages = m_context->RefusedPackages();
    m_result.FailedPackages = m_context->FailedPackages();
    m_result.BadMessages = m_context->BadMessages();
    m_result.UnknownFiles = m_context->UnknownFiles();
    m_result.LogLines = m_context->LogLines();
    m_result.MessageType = m_context->MessageType();
    m_result.ImportId = m_context->ImportId();
    m_result.ImportedDocIds = m_context->ImportedDocIds();
}

void TReceiveRun::openRunFolder()
{
    // The process's id in the name tells a later run whether this one is still under way.
    m_folder = std::make_unique<QTemporaryDir>(
        m_folders.TempRoot
        + u"%1-%2-XXXXXX"_s.arg(ReceiveRunFolderPrefix()).arg(QCoreApplication::applicationPid()));
    // Thrown, not shown: the run may be on a worker, and the user is told where it was started.
    if (!m_folder->isValid())
        throw EFileError(u"Не удалось создать временную папку в «%1»"_s.arg(m_folders.TempRoot));
    m_folder->setAutoRemove(!SettingsStore()->GetBool(u"StoreTempFiles"_s));
    const QString runDir = m_folder->path() + u'/';
    m_context->SetRunDir(runDir);
    m_context->SetMovesJournal(runDir + kMovesJournal);
    QDir().mkpath(runDir + u"in"_s);
}

// The moves of a dead run, newest first, back to where they were.
static void putMovesBack(const std::vector<TJournaledMove> &moves)
{
    for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
        const bool undone = move->Source.isEmpty() ? QFile::remove(move->Target)
                                                   : QFile::rename(move->Target, move->Source);
        if (undone)
            WriteLog(move->Source.isEmpty()
                         ? u"Удален файл «%1» прерванного приема"_s.arg(move->Target)
                         : u"Файл «%1» прерванного приема возвращен на место «%2»"_s.arg(
                               move->Target, move->Source));
        else
            WriteLog(u"Не удалось вернуть файл «%1» на место «%2»"_s.arg(move->Target,
                                                                          move->Source));
    }
}

QString ReceiveRunFolderPrefix()
{
    return u"recv"_s;
}

void RemoveStaleReceiveFolders(const QString &tempRoot)
{
    const QDir root(tempRoot.isEmpty() ? ReceiveFolders().TempRoot : tempRoot);
    static const QRegularExpression runFolder(u"^%1-(\\d+)-"_s.arg(ReceiveRunFolderPrefix()));
    const bool keep = SettingsStore()->GetBool(u"StoreTempFiles"_s);
    const QStringList entries = root.entryList({ReceiveRunFolderPrefix() + u"-*"_s},
                                               QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = runFolder.match(entry);
        if (!match.hasMatch() || IsProcessRunning(match.captured(1).toLongLong()))
            continue;
        const QString folder = root.filePath(entry);
        const QString journal = QDir(folder).filePath(kMovesJournal);
        // A kept folder already put right.
        if (keep && !QFile::exists(journal))
            continue;
        const std::vector<TJournaledMove> moves = ReadMovesJournal(journal);
        if (!moves.empty()) {
            const qint64 importId = moves.front().ImportId;
            const bool committed =
                importId > 0
                && GetSQLValueFmt(u"select count(*) as id from imports where import_id = :id"_s,
                                  {{u"id"_s, importId}})
                           .toLongLong()
                       > 0;
            if (committed) {
                WriteLog(u"Прием %1 (папка «%2») был завершен: перемещенные им файлы оставлены"_s
                             .arg(importId)
                             .arg(folder));
            } else {
                WriteLog(u"Прием в папке «%1» был прерван: возвращаем перемещенные им файлы"_s
                             .arg(folder));
                putMovesBack(moves);
            }
        }
        if (QFile::exists(journal) && !QFile::remove(journal)) {
            WriteLog(u"Не удалось удалить журнал перемещений «%1»"_s.arg(journal));
            continue;
        }
        if (keep)
            WriteLog(u"Папка прерванного приема «%1» оставлена (StoreTempFiles)"_s.arg(folder));
        else if (QDir(folder).removeRecursively())
            WriteLog(u"Удалена папка прерванного приема «%1»"_s.arg(folder));
        else
            WriteLog(u"Не удалось удалить папку прерванного приема «%1»"_s.arg(folder));
    }
}

void TReceiveRun::processMessages(int count, const TWorkControl *control)
{
    WriteLog(QString());
    for (int i = 0; i < count; ++i) {
        // Between messages: what is done stays done, the rest waits at its source.
        if (WorkCancelled(control)) {
            m_result.Cancelled = true;
            m_context->LogWarning(u"Прием прерван пользователем. Не обработано сообщений: %1, "
                                  "они будут получены при следующем приеме"_s.arg(count - i));
            return;
        }
        ReportWork(control, 100 * i / count,
                   u"Прием документов: сообщение %1 из %2"_s.arg(i + 1).arg(count));
        processMessage(i);
    }
}

void TReceiveRun::processMessage(int index)
{
    WriteLog(u"Соощение %1, вложений %2"_s.arg(index).arg(m_receiver.GetAttachmentCount(index)));
    m_receiver.OpenMessage(index);
    TFileList list;
    if (!saveAttachments(index, list))
        return;
    WriteLog(u"Загружаем полученный документ"_s);
    TPackageProcessor processor(*m_context, m_receiver);
    processor.ProcessPackages(list);
    WriteLog(u"Загрузили"_s);
    if (processor.RefusedForSignature())
        m_context->CountBadMessage();
    m_receiver.MarkMessageRead(index);
    if (processor.TookEveryPackage())
        m_receiver.MarkMessageImported(index);
    WriteLog(u"Пометили сообщение как прочитанное"_s);
}

// Attachment names come from outside: only their plain file name makes a path, and every
// saved copy gets a name of its own in the run's folder. A package over the size limit is
// parked before it is read. False (the message stays at its source, unhandled) when an
// attachment cannot be read.
bool TReceiveRun::saveAttachments(int index, TFileList &list)
{
    const qint64 limit = MaxPackageBytes();
    const QString runDir = m_context->TempDir();
    const int attachments = m_receiver.GetAttachmentCount(index);
    for (int j = 0; j < attachments; ++j) {
        const QString name = m_receiver.GetAttachmentName(index, j);
        WriteLog(u"Вложение %1"_s.arg(name));
        const QString plain = PlainFileName(name);
        const qint64 size = m_receiver.GetAttachmentSize(index, j);
        if (size > limit) {
            parkOversizePackage(index, j, plain, size, {});
            continue;
        }
        const QString received = runDir + plain;
        const QString base = runDir + u"in/"_s + (plain.isEmpty() ? u"noname"_s : plain);
        int n = 0;
        while (QFileInfo::exists(base + u'.' + QString::number(n)))
            ++n;
        const QString saved = base + u'.' + QString::number(n);
        WriteLog(u"Сохраняем в файл %1"_s.arg(saved));
        try {
            m_receiver.SaveAttachment(index, j, saved);
            // What came from outside is the clerk's alone wherever it is kept from here on.
            NarrowToOwnerOnly(saved);
        } catch (const Exception &e) {
            m_context->LogError(u"Вложение «%1» не прочитано, сообщение оставлено "
                                "необработанным: %2"_s.arg(plain, e.Message()));
            return false;
        }
        const qint64 savedSize = QFileInfo(saved).size();
        if (size < 0 && savedSize > limit) {
            parkOversizePackage(index, j, plain, savedSize, saved);
            continue;
        }
        list.Add(saved);
        list.Add(received);
    }
    return true;
}

// The file is never read into the run: it is parked as it is, journaled with its size, and its
// message is marked handled with the others, so it does not come back.
void TReceiveRun::parkOversizePackage(int index, int attachment, const QString &name, qint64 size,
                                      const QString &savedCopy)
{
    const QString shown = name.isEmpty() ? u"package"_s : name;
    const QString target = GetUniqueFileName(m_folders.BadDocuments + shown);
    if (savedCopy.isEmpty()) {
        const QString source = m_receiver.ParkAttachment(index, attachment, target);
        m_context->RecordMovedFile(source, target);
    } else {
        if (!MoveFileUnique(savedCopy, target))
            throw EFileError(u"Не удалось переместить файл «%1» в папку «%2»"_s.arg(
                savedCopy, m_folders.BadDocuments));
        m_context->RecordMovedFile(savedCopy, target);
    }
    if (QFileInfo::exists(target))
        NarrowToOwnerOnly(target);
    const QString text = u"Пакет «%1» размером %2 байт больше допустимых %3 байт (параметр "
                         "RECEIVE_MAX_PACKAGE_BYTES) и не загружен"_s.arg(shown)
                             .arg(size)
                             .arg(MaxPackageBytes());
    m_context->LogError(text);
    m_context->LogLine(u"\tФайл помещен в папку «%1»"_s.arg(m_folders.BadDocuments));
    TSavepointScope savepoint;
    const qint64 packageId = InsertImportPackage(m_context->ImportId());
    InsertImportAction(m_context->ImportId(), packageId, true, text, false, u"CHECKSIZE"_s);
    savepoint.Release();
    m_context->CountFailedPackage();
}

void TReceiveRun::saveImportLog()
{
    const QString name = m_context->TempDir() + QDate::currentDate().toString(u"ddMMyyyy"_s) +
                         QString::number(m_context->ImportId()).rightJustified(4, u'0') + u".log"_s;
    QFile file(name);
    if (!OpenOwnerOnly(file, QIODevice::WriteOnly) ||
        file.write(ToWin1251(m_context->LogLines().join(u"\r\n"_s))) < 0)
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(name));
    file.close();
    SetImportLogFile(m_context->ImportId(), AddToFiles(name, u"IMPLOG"_s, false, true));
}

void TReceiveRun::finishMarks()
{
    try {
        m_receiver.CommitMarks();
        WriteLog(u"Подтвердили пометку всех сообщений как прочитанных"_s);
        SetImportMarksFinal(m_context->ImportId());
    } catch (const Exception &e) {
        // The run is committed; the journal lets the next run skip what stayed at the source.
        m_context->LogError(
            u"Не удалось пометить сообщения как обработанные: %1"_s.arg(e.Message()));
    }
}

void TReceiveRun::sendQueuedDocuments()
{
    TDocumentCollection &queued = m_context->QueuedDocuments();
    if (queued.Count() == 0)
        return;
    // The run is committed: a receipt that cannot go now does not undo what was received,
    // and the user is told instead of being shown the run as failed.
    try {
        SendDocuments(GetActiveSender(), queued, {}, false);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        m_context->LogError(u"Квитанции о получении транзитных документов не отправлены: %1"_s.arg(
            e.Message()));
    }
    queued.Clear();
}

static bool runLoggedAnError(const TReceiveResult &result)
{
    for (const QString &line : result.LogLines)
        if (line.startsWith(u"[Ошибка]"_s))
            return true;
    return false;
}

static QString errorsLine()
{
    return u"При приеме были ошибки, они указаны в протоколе"_s;
}

void TReceiveRun::Report()
{
    // The run is over: a box left open must not hold every other workstation's exchange.
    m_lock.reset();
    const bool gui = IsGuiThread();
    if (!gui || !m_receiver.ShowResults || GetOperMode() != TOperMode::USER) {
        if (gui)
            CloseLogViewer();
        return;
    }
    const QString log = m_result.LogLines.join(u"\r\n"_s);
    // An error in the log is said in the box itself: the details are folded away by default.
    const bool logged = runLoggedAnError(m_result);
    if (m_result.Listed && m_result.Messages == 0) {
        ShowExtDialog(logged ? errorsLine() + u"\rНеобработанных сообщений нет"_s
                             : u"Необработанных сообщений нет"_s,
                      log, (logged ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK, false, false);
        return;
    }
    if (!m_result.Listed)
        return;
    // The warnings first: the closing box is the last word of the run.
    if (m_result.BadMessages > 0) {
        const QStringList lines = {
            u"Внимание! "_s,
            // A file whose signature was changed has one, but not a valid one.
            u"От ЖВТ получено %1 сообщений, содержащих файл (файлы) без ЭЦП ЖВТ или с неверной "
            "ЭЦП ЖВТ. "_s.arg(m_result.BadMessages),
            u"Ошибочные пакеты помещены в папку «%1»."_s.arg(m_folders.BadDocuments),
            u"Вам необходимо:"_s,
            u"1.  Проверить наличие действующих (в соответствии с Анкетой ЖВТ для ЭДО) "_s,
            u"    сертификатов открытых криптографических ключей ЭЦП ЖВТ в папке "_s,
            u"    \"Сертификаты\" ПО \"Справочник сертификатов\"."_s,
            u"2.  Проверить настройки параметров криптозащиты в %1."_s.arg(u"ПО \"Тивер\""_s),
            // The messages are marked handled: receiving again would not bring them back.
            u"3.  Загрузить пакеты из этой папки снова кнопкой \"Загрузить\": они пройдут те же "
            "проверки."_s,
            u"4.  При повторении ошибки позвонить в службу технической поддержки ЖВТ."_s,
        };
        LogWarningMsg(lines.join(u"\r\n"_s));
    }
    const unsigned icon = logged || m_result.FailedPackages > 0 || m_result.RefusedPackages > 0
                                  || m_result.UnknownFiles > 0 || m_result.Cancelled
                            ? MB_ICONWARNING
                            : MB_ICONINFORMATION;
    const QString text =
        ReceiveClosingText(m_result, m_folders.BadDocuments, m_folders.UnknownFiles);
    ShowExtDialog(logged ? errorsLine() + u'\r' + text : text, log, icon | MB_OK, false, false);
}

QString ReceiveClosingText(const TReceiveResult &result, const QString &badDocumentsDir,
                           const QString &unknownFilesDir)
{
    QString text = result.Cancelled ? u"Прием входящих документов прерван"_s
                                    : u"Обработка входящих документов завершена"_s;
    text += u"\rЗагружено пакетов: %1"_s.arg(result.ImportedPackages);
    // Receipts of documents sent from here are news of those, not documents received.
    if (result.ReceiptPackages > 0)
        text += u"\rПолучено квитанций: %1"_s.arg(result.ReceiptPackages);
    // A refusal is news taken in, but not a document that went through: counted on its own.
    if (result.RefusedPackages > 0)
        text += u"\rЗагружено отказов: %1, причины указаны в протоколе"_s.arg(
            result.RefusedPackages);
    if (result.FailedPackages > 0)
        text += u"\rНе загружено пакетов: %1, они помещены в папку «%2»"_s.arg(
                    QString::number(result.FailedPackages), badDocumentsDir) +
                u"\rКогда причина устранена, их можно загрузить оттуда кнопкой «Загрузить»"_s;
    if (result.UnknownFiles > 0)
        text += u"\rНе являются пакетами документов: %1, они помещены в папку «%2»"_s.arg(
            QString::number(result.UnknownFiles), unknownFilesDir);
    return text;
}

} // namespace tarn
