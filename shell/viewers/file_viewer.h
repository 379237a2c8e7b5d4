#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tarn {

class TfrmCRPEPreview;

// What the program's own windows make of a file, told by its content and never by its name
// (a received name may say anything).
enum class TFileViewKind {
    Pdf,           // shown as it is
    Picture,       // a format Qt's image readers know: the picture window
    WordProcessor, // a document of the office allow-list (DOC, DOCX, RTF, ODT)
    Html,          // HTML
    Text,          // plain text: UTF-8, UTF-16 with its mark, else Windows-1251
    None,          // nothing here shows it
};
TFileViewKind FileViewKindOf(const QString &fileName);

// Writes a file that is not on disk yet (a document's body the database keeps) into folder, a
// private folder of the viewer's that goes with the viewer, and names it there; empty when there
// is none. Called on the viewer's worker, which has a data module of its own; cancelled is the
// box's "Отмена", to be asked while the file is written (true: EAbort).
using TFileFetch =
    std::function<QString(const QString &folder, const std::function<bool()> &cancelled)>;

// The program's one viewer of a document's files (letters, unknown files, transit files,
// files of reports). Shown modally inside the program: a PDF in the preview window ("Печать",
// "Экспорт" to PDF, "В приложении"); a word-processor document, HTML or text converted
// to PDF by the headless office suite first; a picture in the picture window; anything else in
// the box TfrmNoViewer, which offers "Сохранить файл на диске". Telling the kind, converting and
// opening run on a worker behind the progress window "Подготовка документа к просмотру" with
// "Отмена". title names the window (the file's name when empty). The caller may remove the file
// once this returns: the desktop's application is only ever given a copy. Throws what the
// conversion throws (EInfoException without the office suite). GUI thread.
void ShowFileInProgram(const QString &fileName, const QString &title = {});
// The same for the file fetch writes, fetched on that worker too, behind the same box and
// "Отмена", whatever its size; the file is renamed, never copied, where the suite needs another
// name, and goes with the viewer. False when the user cancelled or there was no file.
bool ShowFetchedFileInProgram(const TFileFetch &fetch, const QString &title = {});
// Fetches the file on the viewer's worker, behind the same box and "Отмена" as
// ShowFetchedFileInProgram, into a private folder of the viewer's, and then hands it to open
// on this thread: for the windows that show a file of one kind themselves. The file and its
// folder are removed when open returns or throws. False when the user cancelled or fetch wrote
// nothing, and open is not called.
bool OpenFetchedFile(const TFileFetch &fetch, const std::function<void(const QString &)> &open);
// Prints a word-processor document on the default printer without asking (TOfficeSuite::Print,
// ERefusal naming the way to a PDF when there is none), on a worker behind "Печать документа";
// any other file is shown as ShowFileInProgram shows it, to be printed from its window.
void PrintFileInProgram(const QString &fileName);
// The same for the file fetch writes, fetched on the print's worker. False when the user
// cancelled or there was no file.
bool PrintFetchedFileInProgram(const TFileFetch &fetch);
// The preview window of a file of kind Pdf, WordProcessor, Html or Text, ready to be shown
// (converted already); EInfoException for any other kind.
std::unique_ptr<TfrmCRPEPreview> PrepareFilePreview(const QString &fileName,
                                                    const QString &title = {});
// Saves the stored file as target (SaveStoredFileAs, its signature too with writeSign) on a
// worker behind the progress window "Сохранение файла", so a file of hundreds of megabytes
// leaves the window answering. "Отмена" leaves nothing at target: what was written meanwhile is
// removed. False when the user cancelled; throws what SaveStoredFileAs throws. GUI thread.
bool SaveStoredFileWithProgress(qint64 fileId, const QString &target, bool writeSign = false);
// Hands a copy of the file to the desktop's application (HandFileToDesktop), from a private
// folder of the run, readable by the user alone, that stays until the program ends: the
// application reads it in its own time. A hand-over that cannot start is said in the box
// "Файл <file> невозможно открыть.".
void HandCopyToDesktop(const QString &fileName);

} // namespace tarn
