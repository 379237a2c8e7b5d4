#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPdfDocument;

namespace tarn {

// What one picture of a PDF page may cost, wherever a page is drawn: a tile of the view, a
// band of a printed page. A page is never drawn whole at the size it is shown or printed: a
// PDF may declare a page of 14,400 by 14,400 points, some 1.5 GB as one picture at its actual
// size on a screen.
inline constexpr int kPdfPartMaxPixels = 1024 * 1024;

// The part of the page (0-based) of the PDF as it shows when the whole page is scaledSize
// device pixels: part is a rectangle of those pixels, at most kPdfPartMaxPixels. Transparent
// where the page draws nothing. Null when the PDF module cannot draw the page. Any thread:
// the module serialises its calls.
QImage RenderPdfPagePart(QPdfDocument &document, int page, QSize scaledSize, QRect part);

} // namespace tarn
