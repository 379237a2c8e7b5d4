#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarn {

// What the document manager needs of the libraries above it, handed to TDocManager when it is
// made: the program's parts come from the composition root, a test's are its own. An unset
// member is a part this program does not have: what the user asked for refuses with a message
// naming it and changes no document; what only tidies up is skipped.

// Writes a document's file (and its signature beside it) into folder, readable by the user
// alone, and names it there; empty when the document has none. cancelled is asked between the
// chunks of the body: true ends it (EAbort). Any thread with a data module of its own.
using TDocFileFetch =
    std::function<QString(const QString &folder, const std::function<bool()> &cancelled)>;

// The windows documents are shown and printed in. GUI thread.
struct TDocPresenter
{
    // Makes the document current in the main view and selects the first node of its category
    // tree with the id.
    std::function<void(int docId, int categoryNode)> ShowDocumentInMainView;
    // Closes the view that holds the dealer-report toolbar while a dealer report is shown.
    std::function<void()> CloseDealerReportView;
    // A received HTML letter (fetch writes it, its style sheet beside it under its name when
    // there is one) in the modal preview; preview false prints it with footer as the page
    // footer. Fetched, checked and read as ShowFile fetches, behind the same window and
    // "Отмена". False when the user cancelled or there was no file: nothing was shown.
    std::function<bool(const TDocFileFetch &fetch, bool preview, const QString &footer)>
        ShowHTMLPreview;
    // A report (platform/report) in the modal preview window; its export shows warning first.
    std::function<void(const QString &reportFile, const QString &title, const QString &warning)>
        PreviewReport;
    // The report printed on the default printer.
    std::function<void(const QString &reportFile, const QString &title)> PrintReport;
    // A picture fetch writes in the picture window, fetched as ShowFile fetches, behind the
    // same window and "Отмена". False when the user cancelled or there was no file.
    std::function<bool(const TDocFileFetch &fetch)> ShowGraphicDocument;
    // The registry report window of a "RESTREP" document, its archive taken out and unpacked
    // as OpenFetched takes a file out. False when the user cancelled: nothing was shown.
    std::function<bool(int docId)> ShowReestrReport;
    // A received report package unpacked in folder, shown modally by its kind: 0 holdings
    // ("IS401"), 1 operations ("IS411"), 2 transfers of a trading session ("MS140").
    std::function<void(int docId, const QString &folder, int kind)> ShowReportView;
    // The trust managers' holdings ("IS4A1") unpacked in folder, shown modally.
    std::function<void(int docId, const QString &folder)> ShowReportViewIS4A1;
    // Shows a document's file in the program's own viewer, modally; with print, prints it on
    // the default printer without asking where it can (else shows it, to be printed from its
    // window). The viewer calls fetch on a worker of its own, behind its progress window, into
    // a folder of its own that goes with it: a large body holds no window. False when the user
    // cancelled or there was no file: nothing was shown.
    std::function<bool(const TDocFileFetch &fetch, bool print)> ShowFile;
    // Calls fetch on the viewer's worker, behind the same window and "Отмена" as ShowFile,
    // into a private folder of the viewer's, and then hands what fetch named to open on this
    // thread: for what a window of the program shows from the fetched files (a report package
    // unpacked). The folder goes when open returns or throws. False when the user cancelled or
    // fetch named nothing, and open is not called.
    std::function<bool(const TDocFileFetch &fetch, const std::function<void(const QString &)> &open)>
        OpenFetched;

    // The transit document of an XML-viewed type in its print view; preview false prints it.
    std::function<void(int docId, bool preview)> ShowXMLDocument;
    // The read-only quick view of an order or corporate-action document put into box (not
    // owned).
    std::function<void(int docId, QWidget *box)> ShowOrderPreview;
    // The modal dialog importing orders of a trading day's exchange agreements.
    std::function<void()> ShowImportFromRTSDialog;
};

// The document written to and read from files in the exchange's formats. Any thread the
// manager runs on.
struct TDocFileFormats
{
    // Writes the document as XML; showMessage tells the user where it went. Throws on failure.
    std::function<void(int docId, const QString &fileName, bool showMessage)> DocToXMLFile;
    // Transforms xmlFile by xslFile into outFile, written in Windows-1251.
    std::function<void(const QString &xmlFile, const QString &xslFile, const QString &outFile)>
        TransformXMLFile;
    // Loads an XML document file into the database; the new doc id.
    std::function<int(const QString &fileName, bool checkDuplicates)> LoadDocumentFromXML;
    // Orders that share one DBF template written into one DBF file; false when there was
    // nothing to write.
    std::function<bool(const QString &fileName, const QList<int> &docIds)> ExportToDBF;
};

// The owner lists of orders 62 and corporate actions, on the calling thread's connection and
// transaction.
struct TOwnerListOperations
{
    // Copies the owner list of one order-62 document into another whose header row exists.
    std::function<void(int sourceDocId, int targetDocId)> CopyOwnerList;
    // Empties the owner list of an order (register lists, rest and header rows).
    std::function<void(int docId)> ClearOwnerList;
    // Copies the clients of the source list whose shareholder_code is one of codes into a new
    // "ADD" register list of the target list.
    std::function<void(int sourceDocId, int targetDocId, const QStringList &codes)>
        CopyShareholdersToAmendedList;
    // The only depo account of the corporate action with the required code form, and the
    // security of its newest notice when that lists one security that is not a share; empty
    // when there is none.
    std::function<QString(int corpActionId)> CorpActionAccountCode;
    std::function<QString(int corpActionId)> CorpActionSecurityCode;
};

struct TDocManagerParts
{
    TDocPresenter Presenter;
    TDocFileFormats Formats;
    TOwnerListOperations OwnerLists;
};

} // namespace tarn
