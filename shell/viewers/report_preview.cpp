/*
 * Shows a document's pages in a dialog where the user can page, zoom, print, export or open them
 * elsewhere. The constructor picks one of two views: a PDF view when the pages come with a PDF
 * process, else a print preview that has the pages painted into it. Later methods branch on which
 * view exists, and the toolbar and zoom list are set to match it. Printing works from the pages
 * and a print target, not from what the view has drawn. The free functions at the end build the
 * window for modal, embedded and unseen use.
 */
#include "report_preview.h"

#include "file_viewer.h"
#include "no_viewer_dialog.h"
#include "pdf_page_view.h"
#include "pdf_pages.h"
#include "print_run.h"
#include "print_spool.h"
#include "ui_report_preview.h"

#include <documents/services/preview_services.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <ui/dialogs/file_dialogs.h>

#include <QFileInfo>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QScrollBar>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The order and the wording both matter: chooseZoom takes index 0 as the whole page and index 1 as
// the page width, and reads the others as a number followed by one percent sign. syncZoomList
// finds a percentage by its exact text.
static const char16_t *const kReportZoomItems[] = {
    u"Страница целиком", u"По ширине страницы", u"25%", u"50%", u"75%", u"100%", u"125%",
    u"150%", u"200%", u"250%", u"300%", u"350%", u"400%"};

// Returned by reference, so that the setter and AskReportPrinter work on the same object, which is
// made on first use. Nothing locks it.
static TReportPrinterFactory &reportPrinterFactory()
{
    static TReportPrinterFactory factory;
    return factory;
}

TReportPrinterFactory SetReportPrinterFactory(TReportPrinterFactory factory)
{
    return std::exchange(reportPrinterFactory(), std::move(factory));
}

// An installed factory replaces the dialog altogether, so pageCount then has no effect. Otherwise
// nullopt means the dialog was not accepted, and PrintTargetOf may still throw ERefusal for a
// choice that names no destination.
std::optional<TPrintTarget> AskReportPrinter(QWidget *parent, int pageCount)
{
    if (const TReportPrinterFactory &factory = reportPrinterFactory())
        return factory();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // Setting the limits also enables the dialog's page range choice; with a count of 0 or less
    // the dialog keeps its own defaults.
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return PrintTargetOf(printer);
}

static TReportPrinterFactory &defaultPrinterFactory()
{
    static TReportPrinterFactory factory;
    return factory;
}

TReportPrinterFactory SetDefaultReportPrinterFactory(TReportPrinterFactory factory)
{
    return std::exchange(defaultPrinterFactory(), std::move(factory));
}

std::optional<TPrintTarget> DefaultReportPrinter()
{
    if (const TReportPrinterFactory &factory = defaultPrinterFactory())
        return factory();
    // Named explicitly: a printer object without a printer set up prints nowhere and says
    // nothing.
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return std::nullopt;
    // Only the printer is given, so the target keeps one copy and the full page range.
    return TPrintTarget{name};
}

namespace {

// A report laid out by platform/report.
class TReportPreviewPages final : public IPreviewPages
{
public:
    explicit TReportPreviewPages(TReport report)
        : m_report(std::move(report))
    {
    }

    QString Title() const override { return m_report.title; }
    QString ExportWarning() const override { return m_report.exportWarning; }
    QPageLayout::Orientation Orientation() const override { return m_report.setup.orientation; }
    // The progress callback goes unused, so the spool hears of no drawn pages while a report is
    // printed. It can then stop the job only when the disk is down to the reserve, not by a
    // forecast from the pages drawn so far.
    void PaintPages(QPagedPaintDevice &device, const TPageRange &range,
                    const TPaintCancelled &cancelled, const TPaintProgress &) const override
    {
        tarn::PrintReport(m_report, device, cancelled, range);
    }
    void ExportPdf(const QString &pdfFile) const override { ExportReportToPdf(m_report, pdfFile); }
    // Points into this object, so the pointer is good only as long as the pages are.
    const TReport *Report() const override { return &m_report; }

private:
    TReport m_report;
};

} // namespace

TfrmCRPEPreview::TfrmCRPEPreview(TReport report, QWidget *parent)
    : TfrmCRPEPreview(std::make_unique<TReportPreviewPages>(std::move(report)), parent)
{
}

