#include "column_fit.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

namespace tarn {

int HeaderCaptionWidth(const QHeaderView &header, const QString &caption)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = header.orientation();
    option.text = caption;
    const QStyle *style = header.style();
    const QSize size = style->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
    // The sort mark is about as wide as the section is high.
    return size.width() + size.height() +
           style->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
}

int SampleTextWidth(const QAbstractItemView &view, int column, const QFont &font,
                    int sampleRows)
{
    const QAbstractItemModel *model = view.model();
    if (!model || column < 0 || column >= model->columnCount())
        return 0;
    // Fractions of a pixel count: the style elides a text that is wider than its room by any.
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    const int rows = std::min(model->rowCount(), sampleRows);
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest,
                          metrics.horizontalAdvance(model->index(row, column).data().toString()));
    if (widest == 0)
        return 0;
    // The style's text margin on either side of a cell's text, and the grid line.
    const int margin =
        view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return int(std::ceil(widest)) + 2 * margin + 1;
}

} // namespace tarn
