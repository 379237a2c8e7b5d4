/*
 * Wraps a calendar widget in a popup frame that places itself next to the edit that opens it.
 * Popup selects the date, fits the frame to the screen and takes the focus; a pick hides the frame
 * and hands the date back through datePicked.
 */
#include "date_calendar_popup.h"

#include "ui_date_calendar_popup.h"

#include <QScreen>

namespace tarn {

TDateCalendarPopup::TDateCalendarPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , ui(std::make_unique<Ui::TDateCalendarPopup>())
{
    ui->setupUi(this);
    // Month and day names are the program's own, whatever the machine's locale.
    ui->calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    ui->calendar->setFirstDayOfWeek(Qt::Monday);
    connect(ui->calendar, &QCalendarWidget::clicked, this, &TDateCalendarPopup::pick);
    connect(ui->calendar, &QCalendarWidget::activated, this, &TDateCalendarPopup::pick);
}

TDateCalendarPopup::~TDateCalendarPopup() = default;

void TDateCalendarPopup::Popup(const QWidget *anchor, const QDate &date)
{
    ui->calendar->setSelectedDate(date);
    // The size must be settled before placing, since height() and width() are used below.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // With the screen's bottom at 1039, an edit from 976 to 1000 and a popup 200 high, 1000 +
        // 200 is past the end, so the popup's top moves to 976 - 200 = 776.
        if (at.y() + height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        // qBound needs a lower limit no greater than the upper one; the qMax ensures that when the
        // popup is wider than the screen, and the left edge then wins.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
    }
    move(at);
    show();
    ui->calendar->setFocus(Qt::PopupFocusReason);
}

QDate TDateCalendarPopup::SelectedDate() const
{
    return ui->calendar->selectedDate();
}

void TDateCalendarPopup::pick(const QDate &date)
{
    // Hidden before the signal, so whatever answers datePicked runs with the popup already closed.
    hide();
    Q_EMIT datePicked(date);
}

} // namespace tarn
