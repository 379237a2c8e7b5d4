#pragma once

#include <QString>

namespace tarn {

// The word-processor documents the program hands to the desktop's office suite, told by their
// content and never by a stored name: a stored file named ".doc" may be anything, and the
// desktop would pick the application by the name. Everything else is not handed over.
enum class TOfficeFileKind {
    None,        // not a document of the list
    WordBinary,  // an OLE2 compound file (Word 97-2003 ".doc")
    WordOpenXml, // a zip archive with a "word/" part (".docx")
    Rtf,         // "{\rtf"
    OpenDocumentText, // a zip archive whose "mimetype" names an OpenDocument text (".odt")
};

// The kind of the file's content; None for a file that cannot be read.
TOfficeFileKind OfficeFileKindOf(const QString &fileName);
// Whether the file begins as a document of the list and cannot be read as one: an OLE2
// compound file whose directory is damaged, a zip archive that does not open (cut short, say),
// or one holding a word processor's text part with no main part its relations and content
// types name. Such a file is damaged, not of another kind.
bool OfficeFileIsDamaged(const QString &fileName);
// ".doc", ".docx", ".rtf", ".odt"; empty for None.
QString OfficeFileExtension(TOfficeFileKind kind);
// The name the file is handed over under: fileName when its extension is the kind's (case
// ignored), else fileName with the kind's extension added.
QString OfficeFileNameFor(const QString &fileName, TOfficeFileKind kind);

} // namespace tarn
