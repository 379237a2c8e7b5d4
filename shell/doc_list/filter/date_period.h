#pragma once

#include "filter_conditions.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;

namespace tarn {

class TqvtDateEdit;

// The dates a period preset sets: both invalid empties the edits.
struct TPeriodDates
{
    QDate start;
    QDate end;

    bool operator==(const TPeriodDates &) const = default;
};

// The presets of a period combo by item, for the day today; nothing for "Период" (item 6),
// which leaves the dates as they are. Pure.
// Back: "Весь период", "Сегодня", "Вчера", "Сегодня и вчера", "С начала недели" (from the Monday
// of today's week), "С начала месяца"; each ends today at the latest.
std::optional<TPeriodDates> BackPeriodDates(int item, const QDate &today);
// Forward: "Весь период", "Сегодня", "Завтра", "Сегодня и завтра", "До конца недели" (to the
// Sunday of today's week), "До конца месяца" (to the month's last day); each starts today at
// the earliest.
std::optional<TPeriodDates> ForwardPeriodDates(int item, const QDate &today);

// A period combo bound to two date edits and the SQL column the period restricts: choosing a
// preset fills the edits (today from EditsToday(), which tests pin), typing a date switches the
// combo to "Период". Neither combo nor edits are owned; they must outlive this object. GUI
// thread.
class TDatePeriodBack : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDatePeriodBack)

public:
    ~TDatePeriodBack() override;

    // Fills the combo, empties both edits, selects item 0 and starts following the controls.
    // column is an SQL column from code, never from input: it is placed into the condition.
    static std::unique_ptr<TDatePeriodBack> Create(QComboBox *combo, const QString &column,
                                                   TqvtDateEdit *startEdit, TqvtDateEdit *endEdit);

    // The preset of the combo's item into the edits.
    virtual void Apply();
    virtual void FillItems();

    // Empty for "Весь период"; otherwise " and (<column> between :flt_<column>_from and
    // :flt_<column>_to)" ("." in the column becomes "_"), from
    // the start date at 00:00:00 to the end date at 23:59:59. An edit without a date binds null,
    // which matches nothing.
    TFilterConditions GetCondition() const;
    // A date was typed or picked: the combo shows "Период".
    void DateEdited(const TqvtDateEdit *edit);

protected:
    TDatePeriodBack(QComboBox *combo, QString column, TqvtDateEdit *startEdit,
                    TqvtDateEdit *endEdit);
    // Makes a period of the kind and attaches it, so that its own FillItems runs.
    template <class T>
    static std::unique_ptr<T> createAttached(QComboBox *combo, const QString &column,
                                             TqvtDateEdit *startEdit, TqvtDateEdit *endEdit)
    {
        std::unique_ptr<T> period(new T(combo, column, startEdit, endEdit));
        period->attach();
        return period;
    }
    void attach();
    void applyDates(const std::optional<TPeriodDates> &dates);

    QComboBox *m_combo; // not owned
    QString m_column;
    TqvtDateEdit *m_startEdit; // not owned
    TqvtDateEdit *m_endEdit;   // not owned
    bool m_updating = false;
};

// The same for periods ahead (deadlines).
class TDatePeriodForward final : public TDatePeriodBack
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDatePeriodForward)

public:
    static std::unique_ptr<TDatePeriodForward>
    Create(QComboBox *combo, const QString &column, TqvtDateEdit *startEdit, TqvtDateEdit *endEdit);

    void Apply() override;
    void FillItems() override;

private:
    friend class TDatePeriodBack;
    TDatePeriodForward(QComboBox *combo, QString column, TqvtDateEdit *startEdit,
                       TqvtDateEdit *endEdit);
};

} // namespace tarn
