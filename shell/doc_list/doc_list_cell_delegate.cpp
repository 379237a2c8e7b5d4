/*
 * Paints the document list's cells from two fields of the row, the read mark and the status. For
 * each cell initStyleOption lets Qt fill the option, then grdOrdersCustomDrawCell overrides fonts
 * and colours in a fixed order: selection, unread text, status background. The read mark's own
 * column takes another path in paint, which draws the same background but puts an envelope pixmap
 * in place of the text. Unread text starts from blue and is shifted until it contrasts enough with
 * whatever lies behind it.
 */
#include "doc_list_cell_delegate.h"

#include "doc_list_statement.h"

#include <foundation/data/dataset.h>
#include <foundation/data/dataset_model.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// An envelope: closed and filled for an unread document, open and pale for a read one.
static QPixmap dlcEnvelope(TDocReadImage image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(1.5, 4.5, 13, 9);
    const bool read = image == TDocReadImage::Read;
    painter.setPen(QPen(read ? QColor(128, 128, 128) : QColor(0, 0, 128), 1));
    painter.setBrush(image == TDocReadImage::Unread ? QColor(255, 236, 140) : QColor(Qt::white));
    // The open flap rises from the body's top corners to y 0.5. It is drawn before the body, and
    // the fold lines below, meeting at the centre (8, 9), are drawn for both states.
    if (read) {
        QPainterPath flap;
        flap.moveTo(body.topLeft());
        flap.lineTo(body.center().x(), 0.5);
        flap.lineTo(body.topRight());
        painter.drawPath(flap);
    }
    painter.drawRect(body);
    painter.drawPolyline(QPolygonF({body.topLeft(), QPointF(body.center().x(), body.center().y()),
                                    body.topRight()}));
    return pixmap;
}

QPixmap DocReadImage(TDocReadImage image)
{
    return dlcEnvelope(image);
}

// The relative luminance of a colour: its linear channels weighted as the eye sees them.
static double dlcLuminance(const QColor &color)
{
    // Undoes the sRGB gamma, since the weights hold only for linear light: a channel of 0.5
    // becomes about 0.21.
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

double ColorContrast(const QColor &a, const QColor &b)
{
    const double la = dlcLuminance(a);
    const double lb = dlcLuminance(b);
    // The lighter colour goes on top, so the argument order doesn't matter and the result runs
    // from 1 to 21; the 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor UnreadTextColor(const QColor &background)
{
    // The contrast asked of ordinary text.
    static constexpr double kReadable = 4.5;
    // Pure blue has a luminance of 0.0722: on white it gives about 8.6 and is kept, on black only
    // about 2.4, so the search below runs.
    const QColor blue(Qt::blue);
    if (!background.isValid() || ColorContrast(blue, background) >= kReadable)
        return blue;
    // Blue mixed a step at a time towards white and towards black: the first mix that reads,
    // else the mix that reads best.
    QColor best = blue;
    // Step 20 compares (128, 128, 255) with (0, 0, 128), and step 40 compares white with black.
    // One of those two reaches at least 4.58 on any background, so the last step can meet
    // kReadable when no earlier one did.
    for (int step = 1; step <= 40; ++step) {
        const double t = step / 40.0;
        const int light = qRound(255 * t);
        const QColor lighter(light, light, 255);
        const QColor darker(0, 0, qRound(255 * (1 - t)));
        const QColor better =
            ColorContrast(lighter, background) >= ColorContrast(darker, background) ? lighter
                                                                                    : darker;
        if (ColorContrast(better, background) > ColorContrast(best, background))
            best = better;
        if (ColorContrast(best, background) >= kReadable)
            break;
    }
    return best;
}

// The value of fieldName in index's row as text; empty when the model has no such column.
static QString dlcRowText(const QModelIndex &index, const char16_t *fieldName)
{
    // A view over another model, such as a proxy, fails this cast and gives empty text, so its
    // rows get neither unread nor status colours.
    const auto *model = qobject_cast<const TDataSetModel *>(index.model());
    const TDataSet *dataSet = model ? model->DataSet() : nullptr;
    const TField *field = dataSet ? dataSet->FindField(QString::fromUtf16(fieldName)) : nullptr;
    const int column = field ? model->Column(field) : -1;
    if (column < 0)
        return {};
    return index.siblingAtColumn(column).data(int(TDataSetModel::Role::Value)).toString();
}

static bool dlcIsReadColumn(const QModelIndex &index)
{
    const auto *model = qobject_cast<const TDataSetModel *>(index.model());
    const TField *field = model ? model->Field(index.column()) : nullptr;
    return field && field->FieldName().compare(QString::fromUtf16(kDocListReadField),
                                               Qt::CaseInsensitive) == 0;
}

TDocListCellDelegate::TDocListCellDelegate(TStatusColor statusColor, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_statusColor(std::move(statusColor))
    , m_unread(DocReadImage(TDocReadImage::Unread))
    , m_read(DocReadImage(TDocReadImage::Read))
{}

void TDocListCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    // The base call must come first: it fills the font, text and brushes from the model and would
    // overwrite the changes made after it.
    QStyledItemDelegate::initStyleOption(option, index);
    grdOrdersCustomDrawCell(*option, index);
}

void TDocListCellDelegate::grdOrdersCustomDrawCell(QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Only the row is compared, so every cell in the current cell's row is emphasised, not just
    // the current one.
    const bool current = view && view->currentIndex().row() == index.row();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Styles choose between these two roles by the selected state, so both are set to give the
    // same colour either way.
    auto setTextColor = [&option](const QColor &color) {
        option.palette.setColor(QPalette::Text, color);
        option.palette.setColor(QPalette::HighlightedText, color);
    };
    if (selected || current) {
        option.font.setBold(true);
        setTextColor(option.palette.color(QPalette::WindowText));
        // The highlight is pale so that the status colours of the other rows stay readable
        // beside it and the text keeps the window's colour.
        QColor highlight = option.palette.color(QPalette::Highlight);
        highlight.setAlpha(70);
        option.palette.setColor(QPalette::Highlight, highlight);
    }
    // Runs after the selection step on purpose: an unread row keeps its blue shade even when
    // selected, while the bold font remains.
    const bool unread = dlcRowText(index, kDocListReadField) == u"N"_s;
    if (unread)
        setTextColor(UnreadTextColor(option.palette.color(QPalette::Base)));
    const QString status = dlcRowText(index, kDocListStatusField);
    if (!status.isEmpty() && status != u"0"_s && m_statusColor) {
        const QColor rowColor = m_statusColor(StrToDocStatus(status));
        option.backgroundBrush = rowColor;
        // The colour chosen against Base may not read on the status colour, so it is worked out
        // again for the new background.
        if (unread)
            setTextColor(UnreadTextColor(rowColor));
        // The status colour shows the row; the selection shows in the bold text.
        option.state.setFlag(QStyle::State_Selected, false);
    }
}

void TDocListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!dlcIsReadColumn(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Draws only the panel, with the brush and selected state set above, so the envelope's cell
    // matches the rest of its row without showing the letter Y or N.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    const QString read = index.data(int(TDataSetModel::Role::Value)).toString();
    // Any other value, including an empty one, leaves the cell with its background only.
    if (read != u"Y"_s && read != u"N"_s)
        return;
    const QPixmap &image = read == u"Y"_s ? m_read : m_unread;
    const QRect rect = cell.rect;
    // Two pixels from the left and centred vertically: a row 20 high puts the 16-pixel image 2
    // below the top.
    painter->drawPixmap(rect.left() + 2, rect.top() + (rect.height() - image.height()) / 2, image);
}

} // namespace tarn
