#include "tab_order.h"

#include <QLayout>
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

// The widgets parent's layout holds, nested layouts in place, in the order they were added.
static void collectLaidOutWidgets(const QLayout &layout, QList<QWidget *> &widgets)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (QWidget *widget = item->widget())
            widgets.append(widget);
        else if (const QLayout *inner = item->layout())
            collectLaidOutWidgets(*inner, widgets);
    }
}

static bool isTabOrderChild(const QWidget *parent, const QWidget *widget)
{
    return widget && widget->parentWidget() == parent && !widget->isWindow();
}

// A widget of a layout that was never shown (a folded panel, or anything inside one) has never
// been placed and still sits at Qt's 0,0.
static bool isUnplaced(const QWidget *widget, const QList<QWidget *> &laidOut)
{
    return !widget->testAttribute(Qt::WA_Moved) && laidOut.contains(widget);
}

// The children of parent in tab order: the placed ones in reading order, and each one its
// layout never placed right after the child before it in the layout (first, if none is),
// which is where the layout will put it when it is shown.
static QList<QWidget *> tabOrderChildren(const QWidget *parent)
{
    QList<QWidget *> laidOut;
    if (const QLayout *layout = parent->layout())
        collectLaidOutWidgets(*layout, laidOut);
    laidOut.removeIf([parent](const QWidget *widget) { return !isTabOrderChild(parent, widget); });

    TControlsInfo placed;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!isTabOrderChild(parent, widget) || isUnplaced(widget, laidOut))
            continue;
        const QRect bounds = widget->geometry();
        placed.push_back({widget, bounds.x(), bounds.y(), bounds.x() + bounds.width(),
                          bounds.y() + bounds.height()});
    }
    SortTabPositions(placed);

    QList<QWidget *> ordered;
    for (const TControlInfo &item : placed)
        ordered.append(item.Control);
    const QWidget *previous = nullptr;
    for (QWidget *widget : laidOut) {
        if (isUnplaced(widget, laidOut))
            ordered.insert(previous ? ordered.indexOf(previous) + 1 : 0, widget);
        previous = widget;
    }
    return ordered;
}

static void collectTabChain(const QWidget *parent, QList<QWidget *> &chain)
{
    for (QWidget *widget : tabOrderChildren(parent)) {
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
