#include "tab_order.h"

#include <QList>
#include <QWidget>

namespace tarn {

static int roundTabCoordinate(int value)
{
    // Toward zero, as the positions were always compared: -7 becomes -5, 7 becomes 5.
    return value - value % 5;
}

static int compareTabExtents(int firstA, int lastA, int firstB, int lastB)
{
    if (firstA < firstB && lastA < lastB)
        return -1;
    if (firstA > firstB && lastA > lastB)
        return 1;
    return 0;
}

int CompareTabPositions(const TControlInfo &a, const TControlInfo &b)
{
    const int vertical = compareTabExtents(roundTabCoordinate(a.Top), roundTabCoordinate(a.Bottom),
                                           roundTabCoordinate(b.Top), roundTabCoordinate(b.Bottom));
    if (vertical != 0)
        return vertical;
    return compareTabExtents(roundTabCoordinate(a.Left), roundTabCoordinate(a.Right),
                             roundTabCoordinate(b.Left), roundTabCoordinate(b.Right));
}

void SortTabPositions(TControlsInfo &items)
{
    // std::sort needs a strict weak order and may read past the range without one; an
    // insertion sort only ever compares neighbours inside it. Containers hold few children.
    for (std::size_t i = 1; i < items.size(); ++i) {
        const TControlInfo item = items[i];
        std::size_t j = i;
        for (; j > 0 && CompareTabPositions(item, items[j - 1]) < 0; --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

static TControlsInfo tabOrderChildren(const QWidget *parent)
{
    TControlsInfo items;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        const QRect bounds = widget->geometry();
        items.push_back({widget, bounds.x(), bounds.y(), bounds.x() + bounds.width(),
                         bounds.y() + bounds.height()});
    }
    return items;
}

static void collectTabChain(const QWidget *parent, QList<QWidget *> &chain)
{
    TControlsInfo items = tabOrderChildren(parent);
    SortTabPositions(items);
    for (const TControlInfo &item : items) {
        QWidget *widget = item.Control;
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            chain.append(widget);
        collectTabChain(widget, chain);
    }
}

void AdjustTabOrder(QWidget *form)
{
    QList<QWidget *> chain;
    collectTabChain(form, chain);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace tarn