// The order of the steps counts. The view is made and connected before the first layout, because
// updatePreview asks for the painting at once, while the window is still hidden. An error from
// that painting is kept in m_renderError until showEvent.
TfrmCRPEPreview::TfrmCRPEPreview(std::unique_ptr<IPreviewPages> pages, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmCRPEPreview>()), m_pages(std::move(pages)),
      m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Set before the preview exists, so that its first layout already has the right orientation.
    m_printer->setPageOrientation(m_pages->Orientation());
    if (TPdfProcess *process = m_pages->PdfProcess()) {
        m_pdfView = new TPdfPageView(*process, this);
        m_pdfView->setObjectName(u"CRPE"_s);
        ui->mainLayout->addWidget(m_pdfView, 1);
        m_view = m_pdfView;
        connect(m_pdfView, &TPdfPageView::CurrentPageChanged, this,
                [this] { updatePageState(); });
    } else {
        m_preview = new QPrintPreviewWidget(m_printer.get(), this);
        m_preview->setObjectName(u"CRPE"_s);
        ui->mainLayout->addWidget(m_preview, 1);
        // The page view inside the preview.
        m_view = m_preview->findChild<QGraphicsView *>();
        connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
                [this](QPrinter *printer) { paintPages(printer); });
        connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
            updatePageState();
            if (m_keepTop)
                showFirstPageTop();
        });
    }
    // The view's size settles only after the window shows, and each new size refits the page
    // around the view's centre.
    if (m_view) {
        m_view->viewport()->installEventFilter(this);
        // This signal comes from the user's scroll actions and not from setValue, so
        // showFirstPageTop can move the bar without ending m_keepTop.
        connect(m_view->verticalScrollBar(), &QScrollBar::actionTriggered, this,
                [this] { m_keepTop = false; });
    }
    ui->OpenInAppBtn->setVisible(!m_pages->DesktopFile().isEmpty());
    connect(ui->OpenInAppBtn, &QToolButton::clicked, this, [this] { OpenInApplication(); });
    // Filled before the list's signal is connected: the first item added becomes the current one,
    // and chooseZoom would take that for a user's choice.
    for (const char16_t *item : kReportZoomItems)
        ui->ZoomComboBox->addItem(QString::fromUtf16(item));
    connect(ui->CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->PrintReportBtn, &QToolButton::clicked, this, [this] { PrintReport(); });
    connect(ui->ExportBtn, &QToolButton::clicked, this, [this] { ExportReport(); });
    connect(ui->ZoomToFitButton, &QToolButton::clicked, this, [this] { setFitMode(); });
    connect(ui->ZoomToWidthButton, &QToolButton::clicked, this, [this] { setWidthMode(); });
    connect(ui->ActualSizeButton, &QToolButton::clicked, this, [this] { setActualSize(); });
    connect(ui->ZoomComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { chooseZoom(index); });
    connect(ui->FirstPageButton, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(ui->PrevPageButton, &QToolButton::clicked, this,
            [this] { goToPage(CurrentPage() - 1); });
    connect(ui->NextPageButton, &QToolButton::clicked, this,
            [this] { goToPage(CurrentPage() + 1); });
    connect(ui->LastPageButton, &QToolButton::clicked, this, [this] { goToPage(m_pageCount); });
    // The default way to ask for the file, held in a member that can be replaced. An empty string
    // stands for a cancelled dialog, and ExportReport then writes nothing.
    askExportFile = [this] {
        TabSaveDialog dialog(this);
        dialog.setObjectName(u"dlgExportReport"_s);
        // A letter or another file is a document, not a report.
        const bool file = !m_pages->DesktopFile().isEmpty() || !m_pages->PdfFile().isEmpty();
        dialog.setWindowTitle(file ? u"Экспорт документа"_s : u"Экспорт отчета"_s);
        dialog.setNameFilter(u"Документ PDF (*.pdf)"_s);
        dialog.setDefaultSuffix(u"pdf"_s);
        dialog.SetFolderKind(TUserFolder::PdfExports);
        dialog.selectFile(ProposedExportName());
        return dialog.Execute() ? dialog.FileName() : QString();
    };
    if (!m_pages->Title().isEmpty())
        setWindowTitle(m_pages->Title());
    if (m_preview)
        m_preview->updatePreview();
    setWidthMode();
    goToPage(1);
    // Has to follow goToPage, which clears the flag. From here until the user scrolls or changes
    // the page, each resize or new layout brings the view back to the top of the first page.
    m_keepTop = true;
    updatePageState();
    showFirstPageTop();
}

