#pragma once

#include <documents/codes/doc_codes.h>

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

namespace tarn {

// The pictures of the read column: the header's, an unread and a read document's.
enum class TDocReadImage { Header = 0, Unread = 1, Read = 2 };
QPixmap DocReadImage(TDocReadImage image);

// The text colour of an unread document's row on the row's colour: blue where blue reads on it
// (a contrast ratio of at least 4.5:1, as asked of ordinary text); otherwise the nearest
// lighter or darker blue that does, or the one that reads best. On the mid-dark colour of a
// refused order, where blue reads at 1.8:1, that is a white with a trace of blue.
QColor UnreadTextColor(const QColor &background);
// The contrast ratio of two colours by their relative luminance, from 1 (none) to 21.
double ColorContrast(const QColor &a, const QColor &b);

// Draws the cells of the document list: the selected and the current row in bold, unread
// documents (doc_read_ttt "N") in blue (UnreadTextColor), the background in the colour of the row's
// status, and the read column as a picture only. Reads the row's doc_status and doc_read_ttt from
// the grid's TDataSetModel (columns on those fields must exist, hidden or not). Owned by its view;
// GUI thread.
class TDocListCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocListCellDelegate)

public:
    using TStatusColor = std::function<QColor(TDocStatus)>;

    TDocListCellDelegate(TStatusColor statusColor, QObject *parent);

    // The look of the cell at index, on top of the standard one.
    void grdOrdersCustomDrawCell(QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TStatusColor m_statusColor;
    QPixmap m_unread;
    QPixmap m_read;
};

} // namespace tarn
