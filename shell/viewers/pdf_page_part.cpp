#include "pdf_page_part.h"

#include "pdf_process_protocol.h"

#include <QPdfDocument>

namespace tarn {

QImage RenderPdfPagePart(QPdfDocument &document, int page, QSize scaledSize, QRect part)
{
    part &= QRect(QPoint(0, 0), scaledSize);
    if (part.isEmpty() || qint64(part.width()) * part.height() > pdfproc::kMaxRenderPixels)
        return {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    options.setScaledSize(scaledSize);
    // The module scales a clipped part by (its width - 1) / the picture's width, taking the
    // rectangle's last pixel for its end: a rectangle one pixel wider and higher than the
    // picture draws the part at exactly the page's scale, so parts meet without seams.
    options.setScaledClipRect(QRect(part.topLeft(), part.size() + QSize(1, 1)));
    return document.render(page, part.size(), options);
}

} // namespace tarn
