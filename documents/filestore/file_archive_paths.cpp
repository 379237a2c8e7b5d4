/*
 * Works out where the disk archive of file bodies lies and whether it is in use. The root comes
 * from the settings, and the folder and file path of an id are built on it by arithmetic alone.
 * The overloads without a root read the settings on each call, so a loop does better to fetch the
 * root once and pass it.
 */
#include "file_archive_paths.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString ArhiveHDDVarName()
{
    return u"ArhiveHDD"_s;
}

QString ArhiveHDDDescription()
{
    return u"Хранить архивные файлы на диске"_s;
}

QString GetFilesFolder(const QString &databaseFile)
{
    // "/data/main.db" gives "/data/Files"; cleanPath also removes the double slash for a file in
    // the root directory.
    return QDir::cleanPath(QFileInfo(databaseFile).absolutePath() + u"/Files"_s);
}

QString GetArchiveRootFolder()
{
    const TTARNParamStore *settings = SettingsStore();
    const QString databaseFile = settings ? settings->GetStr(u"DatabaseFile"_s) : QString();
    if (CurrentDBKind() == TDBKind::PostgreSQL && settings) {
        const QString folder = settings->GetStr(u"DBFileFolder"_s);
        if (!folder.isEmpty())
            return QDir::cleanPath(QDir::fromNativeSeparators(folder));
    }
    return GetFilesFolder(QDir::fromNativeSeparators(databaseFile));
}

QString GetArchiveFolderOfId(const QString &root, qint64 fileId)
{
    // Id 12345 gives 123, hence "0000123". Seven digits are a minimum width: ids from 1000000000
    // get eight.
    return root + u'/' + u"%1"_s.arg(fileId / 100, 7, 10, QChar(u'0'));
}

QString GetArchiveFolderOfId(qint64 fileId)
{
    return GetArchiveFolderOfId(GetArchiveRootFolder(), fileId);
}

QString GetArchiveFilePath(const QString &root, qint64 fileId)
{
    return GetArchiveFolderOfId(root, fileId) + u'/' + QString::number(fileId) + u".ufd"_s;
}

QString GetArchiveFilePath(qint64 fileId)
{
    return GetArchiveFilePath(GetArchiveRootFolder(), fileId);
}

int GetArhiveHDDMode()
{
    const TDU *du = DU();
    // The "false" keeps Qt from opening a closed connection just for this question.
    if (!du || du->Connection().isEmpty() ||
        !QSqlDatabase::database(du->Connection(), false).isOpen())
        return 0;
    const QString value =
        GetControlVar(u"SYS"_s, ArhiveHDDVarName(), ArhiveHDDDescription(), u"NO"_s);
    // The comparison is exact, so "yes" in lower case counts as 1.
    return value == u"YES"_s ? 2 : 1;
}

} // namespace tarn
