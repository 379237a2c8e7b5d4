#pragma once

#include <QString>

namespace tarn {

class TXMLDocHelper;

// The tests the importers put to a received file before they take a package. Names are
// compared without regard to case and without the folder; an extension is the name's text from
// its last "." on, the dot included, so ".htm" matches ".HTM" and ".html" does not.

bool FileNameBeginsWith(const QString &path, QChar letter);
// '' when the name has no ".".
QString FileExtension(const QString &path);
bool HasFileExtension(const QString &path, const QString &extension);
// The file's first 7 bytes are "{\rtf1\" in either case; a shorter file is not. Throws
// EFileError when the file cannot be opened.
bool BeginsAsRtf(const QString &path);
// Loads the file without validation and without raising on a parse error; true when it
// loaded with a document element (a file that is no XML is simply not taken, after reading
// its first bytes).
bool LoadXmlQuietly(TXMLDocHelper &doc, const QString &path);

} // namespace tarn
