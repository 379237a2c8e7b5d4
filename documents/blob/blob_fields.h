#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

class TDataSet;
class TField;

// Moving BLOB columns (file bodies, signatures, templates, schemas) of a dataset's current row
// to and from disk files, optionally as a zip archive of exactly one entry (the file under its
// own name, no path); copying and comparing such columns; files as hexadecimal text.
// Stateless; callable from any thread on datasets that thread owns.
//
// Reading a BLOB needs no edit state here, so the helpers that only read (SaveBlobToFile,
// ExportBlobToFile, SaveZippedBlobToFile, and the source of CopyBlobField) leave the dataset's
// state as it was. A helper that writes puts a browsing dataset into edit state and posts the
// row itself; if anything fails before that post succeeds, it cancels the edit it started.

// Result codes of the helpers that return one.
inline constexpr int kBlobNoErrors = 0;
inline constexpr int kBlobTableNotActive = 1;
inline constexpr int kBlobFieldNotFound = 2;

// The file replaces the field's value. The file is read first, so a missing or unreadable one
// throws EFileError whatever the dataset. Database failures throw EDatabaseError.
int LoadBlobFromFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName);
// As LoadBlobFromFile with the file zipped into a one-entry archive; also sets a field
// "compressed", when the dataset has one, to "Y" in the same row write. Codes 1 and 2 throw
// Exception with BlobErrorCodeName of the code.
void LoadBlobFromFileZipped(TDataSet &dataSet, const QString &fileName, const QString &fieldName);

// The field's value is written to the file, which is created (or emptied) first, so it exists
// even when the result is 1 or 2. A null value gives an empty file. File failures throw
// EFileError.
int SaveBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName);
// The same as SaveBlobToFile: the two differed only in how they ended an edit, and reading
// needs none here.
int ExportBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName);
// The one entry of the archive in the field is written to the file, which is created (or
// emptied) first and stays, possibly empty, when this fails. Opens a closed dataset. A missing
// field, a null one and an archive of other than one entry throw Exception or EZipError with
// the user's texts.
void SaveZippedBlobToFile(TDataSet &dataSet, const QString &fileName, const QString &fieldName);

// The source field's value (null included) replaces the destination's; the source is only read.
int CopyBlobField(TDataSet &source, const QString &sourceField, TDataSet &dest,
                  const QString &destField);

// The content of the one entry of the archive in the field. An archive of other than one entry
// (an empty or null field included) throws EZipError "Более одного файла в ZIP!"; data that
// is no archive throws EZipError.
QByteArray UnzipBlobToStream(const TField &field);
// Whether the single entries of the two archives have equal content (names, dates and
// compression may differ). Throws as UnzipBlobToStream.
bool SameZippedBlobs(const TField &a, const TField &b);

// Throws Exception "BLOB error: " + BlobErrorText(code) when code is not 0.
void CheckBlobError(int code);
// "ERROR_NOERRORS", "ERROR_TABLE_NOT_ACTIVE", "ERROR_FIELD_NOT_FOUND"; empty for other codes.
QString BlobErrorCodeName(int code);
QString BlobErrorText(int code);

// A name for a temporary zip archive of fileName: its folder and base name with ".zip",
// made unique ("-1", "-2" ... before the extension), so it is never the file itself nor any
// existing file. Not reserved: a caller creates it exclusively (QIODevice::NewOnly).
QString GetTempZipName(const QString &fileName);

// Writes the bytes of hexText (pairs of hexadecimal digits, either case; a pair that is not
// hexadecimal gives 0; an odd last digit is ignored) to targetName, replacing it whole. With
// zipped, the bytes are a zip archive of exactly one entry and its content is written; the
// entry's own name is never used. Another number of entries throws EZipError "В архиве вместо
// ожидаемого одного файла оказалось N"; a damaged archive EZipError; write failures
// EFileError. The target is replaced only when everything succeeded.
void UnzipSingleFile(const QString &hexText, const QString &targetName, bool zipped);
// The file's bytes, or with zip those of a one-entry archive of it, as upper-case hexadecimal
// text (two digits per byte). A missing file throws EFileError.
QString FileToZipHexStr(const QString &fileName, bool zip);

} // namespace tarn
