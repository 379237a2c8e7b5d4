/*
 * Reads picture files into memory, shows them in a scroll area with zoom and drag panning, and
 * prints them on one page. The frame keeps the full-size picture and scales from it at each zoom,
 * so zooming out and back in loses no detail. The dialog's buttons drive the frame and then
 * rewrite the zoom box from the frame's value. A picture can be decoded beforehand on a worker and
 * handed over; a null one makes the dialog read the file itself. Printing uses a page source with
 * its own image, apart from the widgets.
 */
#include "picture_view.h"

#include "no_viewer_dialog.h"
#include "print_run.h"
#include "report_preview.h"
#include "ui_picture_view.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const char16_t *const kPictureZoomItems[] = {u"25%",  u"50%",  u"75%",  u"100%",
                                                    u"125%", u"150%", u"200%", u"250%",
                                                    u"300%", u"350%", u"400%"};

static QString pictureTooLargeReason(QSize size, qint64 bytes)
{
    // The bytes are cut to whole megabytes, the unit of the reader's limit: 10000 by 8000 points
    // need 320000000 bytes, shown as 305.
    return u"Изображение слишком велико для просмотра: %1 × %2 точек, в памяти %3 МБ при "
           u"допустимых %4 МБ."_s.arg(size.width())
               .arg(size.height())
               .arg(bytes / (1024 * 1024))
               .arg(QImageReader::allocationLimit());
}

EPictureTooLarge::EPictureTooLarge(const QString &fileName, QSize size, qint64 bytes,
                                   std::source_location where)
    : Exception(u"Изображение «%1» слишком велико для просмотра: %2 × %3 точек, в памяти %4 МБ "
                u"при допустимых %5 МБ."_s.arg(QFileInfo(fileName).fileName())
                    .arg(size.width())
                    .arg(size.height())
                    .arg(bytes / (1024 * 1024))
                    .arg(QImageReader::allocationLimit()),
                where)
    , m_reason(pictureTooLargeReason(size, bytes))
{}

QString EPictureTooLarge::ClassName() const
{
    return u"EPictureTooLarge"_s;
}

TPictureViewFrame::TPictureViewFrame(QWidget *parent)
    : QScrollArea(parent), m_image(new QLabel)
{
    setObjectName(u"frmPictureView"_s);
    m_image->setObjectName(u"Img"_s);
    setWidget(m_image);
    // SetZoom sizes the label; a resizable widget would be stretched to fill the view instead.
    setWidgetResizable(false);
    viewport()->setCursor(Qt::OpenHandCursor);
    // The mouse over the picture reaches the label first, so dragging is handled in this frame's
    // eventFilter.
    m_image->installEventFilter(this);
}

