#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn {

// Zip archives over libzip. Entry names are Windows-1251 on disk (what the depository's
// packages carry) and are written without the UTF-8 flag; an entry flagged UTF-8 is read as
// UTF-8. Every call opens its own archive handle and none keeps state between calls, so the
// functions are safe to call from several threads at once. None changes the current folder.
//
// Results: 0 or a count on success, kZipDamaged for a damaged archive (or an incomplete
// extraction), kZipIncomplete for a cut or multi-part archive. Other failures (a missing
// input file, a write error, an entry name that would leave the target folder) throw
// EZipError or EFileError naming the file. Passwords are Windows-1251 and never appear in a
// message.

inline constexpr int kZipDamaged = -1;
inline constexpr int kZipIncomplete = -2;

// ZipFiles() with FileName alone.
int ZipFile(const QString &fileName, const QString &zipName, bool storePaths = false,
            const QString &password = {});
// Replaces zipName by a new archive of the files (no recursion into folders); folders are
// stored only with storePaths. Without storePaths an entry is the file name; with it, the full
// path without root or drive. The old archive is removed first, the new one is written under
// a temporary name beside it and renamed into place, so after a failure there is no archive
// (and never a half one) under zipName; zipName's folder must exist. An empty list writes
// nothing. A password encrypts with traditional PKWARE encryption (what Info-ZIP and the
// peers read; weak by today's measure); an empty password means none. Returns 0.
int ZipFiles(const QStringList &files, const QString &zipName, bool storePaths = false,
             const QString &password = {});

// Clears list and fills it with every entry's stored path and name, folders ("dir/")
// included. Returns 0, kZipDamaged or kZipIncomplete; a missing archive throws EFileError.
int GetZipFullNames(const QString &zipName, QStringList &list);
// Clears list and fills it with every file entry's file name (without folder; folder entries
// have none and are left out). Returns the number of names, kZipDamaged or kZipIncomplete.
int GetZipFileNames(const QString &zipName, QStringList &list);
int ListZipFileNames(const QString &zipName, QStringList &list);

// Extracts every entry into destDir (created with its parents), overwriting, recreating the
// stored folders. Returns 0 when every entry was extracted, kZipDamaged when fewer were (an
// entry whose data cannot be read, e.g. a wrong password, is skipped and the others stay) or
// the archive is damaged, kZipIncomplete for a cut archive. All names are checked before
// anything is written: one that is absolute, has a ".." part, a backslash, a drive or a
// control character, or leads through a symbolic link out of destDir refuses the whole
// archive with EZipError and nothing is extracted. Each file is written under a temporary
// name and renamed into place, so no half file ever sits under an entry's name. An empty
// destDir throws EArgumentError.
int UnzipAll(const QString &zipName, const QString &destDir, const QString &password = {});

// Caps on what an archive from outside may unpack to.
struct TUnzipLimits
{
    qint64 MaxBytes = 0;
    qint64 MaxEntries = 0;
};
// UnzipAll with caps: more entries (folders included) or more bytes than the entries declare
// refuse the archive before anything is written; bytes written past MaxBytes (an archive that
// understates its sizes) stop it with EZipError, leaving what was written so far.
// cancelled, when set, is asked between the chunks written: true ends the unpacking with
// EAbort, the entry being written left under no name (what was unpacked before stays).
int UnzipAllLimited(const QString &zipName, const QString &destDir, const QString &password,
                    const std::optional<TUnzipLimits> &limits,
                    const std::function<bool()> &cancelled = {});
// Extracts the one entry (matched by its stored name, or else by its file name when exactly
// one entry has it; case ignored) as destDir/<its file name>, overwriting; stored folders are
// not recreated. False when no entry (or more than one by file name) matches or it is a
// folder. A damaged or cut archive, an unreadable entry (wrong password) or an unsafe name
// throws EZipError.
bool UnzipFile(const QString &zipName, const QString &entryName, const QString &destDir,
               const QString &password = {});

} // namespace tarn