// Deleting the view here also takes it off the window's list of children, so it is not deleted
// twice. With the print preview in use the pointer is null and the delete does nothing.
TfrmCRPEPreview::~TfrmCRPEPreview()
{
    // The view draws from the pages' document, which goes before the window's children.
    delete m_pdfView;
}

// A file has no report behind it, so callers get one shared empty report instead of a null to test
// for.
const TReport &TfrmCRPEPreview::Report() const
{
    static const TReport none;
    const TReport *report = m_pages->Report();
    return report ? *report : none;
}

void TfrmCRPEPreview::showFirstPageTop()
{
    if (!m_view)
        return;
    // The range of a graphics view's scroll bar need not start at 0, so the start is read from the
    // bar.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
}

// Only watches: the event goes on to the base class in every case. The scroll is queued so that
// the view handles the resize first, and the flag is tested again because the user may have
// scrolled or turned the page in between.
bool TfrmCRPEPreview::eventFilter(QObject *watched, QEvent *event)
{
    // After the preview has refitted the page to the new size.
    if (m_keepTop && m_view && watched == m_view->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] {
            if (m_keepTop)
                showFirstPageTop();
        }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

// Counts from 1 for either view; the PDF view itself counts from 0, hence the 1 added here and
// taken off in goToPage.
int TfrmCRPEPreview::CurrentPage() const
{
    return m_pdfView ? m_pdfView->CurrentPage() + 1 : m_preview->currentPage();
}

void TfrmCRPEPreview::SetEmbedded()
{
    ui->PreviewToolbar->hide();
    // Without the window flag the form can sit inside another widget. Changing the flags hides a
    // widget, so the host has to show it afterwards.
    setWindowFlags(Qt::Widget);
}

// Runs inside a signal of the preview widget, and exceptions must not travel through Qt's signal
// delivery, so the error is stored instead. A later painting that succeeds clears it. While the
// window is hidden the report is left to showEvent.
void TfrmCRPEPreview::paintPages(QPrinter *printer)
{
    try {
        m_pages->Paint(*printer);
        m_renderError.clear();
    } catch (const Exception &error) {
        WriteLog(error.Message());
        m_renderError = error.Message();
        if (isVisible())
            reportRenderError();
    }
}

void TfrmCRPEPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_renderError.isEmpty())
        reportRenderError();
}

// Once per window, after the window has come up: the pages are laid out while it is made.
void TfrmCRPEPreview::reportRenderError()
{
    if (m_renderErrorShown)
        return;
    // Set when the message is queued, not when it appears, so a second error arriving in between
    // queues no second box. The text itself is read only when the box opens.
    m_renderErrorShown = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            MsgBox(u"Отчет «%1» невозможно показать.\r%2"_s.arg(windowTitle(), m_renderError),
                   nullptr, MB_ICONERROR);
        },
        Qt::QueuedConnection);
}

// Callers may ask for a page outside the document: on page 1 of 12 the previous button asks for 0
// and gets 1, on page 12 the next button asks for 13 and gets 12. The clamp needs m_pageCount to
// be at least 1, which updatePageState sees to.
void TfrmCRPEPreview::goToPage(int page)
{
    // Otherwise the next resize would pull the view back to the top of the first page.
    m_keepTop = false;
    const int shown = std::clamp(page, 1, m_pageCount);
    if (m_pdfView)
        m_pdfView->GoToPage(shown - 1);
    else
        m_preview->setCurrentPage(shown);
    updatePageState();
}

void TfrmCRPEPreview::updatePageState()
{
    m_pageCount = std::max(1, m_pdfView ? m_pdfView->PageCount() : m_preview->pageCount());
    const int page = CurrentPage();
    ui->PagePanel->setText(u"%1 из %2"_s.arg(page).arg(m_pageCount));
    ui->FirstPageButton->setEnabled(page > 1);
    ui->PrevPageButton->setEnabled(page > 1);
    ui->NextPageButton->setEnabled(page < m_pageCount);
    ui->LastPageButton->setEnabled(page < m_pageCount);
}

