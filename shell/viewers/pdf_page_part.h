#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPdfDocument;

namespace tarn {

// The part of the page (0-based) of the PDF as it shows when the whole page is scaledSize
// device pixels: part is a rectangle of those pixels, at most pdfproc::kMaxRenderPixels.
// Transparent where the page draws nothing. Null when the PDF module cannot draw the page.
// The PDF helper's own: each call reads the page anew, whatever it holds, so only the helper,
// within its limits, ever calls it.
QImage RenderPdfPagePart(QPdfDocument &document, int page, QSize scaledSize, QRect part);

} // namespace tarn
