#include "program_temp_dir.h"

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QTemporaryDir>

#include <mutex>
#include <utility>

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

static QString configuredTempDir()
{
    const TTARNParamStore *settings = SettingsStore();
    const QString folder = settings ? settings->GetStr(u"TempDir"_s) : QString();
    return folder.isEmpty() ? QDir::tempPath() : QDir::fromNativeSeparators(folder);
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
// cannot hold one.
static QString makeUniqueTempDir(const QString &base, const QString &prefix = u"tarn"_s)
{
    if (base.isEmpty() || !QDir().mkpath(base))
        return {};
    QTemporaryDir dir(QDir(base).filePath(prefix + u"-XXXXXX"_s));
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
    slot.folder = makeUniqueTempDir(QDir::fromNativeSeparators(base));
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

} // namespace tarn
