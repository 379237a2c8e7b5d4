#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

// Zip archives held in memory (a BLOB column, a decoded text), over libzip. Entry names are
// decoded as the file functions of zip_archive.h decode them: Windows-1251, or UTF-8 where an
// entry is flagged so. Every call opens its own read-only view of the bytes and keeps nothing,
// so the functions are safe on any thread. No password support: archives kept in the database
// are never encrypted.
//
// Data that is not a zip archive, a cut or damaged archive, an entry whose data fails its
// check and an index out of range throw EZipError. Empty data is an archive without entries.

// The number of entries, folder entries ("dir/") included.
int GetZipEntryCount(const QByteArray &archive);
// The stored path and name of entry index (0-based).
QString GetZipEntryName(const QByteArray &archive, int index);
// The most an entry is unpacked to in memory. A few kilobytes of archive can unpack to
// gigabytes (a compressed run of zeros), so an entry is never trusted to be small.
inline constexpr qint64 kMaxUnzippedEntryBytes = qint64(512) * 1024 * 1024;

// The whole content of entry index. A folder entry throws EZipError; so does an entry that
// unpacks to more than maxBytes, before more than that is held.
QByteArray UnzipEntryToBytes(const QByteArray &archive, int index,
                             qint64 maxBytes = kMaxUnzippedEntryBytes);

// An archive of one entry: the file, stored under its own name without a path, as ZipFile()
// writes it. A missing or unreadable file (or a folder) throws EFileError.
QByteArray ZipFileToBytes(const QString &fileName);

} // namespace tarn
