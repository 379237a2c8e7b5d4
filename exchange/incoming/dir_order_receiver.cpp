#include "dir_order_receiver.h"

#include "receive_context.h"

#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDirOrderReceiver::TDirOrderReceiver()
    : TOrderReceiver(TTransportType::CommFolders)
{}

void TDirOrderReceiver::LoadParams()
{
    TOrderReceiver::LoadParams();
    Folder = SettingsStore()->GetStr(u"COMMFOLDERS_IMPORTDIR"_s).trimmed();
    Folder.replace(u'\\', u'/');
    if (!Folder.isEmpty() && !Folder.endsWith(u'/'))
        Folder += u'/';
}

bool TDirOrderReceiver::Initialize()
{
    if (!TOrderReceiver::Initialize())
        return false;
    if (Folder.isEmpty()) {
        LogWarningMsg(u"Не указана папка с входящими документами"_s);
        return false;
    }
    if (!QFileInfo(Folder).isDir()) {
        LogWarningMsg(u"Папка с входящими документами не существует\r"_s + Folder);
        return false;
    }
    return true;
}

void TDirOrderReceiver::SaveParams()
{
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    SettingsStore()->SetStr(u"COMMFOLDERS_IMPORTDIR"_s, folder);
}

void TDirOrderReceiver::AddListedFile(const QString &path)
{
    const QFileInfo info(path);
    m_files.push_back(TListedFile{path, info.size(), info.lastModified(), false});
}

void TDirOrderReceiver::ListMessages()
{
    LogLine(u"Просмотр выделенной папки для входящих документов ..."_s);
    m_files.clear();
    const QStringList files = GetFileList(
        Folder + u"*.*"_s, FileListAttrs(FileListAttr::Hidden) | FileListAttr::System, false);
    for (const QString &path : files) {
        if (QFileInfo(path).isFile())
            AddListedFile(path);
    }
}

QString TDirOrderReceiver::GetAttachmentName(int index, int)
{
    return QFileInfo(m_files.at(size_t(index)).Path).fileName();
}

qint64 TDirOrderReceiver::GetAttachmentSize(int index, int)
{
    return QFileInfo(m_files.at(size_t(index)).Path).size();
}

QString TDirOrderReceiver::ParkAttachment(int index, int attachment, const QString &target)
{
    const QString &source = m_files.at(size_t(index)).Path;
    if (QFile::rename(source, target))
        return source;
    // Another file system: a copy, and the source goes with the marks like any other.
    TOrderReceiver::ParkAttachment(index, attachment, target);
    return {};
}

void TDirOrderReceiver::SaveAttachment(int index, int, const QString &fileName)
{
    const QString &source = m_files.at(size_t(index)).Path;
    QFile::remove(fileName);
    if (!QFile::copy(source, fileName))
        throw EFileError(u"Не удалось скопировать файл «%1» в «%2»"_s.arg(source, fileName));
}

void TDirOrderReceiver::MarkMessageRead(int index)
{
    m_files.at(size_t(index)).Marked = true;
}

void TDirOrderReceiver::CommitMarks()
{
    QStringList kept;
    for (TListedFile &file : m_files) {
        if (!file.Marked)
            continue;
        const QFileInfo now(file.Path);
        if (!now.exists())
            continue;
        // A file still being written has moved on since it was listed: it stays.
        if (now.size() != file.Size || now.lastModified() != file.Modified) {
            WriteLog(u"Файл «%1» изменился во время приема и оставлен в папке"_s.arg(file.Path));
            continue;
        }
        QFile handled(file.Path);
        if (!handled.remove()) {
            WriteLog(u"Не удалось удалить файл «%1»: %2"_s.arg(file.Path, handled.errorString()));
            kept << QFileInfo(file.Path).fileName();
            continue;
        }
        file.Marked = false;
    }
    // The clerk has to know: the files stay in the folder, and the journal keeps the next
    // run from taking them again.
    if (!kept.isEmpty())
        throw EFileError(u"Не удалось удалить из папки входящих документов «%1» обработанные "
                         "файлы: %2. Проверьте права на запись в папку и удалите их"_s.arg(
                             QDir::toNativeSeparators(Folder), kept.join(u", "_s)));
}

// Without this a later CommitMarks (the parking of a failed package) would delete the files
// of messages whose import was undone.
void TDirOrderReceiver::RollbackMarks()
{
    for (TListedFile &file : m_files)
        file.Marked = false;
}

// ---- one file picked by hand --------------------------------------------------------------

TFileReceiver::TFileReceiver(const QString &fileName)
    : m_fileName(fileName)
{}

// The crypto session a received package needs: a package loaded by hand meets the same
// decryption and signature checks, so a refused one is refused again.
bool TFileReceiver::Initialize()
{
    return TOrderReceiver::Initialize();
}

static bool fileReceiverInFolder(const QString &file, const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(file).canonicalPath() == canonical;
}

QString TFileReceiver::ParkAttachment(int index, int attachment, const QString &target)
{
    // Loaded from the bad-files folder: the package is parked already, as it is.
    if (fileReceiverInFolder(m_fileName, QFileInfo(target).absolutePath()))
        return {};
    return TOrderReceiver::ParkAttachment(index, attachment, target);
}

void TFileReceiver::MarkMessageImported(int)
{
    m_imported = true;
}

void TFileReceiver::CommitMarks()
{
    if (!m_imported || !fileReceiverInFolder(m_fileName, ReceiveFolders().BadDocuments))
        return;
    m_imported = false;
    QFile taken(m_fileName);
    if (!taken.remove())
        throw EFileError(u"Загруженный пакет «%1» не удалось удалить из папки ошибочных файлов: "
                         "%2. Удалите его"_s.arg(QDir::toNativeSeparators(m_fileName),
                                                 taken.errorString()));
    WriteLog(u"Загруженный пакет «%1» удален из папки ошибочных файлов"_s.arg(m_fileName));
}

void TFileReceiver::RollbackMarks()
{
    TDirOrderReceiver::RollbackMarks();
    m_imported = false;
}

void TFileReceiver::ListMessages()
{
    LogLine(u"Загрузка файла %1 ..."_s.arg(m_fileName));
    m_files.clear();
    AddListedFile(m_fileName);
}

} // namespace tarn
