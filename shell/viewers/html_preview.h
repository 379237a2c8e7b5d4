#pragma once

#include "file_viewer.h"

#include <exchange/importers/html_meta.h>

#include <QDialog>
#include <QTextBrowser>

#include <functional>
#include <memory>

class QToolBar;

namespace Ui {
class TfrmHTMLPreview;
}

namespace tarn {

class THTMLPreviewLentToolbar;

// What the window shows of a file it is to show: the file, its META orientation (empty:
// portrait) and margins, and its text read in its charset.
struct THTMLPreviewPage
{
    QString htmlFile;
    QString orientation = QStringLiteral("portrait");
    THTMLMargins margins;
    QString text;
};
// Writes the file to show as TfrmHTMLPreview::BuildHTML does and reads its page: any thread,
// for a worker, so that a large letter is read, checked and decoded off the window's thread.
// The file is the caller's to remove (the window shown on it does). cancelled (may be empty)
// is asked between the writing and the reading: true ends it (EAbort), the file removed.
THTMLPreviewPage PrepareHTMLPreviewPage(const QString &xmlFile, const QString &xslFile,
                                        const std::function<bool()> &cancelled = {});

// A text browser that reads nothing outside one folder: the shown page, its pictures and style
// sheets come from files inside the folder (links resolved); anything else, a remote address
// included, is an empty resource. QTextDocument would read a local file itself when a loader
// answers null, so a refusal is an empty, non-null value. Runs no scripts (it has none); links
// inside the page only scroll to their anchors.
class THTMLFolderBrowser final : public QTextBrowser
{
public:
    explicit THTMLFolderBrowser(QWidget *parent = nullptr);

    // The folder whose files may be read; the shown file must lie in it.
    void SetFolder(const QString &folder);
    // It, as its canonical path.
    const QString &Folder() const { return m_folder; }
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_folder;
};

// "Просмотр документа": an XML document shown as HTML through its style sheet, saved and
// printed. The HTML is written beside the source under a name of its own and removed with the
// window. Printing lays the shown document out on pages through platform/report with the
// document's META orientation and margins (inches) and the caller's header and footer codes.
class TfrmHTMLPreview final : public QDialog
{
public:
    explicit TfrmHTMLPreview(QWidget *parent = nullptr);
    ~TfrmHTMLPreview() override;

    // The source and its style sheet (a file name or the style sheet's text; empty: none).
    void SetSource(const QString &xmlFile, const QString &xslFile);
    void SetPageTexts(const QString &footer, const QString &header);
    // Asked before printing from the print button; false prints nothing.
    void SetBeforePrint(std::function<bool(TfrmHTMLPreview &)> beforePrint);

    // Writes the file to show: the transformation with a style sheet (".html"), else the
    // source's bytes (".xml"); a source that does not load or transform is shown as HTML
    // unchanged (".html"). The name is the source's, made unique beside it.
    void BuildHTML();
    // Shows HTMLFileName, reading its orientation and margins again.
    void NavigateToHTML();
    // Shows a page made for the source (PrepareHTMLPreviewPage); the window takes its file.
    void ShowPage(THTMLPreviewPage page);
    // Prints the shown document on the printer AskReportPrinter gives, by the program's print
    // road (PrintPagesWithProgress: laid out anew on a worker, "Отмена" in the progress
    // window); a failure is shown to the user. False when nothing was printed.
    bool PrintDocument();
    // The pane of the document list: no tool dock, no frame.
    void SetEmbedded();
    // Docks a caller's toolbar right after the window's own tools while the window lives; it
    // goes back to its main window's area (or former parent) and visibility afterwards. One at
    // a time: a second call gives the first back.
    void LendToolbar(QToolBar &toolbar);

    const QString &HTMLFileName() const { return m_htmlFileName; }
    const QString &Orientation() const { return m_orientation; }
    const THTMLMargins &Margins() const { return m_margins; }
    THTMLFolderBrowser &Browser() const { return *m_browser; }

    // Where "Сохранить как" writes, and with which filter (0 HTML, 1 XML, 2 any); by default
    // the save dialog, which proposes the source's own kind and name (a letter "i1218.htm" as
    // HTML under that name, a document "notice.xml" as XML). An empty name saves nothing.
    std::function<QString(int &filter)> askSaveFile;
    // Copies the shown HTML (filter 0) or the source (other filters) to the file.
    void SaveAs(const QString &fileName, int filter);

private:
    void saveAsClicked();
    void printClicked();

    std::unique_ptr<Ui::TfrmHTMLPreview> ui;
    THTMLFolderBrowser *m_browser = nullptr;
    QString m_xmlFileName;
    QString m_xslFileName;
    QString m_orientation = QStringLiteral("portrait");
    QString m_footerText;
    QString m_headerText;
    THTMLMargins m_margins;
    std::function<bool(TfrmHTMLPreview &)> m_beforePrint;
    QString m_htmlFileName;
    // Last: given back before the window's children go.
    std::unique_ptr<THTMLPreviewLentToolbar> m_lentToolbar;
};

// The module's operations (what RegisterHTMLPreview installs). ShowHTMLPreview: preview shows the
// window modally, otherwise the document is printed at once without showing it; the footer
// (page codes of platform/report) goes on every page. CreateHTMLPreviewPane: the embedded pane,
// owned by the caller.
void ShowHTMLPreview(const QString &xmlFile, const QString &xslFile, bool preview,
                     const QString &footer, const QString &header = {},
                     QToolBar *toolbar = nullptr);
// The same for a received letter fetch writes (its style sheet beside it under its name, when
// there is one): fetched, checked and read on the file viewer's worker behind its box and
// "Отмена" (OpenFetchedFile), then shown or printed. False when the user cancelled or there was
// no file.
bool ShowFetchedHTMLPreview(const TFileFetch &fetch, bool preview, const QString &footer);
// Closes the window that holds the toolbar lent to it; nothing when the toolbar is at home.
void CloseViewHoldingToolbar(QToolBar &toolbar);
std::unique_ptr<QWidget> CreateHTMLPreviewPane(const QString &xmlFile, const QString &xslFile);

// Installs HTMLPreviewServices().ShowHTMLPreview and PreviewPaneServices().CreateHTMLPreviewPane.
void RegisterHTMLPreview();

} // namespace tarn
