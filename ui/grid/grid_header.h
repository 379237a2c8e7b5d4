#pragma once

#include <QHeaderView>

namespace tarn {

class TFiltereddxDBGrid;

// The column header of TFiltereddxDBGrid: shows the grid's captions, paints the captions of
// filtered columns in the grid's highlight colour and those the grid's HeaderGreyed names as
// disabled text, and opens the grid's filter menu on a right click. Made and owned by its grid;
// GUI thread.
class TGridHeader final : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGridHeader)

public:
    explicit TGridHeader(TFiltereddxDBGrid *grid);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TFiltereddxDBGrid *m_grid; // the parent
};

} // namespace tarn
