#include "dir_order_sender.h"

#include "sender_support.h"

#include <foundation/settings/param_store.h>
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

TDirOrderSender::TDirOrderSender()
    : TOrderSender(TTransportType::CommFolders)
{}

void TDirOrderSender::LoadParams()
{
    TOrderSender::LoadParams();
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
}

void TDirOrderSender::TransmitFiles(const QStringList &files)
{
    TOrderSender::TransmitFiles(files);
    for (const QString &file : files) {
        dirSenderCopyWhole(file, Folder + QFileInfo(file).fileName());
        PackageLeft(file);
    }
}

} // namespace tarn
