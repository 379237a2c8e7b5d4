#pragma once

#include <documents/codes/doc_codes.h>

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

namespace tarn {

// The pictures of the read column: the header's, an unread and a read document's.
enum class TDocReadImage { Header = 0, Unread = 1, Read = 2 };
QPixmap DocReadImage(TDocReadImage image);

// Draws the cells of the document list: the selected and the current row in bold, unread
// documents (doc_read_ttt "N") in blue, the background in the colour of the row's status, and
// the read column as a picture only. Reads the row's doc_status and doc_read_ttt from the
// grid's TDataSetModel (columns on those fields must exist, hidden or not). Owned by its view;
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
