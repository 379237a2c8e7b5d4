/*
 * Adds, replaces, copies, locates and measures stored files. ReadStoredFileFacts tells where a
 * row's body lives, and the operations on existing bodies branch on its answer. AddToFiles and
 * UpdateStoredFile zip the source in a private folder first, then open a transaction and write the
 * signature before the body. An exception before Commit therefore leaves the tables as they were.
 * Document calls first resolve the document and relation to a single file id and then work on that
 * id.
 */
#include "file_store.h"

#include "file_archive_paths.h"
#include "file_body_io.h"
#include "file_store_temp.h"

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString SignFileExt()
{
    return QString::fromUtf16(kSgnExt);
}

// Other programs write the extension in either case; the file system tells them apart.
static QString fsFindIgnoringCase(const QString &path)
{
    // An exact match wins and spares the folder listing.
    if (QFileInfo::exists(path))
        return path;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // The characters *, ? and [ are wildcard syntax, so a name holding one cannot stand for itself
    // in a listing and is returned as given.
    if (name.isEmpty() || name.contains(u'*') || name.contains(u'?') || name.contains(u'['))
        return path;
    for (const QString &candidate : GetFileList(path, {}, false)) {
        // For "x.SGN" this accepts an existing "x.sgn" or "x.Sgn"; with several of them the first
        // one listed is taken.
        if (candidate.compare(path, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    // Nothing was found, so the caller gets the name a new file would have. Whether it exists is
    // for the caller to find out.
    return path;
}

QString SignFileOf(const QString &fileName)
{
    return fsFindIgnoringCase(ChangeFileExt(fileName, SignFileExt()));
}

QString MissingStoredFileText(qint64 fileId)
{
    return u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId);
}

TStoredFileFacts ReadStoredFileFacts(qint64 fileId)
{
    // The outer join keeps a files row that has no files_arh row. The last two columns are then
    // null, which gives hasArhRow and onDisk as false.
    QSqlQuery row = FsExec(u"select f.compressed, f.archived, fa.file_id as arh_id, fa.move_hdd "
                           "from files f left outer join files_arh fa on f.file_id = fa.file_id "
                           "where f.file_id = :id"_s,
                           {{u"id"_s, fileId}});
    TStoredFileFacts facts;
    // An unknown id is not an error here: the defaults go back with exists false, and callers
    // decide whether to throw.
    if (!row.next())
        return facts;
    facts.exists = true;
    // Trimming lets a blank-padded value match, and a null turns into an empty string and so reads
    // as false.
    facts.compressed = row.value(0).toString().trimmed() == u"Y"_s;
    facts.archived = row.value(1).toString().trimmed() == u"Y"_s;
    facts.archivedKnown = !row.isNull(1);
    facts.hasArhRow = !row.isNull(2);
    // Read independently of files.archived. When both are set, the disk file is the body, and
    // archived still decides where the signature is.
    facts.onDisk = row.value(3).toString().trimmed() == u"Y"_s;
    return facts;
}

QString ExistingArchiveFile(qint64 fileId)
{
    const QString path = GetArchiveFilePath(fileId);
    if (!QFileInfo::exists(path)) {
        ShowWarning(u"Невозможно открыть документ: был осуществлен перенос файлов на жесткий "
                    "диск. Файл "_s +
                    QDir::toNativeSeparators(path) + u" не найден"_s);
        // The user has already been told by the warning, so EAbort carries no text of its own.
        throw EAbort();
    }
    return path;
}

// The source as it is, or a one-entry zip of it made in temp (the entry is the file under its
// own name), so the caller's folder never gets a temporary archive.
static QString fsBodySource(const QString &fileName, bool mustZip, const QTemporaryDir &temp)
{
    if (!mustZip)
        return fileName;
    // The returned path lies inside temp, so the caller must keep temp alive until the body has
    // been loaded.
    const QString zipName = temp.filePath(u"body.zip"_s);
    ZipFile(fileName, zipName);
    return zipName;
}

// Keeps the class of the common failures, so callers can still tell them apart, and what a
// database failure says of itself (a lost connection, the driver's code).
[[noreturn]] static void fsRethrowWith(const Exception &e, const QString &suffix)
{
    const QString message = e.Message() + suffix;
    if (const auto *db = dynamic_cast<const EDatabaseError *>(&e)) {
        // Copying the caught object keeps the driver's details; only the message is replaced.
        EDatabaseError same(*db);
        same.ReplaceMessage(message);
        throw same;
    }
    if (dynamic_cast<const EZipError *>(&e))
        throw EZipError(message);
    if (dynamic_cast<const EFileError *>(&e))
        throw EFileError(message);
    // A failure of another class goes out as a plain Exception with the extended text.
    throw Exception(message);
}

qint64 AddToFiles(const QString &fileName, const QString &fileType, bool isSigned, bool mustZip,
                  const TStoredFileLabels &labels)
{
    try {
        const auto temp = MakeFileStoreTempDir();
        // Zipping ends before the transaction starts: a failed zip touches no row, and no
        // transaction stays open while a large file is packed.
        const QString body = fsBodySource(fileName, mustZip, *temp);
        TTransactionScope transaction;
        const QString name = labels.Name.isEmpty() ? QFileInfo(fileName).fileName() : labels.Name;
        // The row is made first because the body and signature are written by its id, which
        // "returning" supplies. Longer values are cut to 255 and 64 characters, and an empty hash
        // is stored as null, not as an empty string.
        QSqlQuery insert = FsExec(
            u"insert into files (file_type, file_name, compressed, hash) "
            "values (:type, :name, :compressed, :hash) returning file_id"_s,
            {{u"type"_s, fileType},
             {u"name"_s, name.left(255)},
             {u"compressed"_s, mustZip ? u"Y"_s : u"N"_s},
             {u"hash"_s, labels.Hash.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                               : QVariant(labels.Hash.left(64))}});
        insert.next();
        const qint64 id = insert.value(0).toLongLong();
        // Ends the insert statement before others use the connection; on SQLite an unfinished
        // write statement can keep the transaction from committing.
        insert.finish();
        // The signature first: the body, the row's last column, is written last and streams.
        if (isSigned)
            LoadColumnFromFile(TBodyColumn::FilesSign, id, SignFileOf(fileName));
        LoadColumnFromFile(TBodyColumn::FilesBody, id, body);
        transaction.Commit();
        return id;
    } catch (const EAbort &) {
        // An abort passes unchanged, since fsRethrowWith does not know the class and would lose
        // it.
        throw;
    } catch (const Exception &e) {
        fsRethrowWith(e, u"\r\rФункция AddToFiles(FileName = «%1», File_Type = «%2», \r"
                         "IsSigned = %3, MustZIP = %4)"_s.arg(fileName, fileType)
                             .arg(isSigned ? 1 : 0)
                             .arg(mustZip ? 1 : 0));
    }
}

void UpdateStoredFile(qint64 fileId, const QString &fileName, bool isSigned, bool mustZip)
{
    const TStoredFileFacts facts = ReadStoredFileFacts(fileId);
    if (!facts.exists)
        throw Exception(MissingStoredFileText(fileId));
    // Without a files_arh row there would be nothing to write an archived body or signature into,
    // so this is settled before any change.
    if (facts.archived && !facts.hasArhRow)
        throw Exception(u"Нет записи о сохраненном файле (files_arh::file_id = %1)"_s.arg(fileId));
    const auto temp = MakeFileStoreTempDir();
    const QString body = fsBodySource(fileName, mustZip, *temp);
    TTransactionScope transaction;
    // The signature first: the body, the row's last column, is written last and streams.
    if (isSigned) {
        // The signature follows archived even when the body is on disk, matching where fsWriteSign
        // reads it.
        LoadColumnFromFile(facts.archived ? TBodyColumn::ArhSign : TBodyColumn::FilesSign, fileId,
                           SignFileOf(fileName));
    }
    if (facts.onDisk) {
        // Written where ExtractStoredFile will look for it.
        const QString path = GetArchiveFilePath(fileId);
        // The path is computed without ExistingArchiveFile, so a missing archive file is created
        // again instead of aborting the update.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The disk file is outside the transaction, so it is replaced only after the signature has
        // been written.
        CopyFileReplacing(body, path);
    } else {
        LoadColumnFromFile(facts.archived ? TBodyColumn::ArhBody : TBodyColumn::FilesBody, fileId,
                           body);
    }
    transaction.Commit();
}

void UpdateStoredFileSign(qint64 fileId, const QString &signFileName)
{
    if (!ReadStoredFileFacts(fileId).exists)
        throw Exception(MissingStoredFileText(fileId));
    LoadColumnFromFile(TBodyColumn::FilesSign, fileId, signFileName);
}

qint64 CopyStoredFile(qint64 fileId, bool withSign)
{
    const TStoredFileFacts facts = ReadStoredFileFacts(fileId);
    if (!facts.exists)
        throw Exception(u"Не найден files.FileId = %1"_s.arg(fileId));
    // The same fragment goes into the column list and the select list, which keeps their order
    // equal.
    const QString sign = withSign ? u"file_sign, "_s : QString();
    TTransactionScope transaction;
    // compressed is copied with the body, so a zipped body stays zipped without repacking.
    // archived is left out, so the copy does not inherit the source's archived mark.
    QSqlQuery insert = FsExec(u"insert into files (file_type, file_name, file_body, "_s + sign +
                                  u"compressed) select file_type, file_name, file_body, "_s + sign +
                                  u"compressed from files where file_id = :id "
                                  "returning file_id"_s,
                              {{u"id"_s, fileId}});
    insert.next();
    const qint64 newId = insert.value(0).toLongLong();
    insert.finish();
    // The server copies archived bodies itself; nothing passes through this process.
    if (facts.archived) {
        FsExec(u"update files set file_body = (select file_body from files_arh where file_id = "
               ":src)"_s +
                   (withSign ? u", file_sign = (select file_sign from files_arh "
                               "where file_id = :src)"_s
                             : QString()) +
                   u" where file_id = :id"_s,
               {{u"src"_s, fileId}, {u"id"_s, newId}});
    }
    // Comes last, so the disk file replaces whatever the statements above put into file_body. If
    // the file is missing, EAbort leaves before Commit and the new row is not kept.
    if (facts.onDisk)
        LoadColumnFromFile(TBodyColumn::FilesBody, newId, ExistingArchiveFile(fileId));
    transaction.Commit();
    return newId;
}

qint64 GetDocFileId(qint64 docId, TDocFileRelation relation)
{
    // The inner join ignores links whose files row is gone, so such a link does not count as a
    // file of the document.
    QSqlQuery rows = FsExec(u"select df.file_id from doc_file df inner join files f "
                            "on df.file_id = f.file_id where df.doc_id = :doc "
                            "and df.relation_type = :relation"_s,
                            {{u"doc"_s, docId}, {u"relation"_s, RelationTypeToStr(relation)}});
    if (!rows.next())
        throw Exception(u"Не найдено файлов, соответствующих документу"_s);
    const qint64 id = rows.value(0).toLongLong();
    // Trying for a second row is enough to detect several files without counting them.
    if (rows.next())
        throw Exception(u"Слишком много файлов"_s);
    return id;
}

void ExtractDocFile(qint64 docId, TDocFileRelation relation, const QString &target, bool unzip,
                    bool writeSign, const std::function<bool()> &cancelled)
{
    // The id is resolved first, so a document with no file or with several throws before target is
    // touched.
    ExtractStoredFile(GetDocFileId(docId, relation), target, unzip, writeSign, cancelled);
}

QString GetStoredFileName(qint64 fileId)
{
    return GetSQLValueFmt(u"select file_name from files where file_id = :id"_s, {{u"id"_s, fileId}})
        .toString();
}

QString GetStoredFileTempName(qint64 fileId)
{
    const QString folder = ProgramTempDir() + u'/';
    QSqlQuery row =
        FsExec(u"select file_name from files where file_id = :id"_s, {{u"id"_s, fileId}});
    // A missing row and a name that reduces to nothing are treated alike and get the unique
    // fallback name. A usable stored name is taken as it is, so repeated calls give the same path.
    const QString stored = row.next() ? PlainFileName(row.value(0).toString()) : QString();
    if (!stored.isEmpty())
        return folder + stored;
    return GetUniqueFileName(folder + u"~file.tmp"_s);
}

qint64 StoredFileBodyBytes(qint64 fileId)
{
    const TStoredFileFacts facts = ReadStoredFileFacts(fileId);
    if (!facts.exists)
        return -1;
    if (facts.onDisk) {
        // A row that points to a missing disk file reports -1, without the warning
        // ExistingArchiveFile would show.
        const QFileInfo file(GetArchiveFilePath(fileId));
        return file.exists() ? file.size() : -1;
    }
    // length() of a value is read from its header by both servers: the body stays where it is.
    QSqlQuery row =
        FsExec(facts.archived ? u"select length(file_body) from files_arh where file_id = :id"_s
                              : u"select length(file_body) from files where file_id = :id"_s,
               {{u"id"_s, fileId}});
    // A null length means no body and gives -1, while an empty body gives 0.
    return row.next() && !row.isNull(0) ? row.value(0).toLongLong() : -1;
}

bool IsStoredFileOnDisk(qint64 fileId)
{
    QSqlQuery row =
        FsExec(u"select move_hdd from files_arh where file_id = :id"_s, {{u"id"_s, fileId}});
    // Only files_arh is asked; no row or a null move_hdd means the body is not on disk.
    return row.next() && row.value(0).toString().trimmed() == u"Y"_s;
}

} // namespace tarn