QImage ReadPictureFile(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Said once, with its size: the reader would refuse it as of no known format.
    const QSize size = reader.size();
    // Four bytes a point, multiplied in 64 bits: 50000 by 50000 points would overflow an int. The
    // size is the one before the automatic turn, which may swap the sides but leaves the product
    // the same.
    const qint64 needed = qint64(size.width()) * size.height() * 4;
    // A format that cannot tell its size without decoding gives an invalid one and goes on to
    // read(), which applies the reader's limit itself.
    if (size.isValid() && needed > qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        throw EPictureTooLarge(fileName, size, needed);
    QImage picture = reader.read();
    if (picture.isNull())
        throw EFileError(
            u"Файл «%1» не читается как изображение: %2"_s.arg(fileName, reader.errorString()));
    // Smooth scaling keeps a picture of one bit a point (a fax scan, a one-colour notice) in
    // one bit: it would show dithered in black and white, whatever its colours.
    if (picture.depth() < 32)
        picture = picture.convertToFormat(picture.hasAlphaChannel()
                                              ? QImage::Format_ARGB32_Premultiplied
                                              : QImage::Format_RGB32);
    return picture;
}

QImage ReadPictureFileForShow(const QString &fileName)
{
    try {
        return ReadPictureFile(fileName);
    } catch (const Exception &) {
        // Said by the window's thread, which reads it again to say why (at once: the size
        // comes from the header, a file of no format fails at its first bytes).
        return {};
    }
}

void TPictureViewFrame::LoadFile(const QString &fileName)
{
    try {
        // The file is read before SetPicture is entered, so when reading throws, the picture and
        // zoom shown before stay as they were.
        SetPicture(ReadPictureFile(fileName), fileName);
    } catch (const EFileError &) {
        ShowWarning(u"Не удалось определить формат графического файла."_s);
        throw;
    }
}

void TPictureViewFrame::SetPicture(QImage picture, const QString &fileName)
{
    m_picture = std::move(picture);
    m_fileName = fileName;
    // Builds the pixmap from m_picture, so the picture has to be stored first.
    SetZoom(100);
    m_image->move(0, 0);
}

QSize TPictureViewFrame::ShownSize() const
{
    // Each side is rounded on its own, halves to the even number in the default rounding mode: 333
    // by 101 at 50 % is 166.5 by 50.5 and becomes 166 by 50.
    return QSize(int(std::lrint(m_picture.width() * m_zoom / 100)),
                 int(std::lrint(m_picture.height() * m_zoom / 100)));
}

void TPictureViewFrame::SetZoom(double percent)
{
    // Zooming out by ten from 5 % arrives as -5 and is kept as 0.
    m_zoom = std::max(0.0, percent);
    const QSize size = ShownSize();
    // The size is empty at zoom 0, and also when a thin side rounds to nothing: a picture 1 pixel
    // high at 25 % is 0 high. Only the label is emptied; the picture stays, so a larger zoom shows
    // it again.
    if (size.isEmpty() || m_picture.isNull()) {
        m_image->setPixmap(QPixmap());
        m_image->resize(0, 0);
        return;
    }
    // The ratio is ignored because the size already follows it up to rounding; keeping it again
    // could give a pixmap smaller than the label.
    m_image->setPixmap(QPixmap::fromImage(
        m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_image->resize(size);
}

void TPictureViewFrame::ZoomToWidth()
{
    const int width = viewport()->width();
    // The test is against the picture's own width, not the zoomed one, so a picture narrower than
    // the view keeps its zoom, even at 300 %.
    if (m_picture.isNull() || width >= m_picture.width())
        return;
    // A picture 2000 pixels wide in a view of 800 gets 40 %.
    SetZoom(100.0 * width / m_picture.width());
}

void TPictureViewFrame::ZoomToHeight()
{
    const int height = viewport()->height();
    if (m_picture.isNull() || height >= m_picture.height())
        return;
    SetZoom(100.0 * height / m_picture.height());
}

// Whichever side is in excess decides, so the whole picture shows.
void TPictureViewFrame::ZoomToFit()
{
    const QSize view = viewport()->size();
    if (m_picture.isNull() ||
        (view.width() >= m_picture.width() && view.height() >= m_picture.height()))
        return;
    // The smaller ratio wins: 2000 by 1000 in a view of 800 by 600 gives 40 % and 60 %, and 60 %
    // would leave the width cut off.
    SetZoom(100.0 * std::min(double(view.width()) / m_picture.width(),
                             double(view.height()) / m_picture.height()));
}

// The picture on one page of the device (TPictureViewFrame::PrintPicture).
static void pictureViewPrint(const QImage &picture, QPagedPaintDevice &device)
{
    if (picture.isNull())
        return;
    QPageLayout layout = device.pageLayout();
    const QSizeF portrait = layout.pageSize().size(QPageSize::Point);
    // The factor 72 / 96 turns pixels at 96 per inch into points. On A4, 595 points wide, a
    // picture of 1000 by 600 is 750 points wide and turns the page; one of 700 by 500 is 525 and
    // stays upright.
    const bool landscape =
        picture.width() > picture.height() && picture.width() * 72.0 / 96.0 > portrait.width();
    layout.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Set before the painter begins, so that the page painted has this orientation and the
    // rectangle below is measured in it.
    device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(u"Не удалось начать печать: устройство печати недоступно."_s);
    // Only the size is taken: the painter's origin is already the corner of the printable area,
    // and the margins' offset would be counted twice.
    const QRectF page(QPointF(0, 0),
                      device.pageLayout().paintRectPixels(device.logicalDpiX()).size());
    // The picture's size at the screen's 96 pixels per inch, shrunk to the page as a whole.
    QSizeF size(picture.width() * device.logicalDpiX() / 96.0,
                picture.height() * device.logicalDpiY() / 96.0);
    // A picture is shrunk but never enlarged. At 300 dpi, 960 pixels become 3000 device pixels, or
    // ten inches, too wide for upright A4.
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    const QRectF target((page.width() - size.width()) / 2, (page.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.drawImage(target, picture);
    painter.end();
}

void TPictureViewFrame::PrintPicture(QPagedPaintDevice &device) const
{
    pictureViewPrint(m_picture, device);
}

namespace {

// The picture as the one page of a print, painted on the print's worker from a copy of its
// own.
class TPicturePages final : public IPreviewPages
{
public:
    // QImage shares its pixels until one holder writes to them, so this copy is cheap, and the
    // frame can take another picture without changing the one being printed.
    TPicturePages(const QImage &picture, const QString &title)
        : m_picture(picture)
        , m_title(title)
    {}

    QString Title() const override { return m_title; }
    QString ExportWarning() const override { return {}; }
    QPageLayout::Orientation Orientation() const override
    {
        return m_picture.width() > m_picture.height() ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait;
    }
    // The cancel and progress arguments go unused, as the single page is painted in one step.
    void PaintPages(QPagedPaintDevice &device, const TPageRange &range, const TPaintCancelled &,
                    const TPaintProgress &) const override
    {
        // One page: a range past it is refused.
        PagesToPrint(range, 1);
        pictureViewPrint(m_picture, device);
    }
    void ExportPdf(const QString &pdfFile) const override
    {
        // Hands this same object to PrintPages with the file as target, so the export needs no
        // painting code of its own.
        PrintPages(*this, TPrintTarget{{}, pdfFile}, {});
    }

private:
    QImage m_picture;
    QString m_title;
};

} // namespace

bool TPictureViewFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragging = true;
            // Global coordinates, because the label moves under the pointer as the view scrolls;
            // positions relative to it would shift with each step and make the picture jump.
            m_dragFrom = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            m_image->setCursor(Qt::ClosedHandCursor);
            return true;
        case QEvent::MouseMove:
            if (m_dragging) {
                const QPoint now = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                const QPoint moved = now - m_dragFrom;
                // The start moves along with the pointer, so each event scrolls by the last step
                // only. A step of 10 pixels to the right lowers the horizontal bar by 10, and the
                // picture follows the hand; the bars stop at their own ends.
                m_dragFrom = now;
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
                verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            m_image->setCursor(Qt::OpenHandCursor);
            return true;
        default:
            break;
        }
    }
    // QScrollArea filters its widget's events too, to refit the scroll bars when the label is
    // resized, so whatever is not handled here must reach it.
    return QScrollArea::eventFilter(watched, event);
}

TShowGraphicDocForm::TShowGraphicDocForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TShowGraphicDocForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_frame = new TPictureViewFrame(this);
    ui->mainLayout->addWidget(m_frame, 1);
    for (const char16_t *item : kPictureZoomItems)
        ui->ZoomComboBox->addItem(QString::fromUtf16(item));
    // Wraps a zoom action so that the box is rewritten after it. The action is captured by value,
    // since the slot is called long after this constructor has returned.
    const auto zoomed = [this](auto action) {
        return [this, action] {
            action();
            showZoom();
        };
    };
    connect(ui->CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->PrintReportBtn, &QToolButton::clicked, this, [this] { Print(); });
    connect(ui->ActualSizeButton, &QToolButton::clicked, this,
            zoomed([this] { m_frame->SetZoom(100); }));
    // The step is added to the exact zoom, not to the rounded one in the box: from a fitted 41.7 %
    // it goes to 51.7 %, shown as 52%.
    connect(ui->btnZoomIn, &QToolButton::clicked, this,
            zoomed([this] { m_frame->SetZoom(m_frame->Zoom() + 10); }));
    connect(ui->btnZoomOut, &QToolButton::clicked, this,
            zoomed([this] { m_frame->SetZoom(m_frame->Zoom() - 10); }));
    connect(ui->ZoomToFitButton, &QToolButton::clicked, this,
            zoomed([this] { m_frame->ZoomToFit(); }));
    connect(ui->ZoomToWidthButton, &QToolButton::clicked, this,
            zoomed([this] { m_frame->ZoomToWidth(); }));
    connect(ui->ZoomToHeightButton, &QToolButton::clicked, this,
            zoomed([this] { m_frame->ZoomToHeight(); }));
    // A chosen preset is applied; a typed zoom is applied on Enter, which the box does not see,
    // so that the list keeps its presets (and its insert policy is none besides). The keys
    // reach the box, which has the focus for its line edit and hands them on by a direct call
    // that passes no filter of the line edit's.
    connect(ui->ZoomComboBox, &QComboBox::textActivated, this,
            [this](const QString &text) { ApplyZoomText(text); });
    ui->ZoomComboBox->installEventFilter(this);
    // A typed zoom is taken as typed: the box would complete "40" to the preset "400%".
    ui->ZoomComboBox->setCompleter(nullptr);
}

bool TShowGraphicDocForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ZoomComboBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyZoomText(ui->ZoomComboBox->currentText());
            // Taken here, the key does not reach the dialog either, where Enter would press a
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Defined in this file because destroying the unique_ptr needs the complete Ui type, which the
// header only declares.
TShowGraphicDocForm::~TShowGraphicDocForm() = default;

void TShowGraphicDocForm::LoadFile(const QString &fileName)
{
    m_frame->LoadFile(fileName);
    showZoom();
}

void TShowGraphicDocForm::SetPicture(const QImage &picture, const QString &fileName)
{
    m_frame->SetPicture(picture, fileName);
    showZoom();
}

void TShowGraphicDocForm::ApplyZoomText(const QString &text)
{
    QString number = text;
    // Spaces go first, so that the percent sign is found at the end: "62,5 %" becomes "62,5%",
    // then "62,5", then "62.5".
    number.remove(u' ');
    number = number.trimmed();
    if (number.endsWith(u'%'))
        number.chop(1);
    bool ok = false;
    const double percent = number.replace(u',', u'.').toDouble(&ok);
    // Thrown before the frame is touched, so a text that is no number leaves the zoom as it was.
    if (!ok)
        throw EConvertError(u"«%1» не является числом."_s.arg(text));
    m_frame->SetZoom(percent);
    showZoom();
}

void TShowGraphicDocForm::showZoom()
{
    // The box shows a whole percent while the frame keeps the exact value. Setting the text from
    // code does not emit textActivated, so this does not apply the zoom again.
    ui->ZoomComboBox->setEditText(u"%1%"_s.arg(std::lrint(m_frame->Zoom())));
}

bool TShowGraphicDocForm::Print()
{
    const std::optional<TPrintTarget> target = AskReportPrinter(this, 1);
    if (!target)
        return false;
    const TPicturePages pages(m_frame->Picture(), windowTitle());
    return !PrintPagesWithProgress(pages, *target);
}

void ShowGraphicDocument(const QString &fileName, const QImage &picture)
{
    TShowGraphicDocForm form(QApplication::activeWindow());
    // Only a picture too large is turned into a box here. An EFileError leaves the function after
    // the frame's warning, and the form, not shown yet, is destroyed on the way.
    try {
        if (picture.isNull())
            form.LoadFile(fileName);
        else
            form.SetPicture(picture, fileName);
    } catch (const EPictureTooLarge &error) {
        TfrmNoViewer box(fileName, {}, QApplication::activeWindow(), error.Reason());
        box.exec();
        return;
    }
    // Set before exec, so the window opens maximized.
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

bool ShowFetchedGraphicDocument(const TFileFetch &fetch)
{
    // Filled by the first function and read by the second. Both hold it by reference, so it has to
    // live until OpenFetchedFile returns.
    QImage picture;
    return OpenFetchedFile(
        [&](const QString &folder, const std::function<bool()> &cancelled) {
            const QString file = fetch(folder, cancelled);
            // A fetch that was cancelled or gave no file is not decoded, which spares the wait for
            // a picture nobody will see.
            if (!file.isEmpty() && !cancelled())
                picture = ReadPictureFileForShow(file);
            return file;
        },
        [&picture](const QString &file) { ShowGraphicDocument(file, picture); });
}

} // namespace tarn
