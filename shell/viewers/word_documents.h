#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

class TDataSet;

// How the office suite reads a document it converts.
enum class TOfficeImport {
    ByContent, // a word-processor document of the office allow-list, read as its content says
    Html,      // read by the word processor's HTML filter, whatever the content
    Text,      // plain text in UTF-8, whatever the content
};

// The desktop's office suite run headless (LibreOffice's "soffice"): it converts
// word-processor documents to PDF without a window, and prints them by converting them first.
// Every run is a TOfficeSandbox: no network, nothing of the machine but the system's programs,
// the one document and the folder of its PDF; limited in memory and time, ended with the
// program or on cancel. Nothing of a document is ever run or fetched: each run gets a fresh
// profile inside the sandbox with macro security "very high", macros disabled and links to
// untrusted places blocked, the program is started through QProcess with its arguments (no
// shell), and the document is always a local path, never an address of a macro. Only
// documents of the office allow-list (OfficeFileKindOf), or documents read through a filter
// named here, are given to it. Each call waits for the suite; any thread.
class TOfficeSuite final
{
public:
    // Asked while the suite runs: true ends it (EAbort).
    using TCancelled = std::function<bool()>;
    // Told, while a print runs, how far in percent (below 0 while not known) and the stage.
    using TProgress = std::function<void(int percent, const QString &stage)>;

    // The suite's program on PATH; empty when none is installed.
    static QString Program();
    // Prints the document on the printer without asking, as the word processor's own print
    // command does: converted to PDF, then its pages drawn into a spool in the session's
    // folder and handed to the printing system (TPrintSpool), on the system's default printer
    // when printer is empty (the one the print dialogs of the program offer first). cancelled
    // is heard while the suite converts, while the pages are drawn and while the spool is
    // handed over; progress (may be empty) hears the stage (conversion, drawing with the pages
    // drawn of the whole, sending). Throws ERefusal when there is no printer to print on,
    // EInfoException when the suite is missing or the file is no document of the list,
    // EOfficeSandboxUnavailable without a sandbox, EAbort when cancelled, EOfficeConversionError
    // when the suite did not convert it, EPdfReadError or EPdfPageNotPrinted when its PDF cannot be
    // read or a page of it cannot be drawn (nothing is then handed to the printer).
    static void Print(const QString &fileName, const QString &printer = {},
                      const TCancelled &cancelled = {}, const TProgress &progress = {});
    // Throws EOfficeConversionError (Size) when the file is larger than the suite is given.
    static void RequireConvertibleSize(const QString &fileName);
    // The system's default printer; empty when none is set up.
    static QString DefaultPrinter();
    // The printer Print prints the document on; throws as Print before anything runs.
    static QString PrinterFor(const QString &fileName, const QString &printer = {});
    // Converts the document to PDF in outFolder; returns the PDF's name. Throws as Print
    // (ByContent refuses a file that is no document of the allow-list; a file larger than
    // OfficeLimits().inputBytes is refused before the suite starts).
    static QString ConvertToPdf(const QString &fileName, const QString &outFolder,
                                TOfficeImport import = TOfficeImport::ByContent,
                                const TCancelled &cancelled = {});

    // How Print hands the converted PDF to the printer. Tests install one that keeps the PDF
    // where a printer would print; empty: the default, the PDF's pages on that printer.
    using TPdfPrinter = std::function<void(const QString &pdfFile, const QString &printer)>;
    static TPdfPrinter SetPdfPrinter(TPdfPrinter printer);
    // Where DefaultPrinter looks: tests install a machine of their own; empty: the system's.
    using TDefaultPrinterSource = std::function<QString()>;
    static TDefaultPrinterSource SetDefaultPrinterSource(TDefaultPrinterSource source);
};

// Whether the user is done editing a document handed to the desktop's application; true
// stores it. The default asks with a message box; tests install their own.
using TWordEditDone = std::function<bool(const QString &workingFile)>;
TWordEditDone SetWordEditDone(TWordEditDone done);

// Lets the user view or edit the word-processor document in the BLOB field of the dataset's
// current row with the desktop's application. The body is written to a private folder of the
// run under fileName (a plain name; the extension follows the content), with no execute bits
// and, when readOnly, no write bit. A body that is no document of the office allow-list is not
// handed over (EInfoException). Without readOnly the user is asked when editing is done, and
// the file goes back into the field (zipped: a one-entry archive) only when its bytes changed.
// An empty field: readOnly or mustExist throw Exception "Содержимое Word документа
// отсутсвует!" before anything is written; otherwise the user starts from an empty RTF
// document. Unless keepTempFile, the working file is removed when nothing reads it any more
// (a read-only view stays until the run's folder goes: the application reads it on its own).
void EditWordDocumentField(TDataSet &dataSet, const QString &fieldName, const QString &fileName,
                           bool readOnly, bool mustExist, bool keepTempFile, bool zipped);

} // namespace tarn
