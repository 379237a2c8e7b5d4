#include "receive_context.h"

#include "import_journal.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A folder setting as a path with "/" and a trailing "/", below the program folder when
// relative (the settings keep the Windows form), made when missing.
static QString receiveFolderSetting(const QString &name, const QString &fallback)
{
    QString folder = SettingsStore()->GetStr(name).trimmed();
    if (folder.isEmpty())
        folder = fallback;
    folder.replace(u'\\', u'/');
    if (QDir::isRelativePath(folder))
        folder = ProgramDir() + u'/' + folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    return folder;
}

TReceiveFolders ReceiveFolders()
{
    TReceiveFolders folders;
    folders.BadDocuments = receiveFolderSetting(u"BadDocumentsDir"_s, u"Import/Ошибочные файлы"_s);
    folders.UnknownFiles =
        receiveFolderSetting(u"UnknownFilesDir"_s, u"Import/Неизвестные файлы"_s);
    folders.TempRoot = receiveFolderSetting(u"TempDir"_s, u"Tmp"_s);
    return folders;
}

TReceiveContext::TReceiveContext(TReceiveFolders folders, bool showLogWindow)
    : m_folders(std::move(folders))
    , m_showLogWindow(showLogWindow)
{}

void TReceiveContext::LogLine(const QString &text)
{
    m_logLines << text;
    if (!m_showLogWindow || LogViewerSilent() || !IsGuiThread())
        WriteLog(text);
    else
        ShowLogLine(text);
}

void TReceiveContext::LogError(const QString &text)
{
    LogLine(u"[Ошибка] "_s + text);
    m_messageType = 0;
}

void TReceiveContext::LogWarning(const QString &text)
{
    LogLine(u"[Предупреждение] "_s + text);
    m_messageType = 1;
}

void TReceiveContext::AddImportAction(qint64 objectId, bool isPackage, const QString &errorText,
                                      bool success, const QString &actionName)
{
    InsertImportAction(m_importId, objectId, isPackage, errorText, success, actionName);
}

void TReceiveContext::RecordMovedFile(const QString &source, const QString &target)
{
    m_movedFiles.emplace_back(source, target);
}

void TReceiveContext::UndoMovesSince(size_t mark)
{
    while (m_movedFiles.size() > mark) {
        const auto [source, target] = m_movedFiles.back();
        m_movedFiles.pop_back();
        const bool undone =
            source.isEmpty() ? QFile::remove(target) : QFile::rename(target, source);
        if (!undone)
            WriteLog(u"Не удалось вернуть файл «%1» на место «%2»"_s.arg(target, source));
    }
}

} // namespace tarn
