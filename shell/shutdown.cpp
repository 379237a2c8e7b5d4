#include "shutdown.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_dir.h>
#include <foundation/dialogs/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The folder is a setting anybody can edit: never empty the file system's root or the program
// folder itself, which holds the database and the settings.
static bool isSafeTempFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString folder = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !QDir(folder).isRoot()
           && folder != QFileInfo(ProgramDir()).canonicalFilePath();
}

static void emptyTempFolder()
{
    const TTARNParamStore *settings = SettingsStore();
    if (!settings)
        return;
    const QString path = settings->GetStr(u"TempDir"_s);
    if (!QFileInfo(path).isDir())
        return;
    if (!isSafeTempFolder(path)) {
        WriteLog(u"Временная папка %1 не очищена: она совпадает с корнем или папкой программы"_s
                     .arg(path));
        return;
    }
    QDir dir(path);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? QDir(entry.filePath()).removeRecursively()
                                 : QFile::remove(entry.filePath());
        if (!removed)
            WriteLog(u"Не удалось удалить временный файл %1"_s.arg(entry.filePath()));
    }
}

void ShutdownCleanup()
{
    FreeLogViewer();
    emptyTempFolder();
    try {
        FreeSettingsStore();
    } catch (const Exception &e) {
        WriteLog(e.Message());
        ShowWarning(u"Не удалось сохранить настройки программы:\n%1"_s.arg(e.Message()));
    }
    FreeTarnLogFile();
}

} // namespace tarn
