#include "dir_order_sender.h"

#include "sender_support.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &dirSenderFolderSetting()
{
    static const QString name = u"COMMFOLDERS_EXPORTDIR"_s;
    return name;
}

// The copy is written under a temporary name in the target folder and renamed over the target
// when complete, so whoever watches the folder never reads half a package.
static void dirSenderCopyWhole(const QString &source, const QString &target)
{
    const auto fail = [&](const QString &why) {
        throw EFileError(u"Не удалось скопировать файл %1 в %2: %3"_s.arg(source, target, why));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(out.errorString());
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            fail(in.errorString());
        if (out.write(bytes) != bytes.size())
            fail(out.errorString());
    }
    if (!out.commit())
        fail(out.errorString());
}

// A staged package: hidden, and without the package's extension.
static const QString &dirSenderStagingSuffix()
{
    static const QString suffix = u".sending"_s;
    return suffix;
}

static QString dirSenderStagingName(const QString &target)
{
    const QFileInfo info(target);
    return info.path() + u"/."_s + info.fileName() + dirSenderStagingSuffix();
}

// Gives the staged copy its target name, replacing a file of that name in one step.
static void dirSenderPublish(const QString &target)
{
    if (!RenameFileReplacing(dirSenderStagingName(target), target))
        throw EFileError(u"Не удалось переименовать файл %1"_s.arg(dirSenderStagingName(target)));
}

// The staged copy once the server has said whether its run was stored: published, or dropped.
// Any thread: it touches the file alone. One already settled (by a later run's Initialize) is
// left as it is.
static void dirSenderSettle(const QString &target, bool stored)
{
    const QString staged = dirSenderStagingName(target);
    if (!QFileInfo::exists(staged))
        return;
    try {
        if (stored) {
            dirSenderPublish(target);
            WriteLog(u"Передан пакет %1"_s.arg(target));
        } else {
            QFile::remove(staged);
        }
    } catch (const Exception &e) {
        // Left staged: the next run settles it as one a run that died left.
        WriteLog(u"Пакет %1 оставлен до следующей отправки: %2"_s.arg(target, e.Message()));
    }
}

static bool dirSenderPackageStored(const QString &name)
{
    return GetSQLValueFmt(u"select count(*) as id from files where file_type = 'PACKAGE' "
                          "and file_name = :n"_s,
                          {{u"n"_s, name}})
               .toLongLong() > 0;
}

TDirOrderSender::TDirOrderSender()
    : TOrderSender(TTransportType::CommFolders)
{}

void TDirOrderSender::LoadTransportParams()
{
    Folder = SettingsStore()->GetStr(dirSenderFolderSetting());
    if (!Folder.isEmpty() && !Folder.endsWith(u'/'))
        Folder += u'/';
}

void TDirOrderSender::SaveParams()
{
    if (!Folder.isEmpty() && !Folder.endsWith(u'/'))
        Folder += u'/';
    TTARNParamStore &settings = *SettingsStore();
    settings.SetStr(dirSenderFolderSetting(), Folder);
    settings.SetSaveToIni(dirSenderFolderSetting(), true);
}

void TDirOrderSender::Initialize()
{
    TOrderSender::Initialize();
    if (Folder.isEmpty())
        AbortSendRun(u"Не указана папка для исходящих документов"_s);
    QDir().mkpath(Folder);
    // A package staged by a run whose COMMIT's answer was lost is stored, or not, as the server
    // says: asked first, so that the store's word below is final.
    SettleLostCommit();
    const QStringList staged =
        QDir(Folder).entryList({u".*"_s + dirSenderStagingSuffix()}, QDir::Files | QDir::Hidden);
    for (const QString &name : staged) {
        const QString target =
            Folder + name.mid(1, name.size() - 1 - dirSenderStagingSuffix().size());
        if (dirSenderPackageStored(QFileInfo(target).fileName())) {
            dirSenderPublish(target);
            WriteLog(u"Передан пакет прерванной отправки %1"_s.arg(target));
        } else {
            QFile::remove(Folder + name);
        }
    }
}

void TDirOrderSender::TransmitFiles(const QStringList &files)
{
    TOrderSender::TransmitFiles(files);
    for (const QString &file : files) {
        StopIfCancelled();
        const QString target = Folder + QFileInfo(file).fileName();
        dirSenderCopyWhole(file, dirSenderStagingName(target));
        AfterTransactionSettles([target](bool stored) { dirSenderSettle(target, stored); });
        PackageLeft(file);
    }
}

} // namespace tarn
