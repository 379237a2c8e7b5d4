#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>

#include <functional>

namespace tarn {

// The file store: every file the workstation keeps is a row of table files, linked to
// documents through doc_file. A body lives in its files row, in a files_arh row (archived),
// or in the disk archive (files_arh.move_hdd = "Y"; see file_archive_paths.h); it is the file
// itself, or a one-entry zip of it when files.compressed is "Y". A detached signature of a
// file "x.ext" on disk is "x.SGN" (an existing one is found whatever the case of ".SGN").
//
// All calls run on the calling thread's data module and its connection; bodies stream as
// file_body_io.h describes, so what a body costs in memory is bounded whatever its size. A
// file written out of the store is its owner's alone (0600), wherever it is written. Temporary
// files go to private folders of the call's own (beside the target when what is made there is
// renamed into place), never under a fixed name beside the caller's file. Database failures
// throw EDatabaseError, file failures EFileError, zip failures EZipError.

// The extension of detached signature files (kSgnExt).
QString SignFileExt();
// The detached signature of fileName: the existing one whatever the case of its extension
// ("x.sgn" written by another program), else the name a new one gets, fileName with kSgnExt.
QString SignFileOf(const QString &fileName);

// What a new row is labelled with besides its type: the stored name (empty: the file's name
// without folder; at most 255 characters) and the hash (empty: none). Given with the row, they
// are written before its body: on SQLite a later change of the row writes the whole body again,
// through memory.
struct TStoredFileLabels
{
    QString Name;
    QString Hash;
};

// Stores the file as a new row: its name without folder (or labels.Name), the type, the body
// (zipped when mustZip) and with isSigned the signature file beside it. The new id. Any failure
// stores nothing and is thrown with the call's arguments appended to the message.
qint64 AddToFiles(const QString &fileName, const QString &fileType, bool isSigned, bool mustZip,
                  const TStoredFileLabels &labels = {});

// Replaces the body (and with isSigned the signature) of a stored file wherever its body
// lives, so ExtractStoredFile reads the new one. compressed is not changed: pass mustZip as
// the row's form. A missing row throws Exception.
void UpdateStoredFile(qint64 fileId, const QString &fileName, bool isSigned, bool mustZip);
// Replaces files.file_sign with the bytes of signFileName.
void UpdateStoredFileSign(qint64 fileId, const QString &signFileName);

// A new live row (body in files) with the type, name, form, body and optionally signature of
// the stored file, wherever its body lives. Throws Exception "Не найден files.FileId = N".
qint64 CopyStoredFile(qint64 fileId, bool withSign);

// Writes the body of the stored file to target (replacing it whole), unzipped when unzip and
// the body is zipped, and with writeSign its signature, when there is one, to target with the
// extension ".SGN". An unknown id throws Exception "Нет записи о сохраненном файле
// (file_id = N)" and writes nothing. A body whose disk-archive file is missing shows a warning
// naming it and throws EAbort. cancelled (may be empty) is asked between the chunks of a body
// the database keeps: true ends the extraction (EAbort), target left as it was.
void ExtractStoredFile(qint64 fileId, const QString &target, bool unzip, bool writeSign,
                       const std::function<bool()> &cancelled = {});
void ExtractDocFile(qint64 docId, TDocFileRelation relation, const QString &target, bool unzip,
                    bool writeSign, const std::function<bool()> &cancelled = {});

// Writes what the stored file holds as target, the user's copy of it (its folder made when
// missing): a zipped body unpacked to its first file entry, whatever the entries' number, a
// plain body as it is; with writeSign the signature, when stored with one, as target with the
// extension ".SGN". The body's form is read by a select of its own and the body streams. Entry
// names never reach target's folder, and an archive with a name that would leave its folder is
// refused (EZipError) before anything is written. An unknown id throws Exception.
void SaveStoredFileAs(qint64 fileId, const QString &target, bool writeSign = false);

// The one file of the document with the relation. None throws Exception "Не найдено файлов,
// соответствующих документу", several "Слишком много файлов".
qint64 GetDocFileId(qint64 docId, TDocFileRelation relation);

// files.file_name of the row; "-1" when there is no row.
QString GetStoredFileName(qint64 fileId);
// The temporary folder (setting TempDir) and the file's stored name reduced to a plain file
// name; a unique "~file.tmp" there when it has none.
QString GetStoredFileTempName(qint64 fileId);
// Whether the body lives in the disk archive.
bool IsStoredFileOnDisk(qint64 fileId);
// The bytes the body takes where it lives (the zip's when it is stored zipped), told without
// reading it; -1 when there is no row or no body.
qint64 StoredFileBodyBytes(qint64 fileId);

} // namespace tarn
