/*
 * Writes stored bodies and signatures out to ordinary files. An extraction first reads the row's
 * facts, which pick the source of the body: the disk archive, the files row or the files_arh row.
 * Zipped bodies are unpacked in a temporary folder beside the target, so the last step is a rename
 * over it. ExtractStoredFile insists on an archive with one entry, while SaveStoredFileAs takes
 * the first file entry of however many there are. The signature follows the body, so a body that
 * fails or is cancelled leaves no new signature behind.
 */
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

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::unique_ptr<QTemporaryDir> fsTempDirIn(const QString &folder)
{
    QDir().mkpath(folder);
    // QTemporaryDir fills in the X characters itself. A folder that mkpath could not make shows up
    // here as an invalid object, so the one check below covers both failures. The folder goes away
    // with the returned object, which the caller must keep while it uses paths inside.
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
    // Staying in the target's own folder keeps the later rename within one directory. A relative
    // target is resolved against the current directory.
    return fsTempDirIn(QFileInfo(target).absolutePath());
}

// Texts of the two places a zipped body can come from: the disk archive names its file.
struct TUnzipTexts
{
    // Also the text for a zipped table body whose column holds no value.
    QString noEntries;
    QString manyEntries;
    // For the case where the listing showed exactly one entry but unpacking it failed.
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
    // A table body has no file name to show, so the three failures share one text.
    return {many, many, many};
}

// The one entry of the archive file, streamed to target; target is replaced only when all of
// it is written.
static void fsUnzipSingleEntry(const QString &zipName, const QString &target,
                               const TUnzipTexts &texts)
{
    QStringList names;
    const int count = GetZipFileNames(zipName, names);
    // A negative count and an empty archive are reported alike.
    if (count < 0 || count == 0)
        throw EZipError(texts.noEntries);
    if (count > 1)
        throw EZipError(texts.manyEntries);
    const auto temp = MakeTempDirBeside(target);
    if (!UnzipFile(zipName, names.first(), temp->path()))
        throw EZipError(texts.extractFailed);
    // The entry's folder part is dropped: for "docs/a.txt" the unpacked file is expected as
    // "a.txt" directly in temp.
    const QString extracted = temp->filePath(QFileInfo(names.first()).fileName());
    if (!RenameFileReplacing(extracted, target))
        throw EFileError(u"Не удалось записать файл "_s + QDir::toNativeSeparators(target));
}

static void fsWriteEmptyFile(const QString &target)
{
    // QSaveFile puts the file under its final name only at commit, so the owner-only mode is set
    // before the target appears. After a failed open, isOpen() is false and commit is not tried.
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly))
        KeepFileOwnerOnly(file);
    if (!file.isOpen() || !file.commit())
        throw EFileError(u"Не удалось записать файл "_s + QDir::toNativeSeparators(target) +
                         u": "_s + file.errorString());
}

static void fsExtractTableBody(qint64 fileId, TBodyColumn column, const QString &target, bool unzip,
                               const TBodyCancelled &cancelled)
{
    if (!unzip) {
        // A plain body without a value becomes an empty file, whereas the zipped branch below
        // throws, since no value cannot be an archive.
        if (!SaveColumnToFile(column, fileId, target, cancelled))
            fsWriteEmptyFile(target);
        return;
    }
    const auto temp = MakeTempDirBeside(target);
    const QString zipName = temp->filePath(u"body.zip"_s);
    if (!SaveColumnToFile(column, fileId, zipName, cancelled))
        throw EZipError(fsTableUnzipTexts().noEntries);
    // The entry is unpacked in a second private folder, so an entry that is itself called
    // "body.zip" cannot overwrite the archive being read.
    fsUnzipSingleEntry(zipName, target, fsTableUnzipTexts());
}