// The zoom of whichever view shows the pages; factor only for CustomZoom.
void TfrmCRPEPreview::setZoom(int mode, double factor)
{
    // The mode travels as an int holding a QPrintPreviewWidget value, also for the PDF view, where
    // it is translated to that view's own modes. Anything but the two fitting modes becomes Custom
    // there.
    const auto zoomMode = QPrintPreviewWidget::ZoomMode(mode);
    if (m_pdfView) {
        if (zoomMode == QPrintPreviewWidget::CustomZoom)
            m_pdfView->SetZoomFactor(factor);
        m_pdfView->SetZoomMode(zoomMode == QPrintPreviewWidget::FitToWidth
                                   ? TPdfPageView::TZoomMode::FitToWidth
                               : zoomMode == QPrintPreviewWidget::FitInView
                                   ? TPdfPageView::TZoomMode::FitInView
                                   : TPdfPageView::TZoomMode::Custom);
        return;
    }
    m_preview->setZoomMode(zoomMode);
    if (zoomMode == QPrintPreviewWidget::CustomZoom)
        m_preview->setZoomFactor(factor);
}

// The buttons are set by hand because the same mode can be chosen from the list. setChecked does
// not emit clicked, so the handlers do not call each other in a circle.
void TfrmCRPEPreview::setFitMode()
{
    setZoom(QPrintPreviewWidget::FitInView, 1);
    ui->ZoomToFitButton->setChecked(true);
    ui->ZoomToWidthButton->setChecked(false);
    ui->ActualSizeButton->setChecked(false);
    syncZoomList();
}

void TfrmCRPEPreview::setWidthMode()
{
    setZoom(QPrintPreviewWidget::FitToWidth, 1);
    ui->ZoomToFitButton->setChecked(false);
    ui->ZoomToWidthButton->setChecked(true);
    ui->ActualSizeButton->setChecked(false);
    syncZoomList();
}

void TfrmCRPEPreview::setActualSize()
{
    setZoom(QPrintPreviewWidget::CustomZoom, 1.0);
    ui->ZoomToFitButton->setChecked(false);
    ui->ZoomToWidthButton->setChecked(false);
    ui->ActualSizeButton->setChecked(true);
    syncZoomList();
}

void TfrmCRPEPreview::chooseZoom(int index)
{
    // The flag cuts the loop in which syncZoomList moves the list and the list calls back here. An
    // index of -1 means that no item is selected.
    if (m_syncingZoom || index < 0)
        return;
    if (index == 0) {
        setFitMode();
        return;
    }
    if (index == 1) {
        setWidthMode();
        return;
    }
    const QString text = ui->ZoomComboBox->itemText(index);
    // The percent sign is cut off before the conversion: "125%" gives 125 and so a factor of 1.25.
    const int percent = text.left(text.size() - 1).toInt();
    ui->ZoomToFitButton->setChecked(false);
    ui->ZoomToWidthButton->setChecked(false);
    ui->ActualSizeButton->setChecked(percent == 100);
    setZoom(QPrintPreviewWidget::CustomZoom, percent / 100.0);
}

// Reads the state back from the view rather than from the caller. A custom factor is rounded to
// whole percent and looked up as text: 0.75 selects "75%", while 1.1 gives "110%", which is not in
// the list and leaves it without a selection.
void TfrmCRPEPreview::syncZoomList()
{
    m_syncingZoom = true;
    const auto done = qScopeGuard([this] { m_syncingZoom = false; });
    const bool width = m_pdfView ? m_pdfView->ZoomMode() == TPdfPageView::TZoomMode::FitToWidth
                                 : m_preview->zoomMode() == QPrintPreviewWidget::FitToWidth;
    const bool fit = m_pdfView ? m_pdfView->ZoomMode() == TPdfPageView::TZoomMode::FitInView
                               : m_preview->zoomMode() == QPrintPreviewWidget::FitInView;
    if (width)
        ui->ZoomComboBox->setCurrentIndex(1);
    else if (fit)
        ui->ZoomComboBox->setCurrentIndex(0);
    else
        ui->ZoomComboBox->setCurrentIndex(ui->ZoomComboBox->findText(u"%1%"_s.arg(qRound(
            (m_pdfView ? m_pdfView->ZoomFactor() : m_preview->zoomFactor()) * 100))));
}

// Failures of the kinds caught here are logged and shown, not thrown. EPrintSpoolFull derives from
// Exception, so its handler has to stand before the general one, which would put a second sentence
// about the failure in front of its message.
bool TfrmCRPEPreview::PrintReport()
{
    const std::optional<TPrintTarget> target = AskReportPrinter(this, m_pageCount);
    if (!target)
        return false;
    try {
        return PrintReportOn(*target);
    } catch (const EPdfPageNotPrinted &error) {
        // A received file: the clerk may still save it or hand it to the desktop.
        WriteLog(error.Message());
        // The desktop's file comes first when there is one, so what is offered is the document
        // itself and not the PDF made for viewing it.
        const QString file =
            m_pages->DesktopFile().isEmpty() ? m_pages->PdfFile() : m_pages->DesktopFile();
        TfrmNoViewer box(file, windowTitle(), this, error.Reason(), TNoViewerAction::Print);
        box.exec();
    } catch (const EPrintSpoolFull &error) {
        // Names the document and the disk itself.
        WriteLog(error.Message());
        ShowWarning(error.Message(), this);
    } catch (const Exception &error) {
        WriteLog(error.Message());
        ShowWarning(u"Документ «%1» не напечатан.\r%2"_s.arg(windowTitle(), error.Message()), this);
    }
    return false;
}

