/*
 * Gives a separate set of rows the side margins, spacing and label width of a frame's layout. Both
 * label columns are measured first, then the larger width is set on each as a minimum, so the
 * result holds whichever side has the widest label.
 */
#include "label_column.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QList>
#include <QWidget>

#include <algorithm>

namespace tarn {
namespace {

// The widgets of a layout's first column: a grid's column 0, or a row's first item.
QList<QWidget *> labelsOf(QLayout *layout)
{
    QList<QWidget *> labels;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem *item = grid->itemAtPosition(row, 0); item && item->widget())
                labels << item->widget();
    } else if (layout->count() > 0 && layout->itemAt(0)->widget()) {
        labels << layout->itemAt(0)->widget();
    }
    return labels;
}

// Size hints are measured rather than minimum widths, so a width set by an earlier call does not
// carry over. No labels give 0.
int naturalWidth(const QList<QWidget *> &labels)
{
    int width = 0;
    for (const QWidget *label : labels)
        width = std::max(width, label->sizeHint().width());
    return width;
}

} // namespace

void AlignWithLabelColumn(QLayout *frameLayout, QLayout *rows)
{
    const QMargins frame = frameLayout->contentsMargins();
    const QMargins own = rows->contentsMargins();
    rows->setContentsMargins(frame.left(), own.top(), frame.right(), own.bottom());

    auto *frameGrid = qobject_cast<QGridLayout *>(frameLayout);
    // QGridLayout::spacing() returns -1 when its two spacings differ, so a grid is asked for the
    // horizontal one.
    const int spacing = frameGrid ? frameGrid->horizontalSpacing() : frameLayout->spacing();
    if (auto *grid = qobject_cast<QGridLayout *>(rows))
        grid->setHorizontalSpacing(spacing);
    else
        rows->setSpacing(spacing);

    const QList<QWidget *> labels = labelsOf(rows);
    int width = naturalWidth(labels);
    if (frameGrid) {
        // The frame's column is widened too when one of the rows' labels is the widest.
        frameGrid->setColumnMinimumWidth(0, 0);
        // With rows' labels at 60 and 80 and the frame's widest at 100, both columns get 100.
        width = std::max(width, naturalWidth(labelsOf(frameGrid)));
        frameGrid->setColumnMinimumWidth(0, width);
    }
    // Without a frame grid, 0 undoes the minimum left by an earlier call with one.
    for (QWidget *label : labels)
        label->setMinimumWidth(frameGrid ? width : 0);
    if (auto *grid = qobject_cast<QGridLayout *>(rows))
        grid->setColumnMinimumWidth(0, frameGrid ? width : 0);
}

} // namespace tarn
