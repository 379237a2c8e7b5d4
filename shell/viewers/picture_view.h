#pragma once

#include "file_viewer.h"

#include <platform/core/exceptions.h>

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QScrollArea>

#include <memory>

class QLabel;
class QPagedPaintDevice;

namespace Ui {
class TShowGraphicDocForm;
}

namespace tarn {

// A picture larger than the reader may hold: said with its size, as the received file's
// doing (the application's handler shows it without the version block).
class EPictureTooLarge final : public Exception
{
public:
    EPictureTooLarge(const QString &fileName, QSize size, qint64 bytes,
                     std::source_location where = std::source_location::current());
    // The size and the bound, for the box that names the file itself.
    const QString &Reason() const { return m_reason; }
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }

private:
    QString m_reason;
};

// The picture file as the picture window shows it (format from its content, turned as it says,
// of 32 bits a point), read on any thread, so a large one is decoded on a worker. A picture
// bigger than the reader's allocation limit: EPictureTooLarge; a file of no known format, or
// damaged: EFileError; no box either way.
QImage ReadPictureFile(const QString &fileName);
// The same for a worker that leaves saying why to the window: a null picture when it does not
// read.
QImage ReadPictureFileForShow(const QString &fileName);

// A picture at a zoom in percent, panned by dragging with the hand cursor. The format is read
// from the file's content (QImageReader), never from its name.
class TPictureViewFrame final : public QScrollArea
{
public:
    explicit TPictureViewFrame(QWidget *parent = nullptr);

    // Loads the picture at 100 %. A file of no known format, or damaged: the warning "Не
    // удалось определить формат графического файла." and EFileError. A picture bigger than
    // the reader's allocation limit: EPictureTooLarge naming its size, and no box.
    void LoadFile(const QString &fileName);
    // Shows a picture read already (ReadPictureFile) at 100 %.
    void SetPicture(QImage picture, const QString &fileName);
    // A negative percent is 0.
    void SetZoom(double percent);
    double Zoom() const { return m_zoom; }
    const QImage &Picture() const { return m_picture; }
    QSize ShownSize() const;
    // Shrinks a picture wider (higher) than the view to its width (height); fit shrinks it to
    // fit both, keeping its proportions. A picture that fits is left as it is.
    void ZoomToWidth();
    void ZoomToHeight();
    void ZoomToFit();
    // The picture on one page, centred, as large as the page allows with its proportions
    // kept; landscape when it is wider than high and wider than a portrait page.
    void PrintPicture(QPagedPaintDevice &device) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_image = nullptr;
    QImage m_picture;
    QString m_fileName;
    double m_zoom = 100;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

// "Просмотр графического документа": the picture frame under its toolbar.
class TShowGraphicDocForm final : public QDialog
{
public:
    explicit TShowGraphicDocForm(QWidget *parent = nullptr);
    ~TShowGraphicDocForm() override;

    TPictureViewFrame &Frame() const { return *m_frame; }
    void LoadFile(const QString &fileName);
    void SetPicture(const QImage &picture, const QString &fileName);
    // The zoom text typed into the box, as Enter reads it ("150 %" is 150). Throws
    // EConvertError for a text that is not a number.
    void ApplyZoomText(const QString &text);
    // "Печать": the picture printed where the print dialog (AskReportPrinter) says, by the
    // program's print road (PrintPagesWithProgress). False when nothing was printed.
    bool Print();

protected:
    // Enter in the zoom box applies the typed zoom.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showZoom();

    std::unique_ptr<Ui::TShowGraphicDocForm> ui;
    TPictureViewFrame *m_frame = nullptr;
};

// Shows the picture file modally; a file that does not load warns and raises. A picture too
// large to show gets the box TfrmNoViewer saying so, which offers the file for saving and to
// the desktop. picture: the file read already (ReadPictureFileForShow); null, it is read here.
void ShowGraphicDocument(const QString &fileName, const QImage &picture = {});
// The picture fetch writes, fetched and read on the file viewer's worker behind its box and
// "Отмена" (OpenFetchedFile), then shown as above. False when the user cancelled or there was
// no file.
bool ShowFetchedGraphicDocument(const TFileFetch &fetch);

} // namespace tarn
