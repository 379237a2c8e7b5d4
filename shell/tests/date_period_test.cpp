/*
 * Checks the date presets of the document filters at two levels. The first test calls the
 * functions that turn a preset number and a given day into a start and an end, with no widgets
 * involved. The other two tie a combo and two date edits together through a period object, change
 * one of them and read back the edits' texts, the combo's line or the SQL condition built from
 * them.
 */
#include <shell/doc_list/filter/date_period.h>

#include <ui/edits/date_edit.h>
#include <ui/edits/date_time_text.h>

#include <QComboBox>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

struct PeriodDay
{
    QDate today;
    // Weeks run from Monday to Sunday and may cross into another month: for 2023-01-30 the week
    // ends on 2023-02-05.
    QDate weekStart;
    QDate weekEnd;
    // A month later minus the day of the month would not do: 2023-01-30 gives 2023-02-28, less 30
    // days 2023-01-29, a period ending before it starts.
    QDate monthEnd;
};

// A Sunday, a Wednesday, and the two January days on which a month later minus the day of the
// month falls before today.
static const PeriodDay kPeriodDays[] = {
    {QDate(2024, 3, 10), QDate(2024, 3, 4), QDate(2024, 3, 10), QDate(2024, 3, 31)},
    {QDate(2024, 3, 13), QDate(2024, 3, 11), QDate(2024, 3, 17), QDate(2024, 3, 31)},
    {QDate(2023, 1, 30), QDate(2023, 1, 30), QDate(2023, 2, 5), QDate(2023, 1, 31)},
    {QDate(2024, 1, 31), QDate(2024, 1, 29), QDate(2024, 2, 4), QDate(2024, 1, 31)},
};

TEST(DatePeriods, PresetsStayInsideTheWeekAndMonthOfToday)
{
    for (const PeriodDay &day : kPeriodDays) {
        SCOPED_TRACE(day.today.toString(Qt::ISODate).toStdString());
        const QDate monthStart(day.today.year(), day.today.month(), 1);
        EXPECT_EQ(BackPeriodDates(4, day.today), (TPeriodDates{day.weekStart, day.today}));
        EXPECT_EQ(BackPeriodDates(5, day.today), (TPeriodDates{monthStart, day.today}));
        EXPECT_EQ(ForwardPeriodDates(4, day.today), (TPeriodDates{day.today, day.weekEnd}));
        EXPECT_EQ(ForwardPeriodDates(5, day.today), (TPeriodDates{day.today, day.monthEnd}));
        EXPECT_EQ(BackPeriodDates(3, day.today), (TPeriodDates{day.today.addDays(-1), day.today}));
        EXPECT_EQ(ForwardPeriodDates(3, day.today),
                  (TPeriodDates{day.today, day.today.addDays(1)}));
        // Items 1 and 2 have no exact dates above; like the rest they must at least not end before
        // they start.
        for (int item = 1; item <= 5; ++item) {
            SCOPED_TRACE(item);
            for (const auto &dates :
                 {BackPeriodDates(item, day.today), ForwardPeriodDates(item, day.today)}) {
                ASSERT_TRUE(dates.has_value());
                EXPECT_LE(dates->start, dates->end);
            }
        }
        // Item 0 does give a period, one with empty dates, while item 6 gives none at all.
        EXPECT_EQ(BackPeriodDates(0, day.today), TPeriodDates{});
        EXPECT_FALSE(ForwardPeriodDates(6, day.today).has_value());
    }
}

// The combo and its two edits, with today pinned to a Sunday.
class DatePeriodControls : public ::testing::Test
{
protected:
    DatePeriodControls()
    {
        SetEditsToday([] { return QDate(2024, 3, 10); });
    }
    // An empty function takes the pinned day away again, so that it does not outlast the test.
    ~DatePeriodControls() override { SetEditsToday({}); }

    // Declared first, since the initialisers below take its address; as their parent it also
    // deletes the three widgets.
    QWidget m_form;
    QComboBox *m_combo = new QComboBox(&m_form);
    TqvtDateEdit *m_start = new TqvtDateEdit(&m_form);
    TqvtDateEdit *m_end = new TqvtDateEdit(&m_form);
};

TEST_F(DatePeriodControls, PresetFillsTheDatesAndTypingSwitchesToPeriod)
{
    const auto period = TDatePeriodBack::Create(m_combo, u"d.doc_date"_s, m_start, m_end);
    EXPECT_EQ(m_combo->count(), 7);
    EXPECT_EQ(m_combo->currentIndex(), 0);
    EXPECT_TRUE(period->GetCondition().IsEmpty());

    m_combo->setCurrentIndex(m_combo->findText(u"С начала недели"_s));
    EXPECT_EQ(m_start->text(), u"04.03.2024"_s);
    EXPECT_EQ(m_end->text(), u"10.03.2024"_s);
    const TFilterConditions condition = period->GetCondition();
    EXPECT_EQ(condition.sql,
              u" and (d.doc_date between :flt_d_doc_date_from and :flt_d_doc_date_to)"_s);
    // The end is bound as the last second of its day, so documents made during 10 March are still
    // inside the period.
    EXPECT_EQ(condition.values, (QVariantMap{{u"flt_d_doc_date_from"_s, u"2024-03-04 00:00:00"_s},
                                             {u"flt_d_doc_date_to"_s, u"2024-03-10 23:59:59"_s}}));

    // A date changed by hand moves the combo off its preset but leaves the other date as the
    // preset filled it.
    m_start->setText(u"01.03.2024"_s);
    EXPECT_EQ(m_combo->currentText(), u"Период"_s);
    EXPECT_EQ(period->GetCondition().values.value(u"flt_d_doc_date_from"_s),
              u"2024-03-01 00:00:00"_s);
    EXPECT_EQ(m_end->text(), u"10.03.2024"_s);

    m_combo->setCurrentIndex(0);
    EXPECT_EQ(m_start->text(), QString());
    EXPECT_EQ(m_end->text(), QString());
    EXPECT_TRUE(period->GetCondition().IsEmpty());
}

TEST_F(DatePeriodControls, ForwardPresetsRunToTheEndOfWeekAndMonth)
{
    const auto period = TDatePeriodForward::Create(m_combo, u"finish_dat"_s, m_start, m_end);
    EXPECT_EQ(m_combo->itemText(2), u"Завтра"_s);
    m_combo->setCurrentIndex(m_combo->findText(u"До конца недели"_s));
    EXPECT_EQ(m_start->text(), u"10.03.2024"_s);
    // Today is the Sunday that closes the week, so the period is that single day.
    EXPECT_EQ(m_end->text(), u"10.03.2024"_s);
    m_combo->setCurrentIndex(m_combo->findText(u"До конца месяца"_s));
    EXPECT_EQ(m_end->text(), u"31.03.2024"_s);
    // Dates filled in by the preset itself must not switch the combo to "Период", as a typed date
    // does.
    EXPECT_EQ(m_combo->currentText(), u"До конца месяца"_s);
}

} // namespace
} // namespace tarn