// The body as it is stored, or unzipped when unzip and it is zipped, as target.
static void fsWriteBody(qint64 fileId, const TStoredFileFacts &facts, const QString &target,
                        bool unzip, const TBodyCancelled &cancelled = {})
{
    // Asking to unzip a plain body is no error: it is copied as stored.
    const bool unzipBody = facts.compressed && unzip;
    // onDisk is tested before archived, because a row moved to disk has its body in the archive
    // file. Only the database branch can be cancelled.
    if (facts.onDisk) {
        const QString path = ExistingArchiveFile(fileId);
        if (unzipBody)
            fsUnzipSingleEntry(path, target, fsDiskUnzipTexts(path));
        else
            CopyFileReplacing(path, target);
    } else {
        fsExtractTableBody(fileId, facts.archived ? TBodyColumn::ArhBody : TBodyColumn::FilesBody,
                           target, unzipBody, cancelled);
    }
}

// The signature, when the file is stored with one, beside target as its ".SGN".
static void fsWriteSign(qint64 fileId, const TStoredFileFacts &facts, const QString &target)
{
    // False only means that no signature is stored, so it is ignored and nothing is written. For
    // target "a.pdf" the signature goes to "a.SGN".
    SaveColumnToFile(facts.archived ? TBodyColumn::ArhSign : TBodyColumn::FilesSign, fileId,
                     ChangeFileExt(target, SignFileExt()));
}

static TStoredFileFacts fsExistingFacts(qint64 fileId)
{
    const TStoredFileFacts facts = ReadStoredFileFacts(fileId);
    if (!facts.exists)
        throw Exception(MissingStoredFileText(fileId));
    return facts;
}

void ExtractStoredFile(qint64 fileId, const QString &target, bool unzip, bool writeSign,
                       const std::function<bool()> &cancelled)
{
    const TStoredFileFacts facts = fsExistingFacts(fileId);
    fsWriteBody(fileId, facts, target, unzip, cancelled);
    if (writeSign)
        fsWriteSign(fileId, facts, target);
}

// The first file entry of the zipped body as target. The archive and every entry are unpacked
// in a private folder beside target (all names checked before anything is written), so the
// entry is renamed into place.
static void fsSaveFirstEntry(qint64 fileId, const TStoredFileFacts &facts, const QString &target)
{
    // Messages name the user's file, as the path of the temporary zip would tell the user nothing.
    const QString shown = QFileInfo(target).fileName();
    const auto work = MakeTempDirBeside(target);
    const QString zipName = work->filePath(u"body.zip"_s);
    // Passing false for unzip fetches the archive itself, from the database or the disk archive
    // alike.
    fsWriteBody(fileId, facts, zipName, false);
    QStringList entries;
    if (GetZipFullNames(zipName, entries) < 0)
        throw EZipError(u"Архив файла %1 поврежден"_s.arg(shown));
    // Names ending in a slash are folders: from "a/" and "a/b.txt" the second is taken.
    const auto first = std::find_if(entries.cbegin(), entries.cend(),
                                    [](const QString &name) { return !name.endsWith(u'/'); });
    if (first == entries.cend())
        throw EZipError(u"Архив файла %1 не содержит файлов"_s.arg(shown));
    const QString unpacked = work->filePath(u"unpacked"_s);
    if (UnzipAll(zipName, unpacked) != 0)
        throw EZipError(u"Архив файла %1 поврежден"_s.arg(shown));
    // Here the entry keeps its folder part, because UnzipAll recreates the archive's folders:
    // "a/b.txt" is found as "unpacked/a/b.txt".
    if (!RenameFileReplacing(unpacked + u'/' + *first, target))
        throw EFileError(u"Не удалось записать файл "_s + QDir::toNativeSeparators(target));
}

void SaveStoredFileAs(qint64 fileId, const QString &target, bool writeSign)
{
    const TStoredFileFacts facts = fsExistingFacts(fileId);
    const QString folder = QFileInfo(target).absolutePath();
    // mkpath also succeeds for a folder that already exists, so false is a real failure. It has to
    // come first, since the temporary folder is made inside this one.
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку "_s + QDir::toNativeSeparators(folder));
    if (facts.compressed)
        fsSaveFirstEntry(fileId, facts, target);
    else
        fsWriteBody(fileId, facts, target, false);
    if (writeSign)
        fsWriteSign(fileId, facts, target);
}

} // namespace tarn
