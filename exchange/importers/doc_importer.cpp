/*
 * Gives importers their common ground: taking the file id, resolving folder settings, moving files
 * and passing on journal actions. Import sets ImpFileId, which AddAction later uses, so it has to
 * run first. MoveToTargetDir asks the virtual GetTargetDir for the folder and records each
 * finished move in the context.
 */
#include "doc_importer.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EPackageRefused::EPackageRefused(const QString &message, QString action, std::source_location where)
    : Exception(message, where)
    , m_action(std::move(action))
{}

QString EPackageRefused::ClassName() const
{
    return u"EPackageRefused"_s;
}

void TDocImporter::Import(TFileList &files)
{
    // An id left from the previous package would put this one's actions on another file.
    ImpFileId = 0;
    // For several files or none, ImpFileId stays 0 and nothing is logged here.
    if (files.Count() != 1)
        return;
    ImpFileId = files.GetImpFileID(0);
    if (Context) {
        Context->LogLine(u"Файл - %1"_s.arg(QFileInfo(files[0]).fileName()));
        Context->LogLine(GetCaption());
    }
}

QString TDocImporter::GetTargetDir()
{
    return {};
}

// Slashes are unified first, since the later tests look for "/" only. On Windows "D" becomes
// "D:/", while "in\docs" is placed under the program folder and ends as "in/docs/".
QString TDocImporter::TargetDirSetting(const QString &settingName, const QString &fallback)
{
    QString folder = SettingsStore()->GetStr(settingName).trimmed();
    if (folder.isEmpty())
        folder = fallback;
    if (folder.isEmpty())
        return {};
    folder.replace(u'\\', u'/');
    if (folder.size() == 1 && folder[0].isLetter())
        folder += u":/"_s;
    if (QDir::isRelativePath(folder))
        folder = ProgramDir() + u'/' + folder;
    if (!folder.endsWith(u'/') && !folder.endsWith(u':'))
        folder += u'/';
    return folder;
}

// A move the run's rollback would not undo could lose a package's only copy: the context
// records each so it can put the file back.
static bool importerMoveRecorded(TReceiveContext *context, const QString &source,
                                 const QString &target)
{
    // The unique name is kept in a variable because the record must name the file actually
    // created, which may differ from target.
    const QString unique = GetUniqueFileName(target);
    if (!MoveFileUnique(source, unique))
        return false;
    if (context)
        context->RecordMovedFile(source, unique);
    return true;
}

void TDocImporter::MoveToTargetDir(TFileList &files)
{
    QString folder = GetTargetDir();
    if (folder.isEmpty())
        return;
    // An override may return a folder without the slash, and the file name is appended directly.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (folder.size() > 2)
        QDir().mkpath(folder);
    for (int i = 0; i < files.Count(); ++i) {
        const QString source = files[i];
        const QFileInfo info(source);
        // The exception can come after earlier files have moved; their records in the context let
        // them be put back.
        if (!importerMoveRecorded(Context, source, folder + info.fileName()))
            throw EFileError(u"Не удалось переместить файл «%1» в папку «%2»"_s.arg(source, folder));
        const QString sign = SignFileOf(source);
        if (QFileInfo::exists(sign)) {
            // The signature takes the base name up to the last dot, so "a.b.htm" gives "a.b" plus
            // the signature extension.
            const QString target = folder + info.completeBaseName() + SignFileExt();
            if (!importerMoveRecorded(Context, sign, target))
                throw EFileError(
                    u"Не удалось переместить файл «%1» в папку «%2»"_s.arg(sign, folder));
        }
        if (Context)
            Context->LogLine(u"Помещен в папку %1"_s.arg(folder));
    }
}

void TDocImporter::AddAction(const QString &actionName, bool success, const QString &message)
{
    if (Context)
        Context->AddImportAction(ImpFileId, false, message, success, actionName.toUpper());
}

} // namespace tarn
