/*
 * Turns the item chosen in a period combo into two dates, shows them in the edits and builds an
 * SQL condition from what the edits hold. Control runs both ways: a new combo item goes through
 * Apply to the edits, while typing in an edit goes through DateEdited to the combo. The m_updating
 * flag keeps the first path from setting off the second. GetCondition reads the edits' text, not
 * the preset, so typed dates and preset dates take the same route into the statement.
 */
#include "date_period.h"

#include <ui/edits/date_edit.h>
#include <ui/edits/date_time_text.h>

#include <QComboBox>
#include <QDateTime>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The item that leaves the dates as typed.
static constexpr int kDatePeriodCustomItem = 6;

// Qt counts weekdays from Monday = 1 to Sunday = 7, so a week starts on today minus
// (dayOfWeek - 1) days and ends on today plus (7 - dayOfWeek): a Sunday ends its own week,
// not the next one.
std::optional<TPeriodDates> BackPeriodDates(int item, const QDate &today)
{
    switch (item) {
    case 0:
        // Two invalid dates, unlike nullopt, are a result to apply: they empty the edits.
        return TPeriodDates{};
    case 1:
        return TPeriodDates{today, today};
    case 2:
        return TPeriodDates{today.addDays(-1), today.addDays(-1)};
    case 3:
        return TPeriodDates{today.addDays(-1), today};
    case 4:
        // On a Wednesday (day 3) this adds -2 days and gives Monday; on a Monday it adds 0.
        return TPeriodDates{today.addDays(1 - today.dayOfWeek()), today};
    case 5:
        // On the 15th this adds -14 days, which gives the 1st.
        return TPeriodDates{today.addDays(1 - today.day()), today};
    default:
        return std::nullopt;
    }
}

std::optional<TPeriodDates> ForwardPeriodDates(int item, const QDate &today)
{
    switch (item) {
    case 0:
        return TPeriodDates{};
    case 1:
        return TPeriodDates{today, today};
    case 2:
        return TPeriodDates{today.addDays(1), today.addDays(1)};
    case 3:
        return TPeriodDates{today, today.addDays(1)};
    case 4:
        return TPeriodDates{today, today.addDays(7 - today.dayOfWeek())};
    case 5:
        // On the 12th of a 30-day month this adds 18 days; on the last day it adds 0.
        return TPeriodDates{today, today.addDays(today.daysInMonth() - today.day())};
    default:
        return std::nullopt;
    }
}

// The date an edit shows now: what was typed counts even before the edit was left.
static QVariant datePeriodEditValue(const TqvtDateEdit &edit, const QTime &time)
{
    // Passing the edit's own basis makes a two-digit year follow that edit's setting. Text that is
    // no date yields an invalid QVariant, bound as null.
    const std::optional<QDate> date = ParseDateText(edit.text(), edit.TwoDigitYearBasis());
    if (!date)
        return {};
    return QDateTime(*date, time).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

TDatePeriodBack::TDatePeriodBack(QComboBox *combo, QString column, TqvtDateEdit *startEdit,
                                 TqvtDateEdit *endEdit)
    : m_combo(combo)
    , m_column(std::move(column))
    , m_startEdit(startEdit)
    , m_endEdit(endEdit)
{}

TDatePeriodBack::~TDatePeriodBack() = default;

std::unique_ptr<TDatePeriodBack> TDatePeriodBack::Create(QComboBox *combo, const QString &column,
                                                         TqvtDateEdit *startEdit,
                                                         TqvtDateEdit *endEdit)
{
    return createAttached<TDatePeriodBack>(combo, column, startEdit, endEdit);
}

// Runs after construction, so that FillItems is the most derived one.
void TDatePeriodBack::attach()
{
    m_updating = true;
    FillItems();
    m_startEdit->SetDate(QDate());
    m_endEdit->SetDate(QDate());
    m_combo->setCurrentIndex(0);
    m_updating = false;
    // Connected only now, so that the filling above reaches neither DateEdited nor Apply.
    for (TqvtDateEdit *edit : {m_startEdit, m_endEdit})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { DateEdited(edit); });
    // Apply is virtual, so this one connection also serves the forward period.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
}

void TDatePeriodBack::FillItems()
{
    m_combo->clear();
    // Positions matter: each text must stand at the item number that BackPeriodDates switches on,
    // with "Период" at kDatePeriodCustomItem.
    m_combo->addItems({u"Весь период"_s, u"Сегодня"_s, u"Вчера"_s, u"Сегодня и вчера"_s,
                       u"С начала недели"_s, u"С начала месяца"_s, u"Период"_s});
}

void TDatePeriodBack::Apply()
{
    applyDates(BackPeriodDates(m_combo->currentIndex(), EditsToday()));
}

// The edits' change events must not switch the combo to "Период" meanwhile.
void TDatePeriodBack::applyDates(const std::optional<TPeriodDates> &dates)
{
    // Reached for "Период" and for index -1, when the combo has no selection; the edits keep their
    // text.
    if (!dates)
        return;
    m_updating = true;
    m_startEdit->SetDate(dates->start);
    m_endEdit->SetDate(dates->end);
    m_updating = false;
}

void TDatePeriodBack::DateEdited(const TqvtDateEdit *edit)
{
    const QString text = edit->text();
    // Text without a digit, such as that of an emptied edit, leaves the chosen preset in place.
    if (m_updating || std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return;
    // This may call Apply in turn, but item 6 has no dates, so the text being typed is not
    // overwritten.
    m_combo->setCurrentIndex(kDatePeriodCustomItem);
}

TFilterConditions TDatePeriodBack::GetCondition() const
{
    // Index -1, no selection, counts as the whole period too.
    if (m_combo->currentIndex() <= 0)
        return {};
    // For d.doc_date the placeholders become :flt_d_doc_date_from and :flt_d_doc_date_to. The
    // replacement works on a copy, as m_column is still needed with its dot.
    const QString name = u"flt_"_s + QString(m_column).replace(u'.', u'_');
    return {u" and ("_s + m_column + u" between :"_s + name + u"_from and :"_s + name + u"_to)"_s,
            {{name + u"_from"_s, datePeriodEditValue(*m_startEdit, QTime(0, 0))},
             {name + u"_to"_s, datePeriodEditValue(*m_endEdit, QTime(23, 59, 59))}}};
}

// ---------------------------------------------------------------------------------------------

TDatePeriodForward::TDatePeriodForward(QComboBox *combo, QString column, TqvtDateEdit *startEdit,
                                       TqvtDateEdit *endEdit)
    : TDatePeriodBack(combo, std::move(column), startEdit, endEdit)
{}

std::unique_ptr<TDatePeriodForward> TDatePeriodForward::Create(QComboBox *combo,
                                                               const QString &column,
                                                               TqvtDateEdit *startEdit,
                                                               TqvtDateEdit *endEdit)
{
    return createAttached<TDatePeriodForward>(combo, column, startEdit, endEdit);
}

void TDatePeriodForward::FillItems()
{
    m_combo->clear();
    // The order must match the cases of ForwardPeriodDates, with "Период" again last, at item 6.
    m_combo->addItems({u"Весь период"_s, u"Сегодня"_s, u"Завтра"_s, u"Сегодня и завтра"_s,
                       u"До конца недели"_s, u"До конца месяца"_s, u"Период"_s});
}

void TDatePeriodForward::Apply()
{
    applyDates(ForwardPeriodDates(m_combo->currentIndex(), EditsToday()));
}

} // namespace tarn
