#include "program_temp_dir.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>
#include <utility>

#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {
struct TProgramTempSlot
{
    std::mutex lock;
    QString folder;
};
} // namespace

static TProgramTempSlot &programTempSlot()
{
    static TProgramTempSlot slot;
    return slot;
}

// A folder setting below the program folder when relative (the settings keep the Windows form).
static QString absoluteTempBase(const QString &folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    return path.isEmpty() || QDir::isAbsolutePath(path) ? path : ProgramDir() + u'/' + path;
}

static QString configuredTempDir()
{
    const TTARNParamStore *settings = SettingsStore();
    const QString folder = settings ? settings->GetStr(u"TempDir"_s) : QString();
    return folder.isEmpty() ? QDir::tempPath() : absoluteTempBase(folder);
}

QString ProgramTempDir()
{
    TProgramTempSlot &slot = programTempSlot();
    {
        const std::lock_guard guard(slot.lock);
        if (!slot.folder.isEmpty())
            return slot.folder;
    }
    return QDir::cleanPath(configuredTempDir());
}

// A unique folder inside base that outlives the QTemporaryDir naming it; empty when base
// cannot hold one. The name carries the process's id: the start-up clean-up of another
// session tells by it whether the folder's owner still runs.
static QString makeUniqueTempDir(const QString &base, const QString &prefix = u"tarn"_s)
{
    if (base.isEmpty() || !QDir().mkpath(base))
        return {};
    QTemporaryDir dir(QDir(base).filePath(
        u"%1-%2-XXXXXX"_s.arg(prefix).arg(QCoreApplication::applicationPid())));
    if (!dir.isValid())
        return {};
    dir.setAutoRemove(false);
    return QDir::cleanPath(dir.path());
}

QString CreateProgramTempDir(const QString &base)
{
    TProgramTempSlot &slot = programTempSlot();
    const std::lock_guard guard(slot.lock);
    if (!slot.folder.isEmpty())
        return slot.folder;
    slot.folder = makeUniqueTempDir(absoluteTempBase(base));
    if (slot.folder.isEmpty()) {
        WriteLog(u"Временная папка в %1 не создана, используется %2"_s.arg(base, QDir::tempPath()));
        slot.folder = makeUniqueTempDir(QDir::tempPath());
    }
    return slot.folder;
}

QString CreatePrivateTempDir(const QString &prefix)
{
    const QString folder = makeUniqueTempDir(ProgramTempDir(), prefix);
    if (folder.isEmpty())
        throw EFileError(u"Не удалось создать временную папку в %1"_s.arg(ProgramTempDir()));
    return folder;
}

void RemoveProgramTempDir()
{
    QString folder;
    {
        TProgramTempSlot &slot = programTempSlot();
        const std::lock_guard guard(slot.lock);
        folder = std::exchange(slot.folder, QString());
    }
    if (!folder.isEmpty() && !QDir(folder).removeRecursively())
        WriteLog(u"Не удалось удалить временную папку %1"_s.arg(folder));
}

// A folder named by makeUniqueTempDir (or so by another part of the program), or of a version
// whose names did not carry the process.
static const QRegularExpression &ownedTempFolderName()
{
    static const QRegularExpression name(u"^([A-Za-z]+)-(\\d+)-[A-Za-z0-9]{6}$"_s);
    return name;
}

static const QRegularExpression &unownedProgramFolderName()
{
    static const QRegularExpression name(u"^tarn-[A-Za-z0-9]{6}$"_s);
    return name;
}

// Whether entry of a root is a folder of a session that no longer runs. anyPrefix: every
// "<prefix>-<pid>-" folder is the program's (the folder of setting TempDir), else only the
// sessions' own ("tarn-", in the system's temporary folder, which other programs share).
// unowned: the sessions' folders of earlier versions count as stale (never in a shared folder,
// where they might be another program's).
static bool staleTempFolder(const QString &entry, const QStringList &leftToOthers, bool anyPrefix,
                            bool unowned)
{
    const QRegularExpressionMatch owned = ownedTempFolderName().match(entry);
    if (!owned.hasMatch())
        return unowned && unownedProgramFolderName().match(entry).hasMatch();
    const QString prefix = owned.captured(1);
    if (leftToOthers.contains(prefix) || (!anyPrefix && prefix != u"tarn"_s))
        return false;
    return !IsProcessRunning(owned.captured(2).toLongLong());
}

static void removeStaleTempFoldersIn(const QString &root, const QStringList &leftToOthers,
                                     bool anyPrefix, bool unowned)
{
    const QDir dir(root);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!staleTempFolder(entry, leftToOthers, anyPrefix, unowned))
            continue;
        const QString folder = dir.filePath(entry);
        if (QFileInfo(folder).ownerId() != ::geteuid())
            continue;
        if (QDir(folder).removeRecursively())
            WriteLog(u"Удалена временная папка завершенного сеанса «%1»"_s.arg(folder));
        else
            WriteLog(u"Не удалось удалить временную папку завершенного сеанса «%1»"_s.arg(folder));
    }
}

void RemoveStaleProgramTempDirs(const QStringList &leftToOthers)
{
    const QString configured = QDir::cleanPath(configuredTempDir());
    const QString system = QDir::cleanPath(QDir::tempPath());
    const bool shared = configured == system;
    removeStaleTempFoldersIn(configured, leftToOthers, !shared, !shared);
    if (!shared)
        removeStaleTempFoldersIn(system, leftToOthers, false, false);
}

bool IsInProgramTemp(const QString &path)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString &root : {configuredTempDir(), ProgramTempDir()}) {
        const QString folder = QDir::cleanPath(root);
        if (!folder.isEmpty() && file.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

} // namespace tarn
