/*
 * Takes what the header shows from the grid rather than from the model. Painting and sizing both
 * ask the grid by logical index each time, so no caption or filter state is kept here and moved
 * sections still find their own column.
 */
#include "grid_header.h"

#include "filtered_grid.h"

#include <QStyleOptionHeader>

namespace tarn {

TGridHeader::TGridHeader(TFiltereddxDBGrid *grid)
    : QHeaderView(Qt::Horizontal, grid)
    , m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

void TGridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    // The base class fills the option from the model, so it has to run before the grid's values
    // replace its text and icon.
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->text = m_grid->ModelColumnCaption(logicalIndex);
    option->icon = m_grid->columnGlyph(logicalIndex);
    QColor text = palette().color(QPalette::WindowText);
    // A column both filtered and greyed gets the highlight colour.
    if (m_grid->columnFiltered(logicalIndex))
        text = m_grid->FilterHighlightColor();
    else if (m_grid->columnGreyed(logicalIndex))
        text = palette().color(QPalette::Disabled, QPalette::Text);
    option->palette.setColor(QPalette::ButtonText, text);
}

// Sized by the grid's caption, which may differ from the field's label the model offers.
QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString caption = m_grid->ModelColumnCaption(logicalIndex);
    const int width = fontMetrics().horizontalAdvance(caption) +
                      2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) +
                      style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    size.setWidth(std::max(size.width(), width));
    return size;
}

} // namespace tarn
