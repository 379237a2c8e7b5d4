#pragma once

#include "preview_pages.h"
#include "print_run.h"

#include <platform/report/report.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QPrinter;
class QPrintPreviewWidget;

namespace Ui {
class TfrmCRPEPreview;
}

namespace tarn {

class TPdfPageView;

// Where a report is printed: the printer (or the PDF file) the user chose in the print dialog,
// or nothing when the dialog was cancelled. Tests install one that names a PDF file or a
// printer of their own and asks nothing.
using TReportPrinterFactory = std::function<std::optional<TPrintTarget>()>;
// Installs factory (empty: the print dialog again) and hands back the previous one.
TReportPrinterFactory SetReportPrinterFactory(TReportPrinterFactory factory);
// The target of the factory, else of the print dialog (nothing when cancelled), whose page
// range goes up to pageCount when that is known (above 0). The report preview's print button
// and the HTML preview print through it.
std::optional<TPrintTarget> AskReportPrinter(QWidget *parent, int pageCount = 0);
// The system's default printer, asked nothing; nothing when none is set up. Tests install a
// factory (empty: the system's again); the previous one is handed back.
TReportPrinterFactory SetDefaultReportPrinterFactory(TReportPrinterFactory factory);
std::optional<TPrintTarget> DefaultReportPrinter();

// The report preview "Просмотр отчета": the pages of a report in a QPrintPreviewWidget, or of
// a file shown as its PDF in a TPdfPageView (which draws only what the window shows, in tiles on
// a thread of its own at the screen's resolution for the zoom shown, keeping a bounded few:
// memory grows neither with the pages nor with their size), with the
// toolbar's zoom (the fit and width modes, the actual size
// and the 13 items of the list), page moves ("%d из %d"), printing and the PDF export; a file
// also offers "В приложении", a copy handed to the desktop's application. It opens at
// the page's width showing the top of the first page, and keeps that top while the window
// finds its size, until the user scrolls or turns a page. Embedded, the toolbar is hidden.
// Pages that cannot be laid out are reported in a box once the window shows (the log alone
// would leave the user an empty page).
class TfrmCRPEPreview final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCRPEPreview(TReport report, QWidget *parent = nullptr);
    explicit TfrmCRPEPreview(std::unique_ptr<IPreviewPages> pages, QWidget *parent = nullptr);
    ~TfrmCRPEPreview() override;

    // The report shown; an empty one when the window shows a file.
    const TReport &Report() const;
    const IPreviewPages &Pages() const { return *m_pages; }
    int PageCount() const { return m_pageCount; }
    int CurrentPage() const;
    // The report's page view; a PDF file's is PdfView() (exactly one of them is there).
    QPrintPreviewWidget &Preview() const { return *m_preview; }
    TPdfPageView *PdfView() const { return m_pdfView; }
    // The scroll area the pages are shown in.
    QAbstractScrollArea *PageView() const { return m_view; }
    // The toolbar hidden: what the list's preview pane shows.
    void SetEmbedded();
    // "Печать": prints on the printer of the printer factory (the print dialog by default), as
    // PrintReportOn. A failure is said: a page of a file that cannot be drawn in the box under
    // the file's name with the save offer, anything else in a warning. False when the dialog or
    // the print was cancelled, or the print failed.
    bool PrintReport();
    // Prints on the target by the program's print road (PrintPagesWithProgress): on a worker
    // behind the progress window with "Отмена", the pages in the report's own orientation,
    // through a spool in the session's folder. False when the user cancelled; throws what the
    // print throws.
    bool PrintReportOn(const TPrintTarget &target) const;
    // Why the pages could not be laid out; empty when they were.
    const QString &RenderError() const { return m_renderError; }
    // The export warning (when there is one), then the PDF file askExportFile names.
    void ExportReport();
    // Where the export goes; by default a save dialog in the user's last folder of PDF exports,
    // proposing ProposedExportName.
    std::function<QString()> askExportFile;
    // The name the export proposes: the file's own with ".pdf", or the report's title.
    QString ProposedExportName() const;
    // "В приложении": a copy of the file for the desktop's application.
    void OpenInApplication();
    // Whether the top of the first page is still kept in view.
    bool KeepsFirstPageTop() const { return m_keepTop; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFirstPageTop();
    void paintPages(QPrinter *printer);
    void reportRenderError();
    void updatePageState();
    void goToPage(int page);
    void chooseZoom(int index);
    void setFitMode();
    void setWidthMode();
    void setActualSize();
    void syncZoomList();
    void setZoom(int mode, double factor);

    std::unique_ptr<Ui::TfrmCRPEPreview> ui;
    std::unique_ptr<IPreviewPages> m_pages;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr; // a report's
    TPdfPageView *m_pdfView = nullptr;        // a PDF file's
    QAbstractScrollArea *m_view = nullptr;    // the page view of either
    int m_pageCount = 1;
    bool m_syncingZoom = false;
    bool m_keepTop = true;
    QString m_renderError;
    bool m_renderErrorShown = false;
};

// The module's operations over report files: PreviewReport shows the report modally, its
// export showing warning first; PrepareReport loads it into a window that is not shown;
// ShowReportPreviewModal shows a prepared one; PrintReportAndFree prints it on the default
// printer without a dialog (ERefusal pointing to the preview when there is none);
// CreateReportPreview makes the
// embedded one, logging and swallowing load errors (null then).
void PreviewReport(const QString &reportFile, const QString &title, const QString &warning);
std::unique_ptr<TfrmCRPEPreview> PrepareReport(const QString &reportFile, const QString &title,
                                               const QString &warning);
void ShowReportPreviewModal(std::unique_ptr<TfrmCRPEPreview> report);
void PrintReportAndFree(std::unique_ptr<TfrmCRPEPreview> report);
std::unique_ptr<QWidget> CreateReportPreview(const QString &reportFile, const QString &title,
                                             const QString &warning);

// Installs PreviewPaneServices().CreateReportPreview.
void RegisterReportPreview();

} // namespace tarn
