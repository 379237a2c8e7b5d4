#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// Zip archives over libzip. Entry names are Windows-1251 on disk (what the depository's
// packages carry); an entry flagged UTF-8 is read as UTF-8. Every call opens its own archive
// handle, so the functions are safe to call from several threads at once.
//
// Results: 0 or a count on success, kZipDamaged for a damaged archive (or an incomplete
// extraction), kZipIncomplete for a cut or multi-part archive. Other failures (a missing
// input file, a write error, an entry name that would leave the target folder) throw
// EZipError or EFileError naming the file.

inline constexpr int kZipDamaged = -1;
inline constexpr int kZipIncomplete = -2;

// ZipFiles() with FileName alone.
int ZipFile(const QString &fileName, const QString &zipName, bool storePaths = false,
            const QString &password = {});
// Replaces zipName by a new archive of the files (no recursion into folders); folders are
// stored only with storePaths; an empty password means none. Returns 0.
int ZipFiles(const QStringList &files, const QString &zipName, bool storePaths = false,
             const QString &password = {});

// Clears list and fills it with every entry's stored path and name. Returns 0.
int GetZipFullNames(const QString &zipName, QStringList &list);
// Clears list and fills it with every entry's file name (without folder). Returns the number
// of entries, kZipDamaged or kZipIncomplete.
int GetZipFileNames(const QString &zipName, QStringList &list);
int ListZipFileNames(const QString &zipName, QStringList &list);

// Extracts every entry into destDir (created with its parents), overwriting, recreating the
// stored folders. Returns 0 when every entry was extracted, kZipDamaged when fewer were or the
// archive is damaged, kZipIncomplete for a cut archive. An entry whose name is absolute or
// would land outside destDir is refused: nothing of it is written.
int UnzipAll(const QString &zipName, const QString &destDir, const QString &password = {});
// Extracts the one entry (matched by its stored name, or by its file name) into destDir.
// True when exactly one file was extracted.
bool UnzipFile(const QString &zipName, const QString &entryName, const QString &destDir,
               const QString &password = {});

} // namespace tarn
