#pragma once

#include <QDate>
#include <QFrame>

#include <memory>

namespace Ui {
class TDateCalendarPopup;
}

namespace tarn {

// The calendar a date edit drops down: a popup under the edit, in Russian, weeks from Monday.
// A click on a day, Enter or a double click picks the date and closes it; Esc or a click
// elsewhere closes it with nothing picked. Owned by its edit; GUI thread.
class TDateCalendarPopup final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDateCalendarPopup)

public:
    explicit TDateCalendarPopup(QWidget *parent);
    ~TDateCalendarPopup() override;

    // Shows the calendar on date below anchor (above it when the screen ends).
    void Popup(const QWidget *anchor, const QDate &date);
    QDate SelectedDate() const;

Q_SIGNALS:
    void datePicked(const QDate &date);

private:
    void pick(const QDate &date);

    std::unique_ptr<Ui::TDateCalendarPopup> ui;
};

} // namespace tarn