// Shows no message of its own for a failure: exceptions go to the caller, which PrintReport turns
// into dialogs and PrintReportAndFree lets through.
bool TfrmCRPEPreview::PrintReportOn(const TPrintTarget &target) const
{
    return !PrintPagesWithProgress(*m_pages, target);
}

// A file's pages are named after the file (a letter "i0012.rtf" is exported as "i0012.pdf"), a
// report's after its title.
QString TfrmCRPEPreview::ProposedExportName() const
{
    const QString title = m_pages->Title();
    // completeBaseName drops only the last suffix, so "a.b.rtf" is proposed as "a.b.pdf". A name
    // that ends up empty is replaced by a fixed word.
    const QString name = m_pages->DesktopFile().isEmpty() && m_pages->PdfFile().isEmpty()
                             ? FileNameOfTitle(title)
                             : QFileInfo(PlainFileName(title)).completeBaseName();
    return (name.isEmpty() ? u"Отчет"_s : name) + u".pdf"_s;
}

void TfrmCRPEPreview::ExportReport()
{
    if (!m_pages->ExportWarning().isEmpty())
        ShowInfo(m_pages->ExportWarning(), this);
    const QString file = askExportFile ? askExportFile() : QString();
    if (file.isEmpty())
        return;
    m_pages->ExportPdf(file);
}

void TfrmCRPEPreview::OpenInApplication()
{
    // The button is hidden when there is no such file; the test covers direct calls.
    const QString file = m_pages->DesktopFile();
    if (!file.isEmpty())
        HandCopyToDesktop(file);
}

void PreviewReport(const QString &reportFile, const QString &title, const QString &warning)
{
    ShowReportPreviewModal(PrepareReport(reportFile, title, warning));
}

// The wait cursor covers both the loading and the layout done in the window's constructor. The
// guard takes it off even when either throws, and before a modal window opens.
std::unique_ptr<TfrmCRPEPreview> PrepareReport(const QString &reportFile, const QString &title,
                                               const QString &warning)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    return std::make_unique<TfrmCRPEPreview>(LoadReport(reportFile, title, warning));
}

// Owns the window: it is destroyed on return, once the user has closed it.
void ShowReportPreviewModal(std::unique_ptr<TfrmCRPEPreview> report)
{
    report->setWindowState(Qt::WindowMaximized);
    report->exec();
}

// The window is never shown; it serves as the holder of the pages and the title, and is destroyed
// on return as well as on a throw. Print failures reach the caller as exceptions.
void PrintReportAndFree(std::unique_ptr<TfrmCRPEPreview> report)
{
    const std::optional<TPrintTarget> target = DefaultReportPrinter();
    if (!target)
        throw ERefusal(u"Отчет «%1» не напечатан: в системе не назначен принтер по "
                       u"умолчанию.\r%2"_s.arg(report->windowTitle(), NoDefaultPrinterAdvice()));
    report->PrintReportOn(*target);
}

// Null means that the report could not be loaded or the form not made; the reason goes to the log
// alone. A failed painting does not end here, since paintPages keeps its error and the form
// reports it when shown.
std::unique_ptr<QWidget> CreateReportPreview(const QString &reportFile, const QString &title,
                                             const QString &warning)
{
    try {
        std::unique_ptr<TfrmCRPEPreview> form = PrepareReport(reportFile, title, warning);
        form->SetEmbedded();
        return form;
    } catch (const Exception &error) {
        WriteLog(error.Message());
        return nullptr;
    }
}

// Fills the slot through which the preview pane gets its widget, so it has to run before the pane
// first uses it. Calling it again just sets the same function.
void RegisterReportPreview()
{
    PreviewPaneServices().CreateReportPreview = [](const QString &file, const QString &title,
                                                   const QString &warning) {
        return CreateReportPreview(file, title, warning);
    };
}

} // namespace tarn
