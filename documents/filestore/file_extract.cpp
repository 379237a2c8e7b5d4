#include "file_archive_paths.h"
#include "file_body_io.h"
#include "file_store.h"
#include "file_store_temp.h"

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/zip/zip_archive.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::unique_ptr<QTemporaryDir> fsTempDirIn(const QString &folder)
{
    QDir().mkpath(folder);
    auto dir = std::make_unique<QTemporaryDir>(folder + u"/.tarn-XXXXXX"_s);
    if (!dir->isValid())
        throw EFileError(u"Не удалось создать временную папку в "_s +
                         QDir::toNativeSeparators(folder) + u": "_s + dir->errorString());
    return dir;
}

std::unique_ptr<QTemporaryDir> MakeFileStoreTempDir()
{
    return fsTempDirIn(ProgramTempDir());
}

std::unique_ptr<QTemporaryDir> MakeTempDirBeside(const QString &target)
{
    return fsTempDirIn(QFileInfo(target).absolutePath());
}

// Texts of the two places a zipped body can come from: the disk archive names its file.
struct TUnzipTexts
{
    QString noEntries;
    QString manyEntries;
    QString extractFailed;
};

static TUnzipTexts fsDiskUnzipTexts(const QString &path)
{
    const QString prefix = u"Файл дискового архива "_s + QDir::toNativeSeparators(path);
    return {prefix + u" не является zip-архивом"_s,
            prefix + u" содержит zip-архив, в котором более одного файла"_s,
            prefix + u" содержит zip-архив, в котором то ли более одного файла, то ли нет "
                     "файлов вообще, но раньше мы этого не почувствовали. Странно :("_s};
}

static TUnzipTexts fsTableUnzipTexts()
{
    const QString many = u"Более одного файла в ZIP!"_s;
    return {many, many, many};
}

// The one entry of the archive file, streamed to target; target is replaced only when all of
// it is written.
static void fsUnzipSingleEntry(const QString &zipName, const QString &target,
                               const TUnzipTexts &texts)
{
    QStringList names;
    const int count = GetZipFileNames(zipName, names);
    if (count < 0 || count == 0)
        throw EZipError(texts.noEntries);
    if (count > 1)
        throw EZipError(texts.manyEntries);
    const auto temp = MakeTempDirBeside(target);
    if (!UnzipFile(zipName, names.first(), temp->path()))
        throw EZipError(texts.extractFailed);
    const QString extracted = temp->filePath(QFileInfo(names.first()).fileName());
    if (!RenameFileReplacing(extracted, target))
        throw EFileError(u"Не удалось записать файл "_s + QDir::toNativeSeparators(target));
}

static void fsWriteEmptyFile(const QString &target)
{
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly))
        KeepTempFilePrivate(file, target);
    if (!file.isOpen() || !file.commit())
        throw EFileError(u"Не удалось записать файл "_s + QDir::toNativeSeparators(target) +
                         u": "_s + file.errorString());
}

static void fsExtractTableBody(qint64 fileId, TBodyColumn column, const QString &target, bool unzip)
{
    if (!unzip) {
        if (!SaveColumnToFile(column, fileId, target))
            fsWriteEmptyFile(target);
        return;
    }
    const auto temp = MakeTempDirBeside(target);
    const QString zipName = temp->filePath(u"body.zip"_s);
    if (!SaveColumnToFile(column, fileId, zipName))
        throw EZipError(fsTableUnzipTexts().noEntries);
    fsUnzipSingleEntry(zipName, target, fsTableUnzipTexts());
}

void ExtractStoredFile(qint64 fileId, const QString &target, bool unzip, bool writeSign)
{
    const TStoredFileFacts facts = ReadStoredFileFacts(fileId);
    if (!facts.exists)
        throw Exception(MissingStoredFileText(fileId));
    const bool unzipBody = facts.compressed && unzip;
    if (facts.onDisk) {
        const QString path = ExistingArchiveFile(fileId);
        if (unzipBody)
            fsUnzipSingleEntry(path, target, fsDiskUnzipTexts(path));
        else
            CopyFileReplacing(path, target);
    } else {
        fsExtractTableBody(fileId, facts.archived ? TBodyColumn::ArhBody : TBodyColumn::FilesBody,
                           target, unzipBody);
    }
    if (writeSign) {
        SaveColumnToFile(facts.archived ? TBodyColumn::ArhSign : TBodyColumn::FilesSign, fileId,
                         ChangeFileExt(target, SignFileExt()));
    }
}

} // namespace tarn
