#pragma once

#include <platform/report/report.h>

#include <QDialog>

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace Ui {
class TfrmCRPEPreview;
}

namespace tarn {

// Where a report is printed: a printer the user chose in the print dialog, or null when the
// dialog was cancelled. Tests install one that writes a PDF file and asks nothing.
using TReportPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// Installs factory (empty: the print dialog again) and hands back the previous one.
TReportPrinterFactory SetReportPrinterFactory(TReportPrinterFactory factory);
// The printer of the factory, else of the print dialog (null when cancelled). The report
// preview and the HTML preview print through it.
std::unique_ptr<QPrinter> AskReportPrinter(QWidget *parent);

// The report preview "Просмотр отчета": the report's pages in a QPrintPreviewWidget with the
// toolbar's zoom (the fit and width modes, the actual size and the 13 items of the list),
// page moves ("%d из %d"), printing and the PDF export. Embedded, the toolbar is hidden.
class TfrmCRPEPreview final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCRPEPreview(TReport report, QWidget *parent = nullptr);
    ~TfrmCRPEPreview() override;

    const TReport &Report() const { return m_report; }
    int PageCount() const { return m_pageCount; }
    int CurrentPage() const;
    QPrintPreviewWidget &Preview() const { return *m_preview; }
    // The toolbar hidden: what the list's preview pane shows.
    void SetEmbedded();
    // Prints through the printer factory (the print dialog by default); the report's own
    // orientation whatever the printer was set to. False when cancelled.
    bool PrintReport();
    // The export warning (when there is one), then the PDF file askExportFile names.
    void ExportReport();
    // Where the export goes; by default a save dialog.
    std::function<QString()> askExportFile;

private:
    void paintPages(QPrinter *printer);
    void updatePageState();
    void goToPage(int page);
    void chooseZoom(int index);
    void setFitMode();
    void setWidthMode();
    void setActualSize();
    void syncZoomList();

    std::unique_ptr<Ui::TfrmCRPEPreview> ui;
    TReport m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    int m_pageCount = 1;
    bool m_syncingZoom = false;
};

// The module's operations over report files (what ShellServices() installs):
// PreviewReport shows the report modally; PrepareReport loads it into a window that is not
// shown; ShowReportPreviewModal shows a prepared one; PrintReportAndFree prints it without a
// dialog's preview; CreateReportPreview makes the embedded one, logging and swallowing errors
// (null then).
void PreviewReport(const QString &reportFile, const QString &title, const QString &warning);
std::unique_ptr<TfrmCRPEPreview> PrepareReport(const QString &reportFile, const QString &title,
                                               const QString &warning);
void ShowReportPreviewModal(std::unique_ptr<TfrmCRPEPreview> report);
void PrintReportAndFree(std::unique_ptr<TfrmCRPEPreview> report);
std::unique_ptr<QWidget> CreateReportPreview(const QString &reportFile, const QString &title,
                                             const QString &warning);

// Installs PreviewReport, PrintReport and CreateReportPreview in ShellServices().
void RegisterReportPreview();

} // namespace tarn
