#pragma once

#include "required_edit.h"

#include <foundation/widgets/data/field_control.h>

#include <QDate>

class QAction;

namespace tarn {

class TDateCalendarPopup;

// A date typed the Russian way ("5", "15.12", "5-3-24") and completed from today, or picked
// from a calendar dropped down by the button inside the edit (or Alt+Down). Any of blank , - .
// / \ typed becomes the date separator. Leaving the edit with a text that is no date warns
// "Дата "…" указана неверно" and keeps the focus; a date is shown in the program's format.
// MaskedInput puts the "__.__.____" mask on the text. GUI thread only.
class TqvtDateEdit : public TRequiredEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TqvtDateEdit)
    Q_PROPERTY(bool MaskedInput READ MaskedInput WRITE SetMaskedInput)
    Q_PROPERTY(int TwoDigitYearBasis READ TwoDigitYearBasis WRITE SetTwoDigitYearBasis)
    Q_PROPERTY(bool DefaultToday READ DefaultToday WRITE SetDefaultToday)

public:
    explicit TqvtDateEdit(QWidget *parent = nullptr);
    ~TqvtDateEdit() override;

    // The date last read or set; invalid: the empty date.
    QDate Date() const { return m_date; }
    // Shows date in the program's format; an invalid date empties the text.
    void SetDate(const QDate &date);

    bool MaskedInput() const { return m_maskedInput; }
    // Off keeps the date, only the mask goes.
    void SetMaskedInput(bool masked);
    int TwoDigitYearBasis() const { return m_twoDigitYearBasis; }
    void SetTwoDigitYearBasis(int basis) { m_twoDigitYearBasis = basis; }
    // A data-aware edit without a field shows today.
    bool DefaultToday() const { return m_defaultToday; }
    void SetDefaultToday(bool defaultToday) { m_defaultToday = defaultToday; }

    // Reads the text into the date; a text that is no date is refused (warned, focus kept).
    bool CheckExit() override;
    // Drops the calendar down on the typed date, else the edit's date, else today.
    void OpenCalendar();
    // The calendar, once it was dropped down (tests pick from it).
    TDateCalendarPopup *Calendar() const { return m_calendar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void editableChanged() override;
    // A text of blanks, separators and mask blanks only: the empty date.
    bool isEmptyText() const;
    // A date picked from the calendar.
    virtual void calendarPicked(const QDate &date);

private:
    QAction *m_calendarAction = nullptr;      // child
    TDateCalendarPopup *m_calendar = nullptr; // child, made when first dropped down
    QDate m_date;
    bool m_maskedInput = false;
    bool m_defaultToday = false;
    int m_twoDigitYearBasis = 30;
};

// The date edit bound to a date or date-time field through TFieldBinder::BindControl: it shows
// the date part, and writes the typed or picked date keeping the field's time part (an empty
// date keeps only the time, or clears a field without one). Leaving it, Enter and a picked date
// write the field; a text that is no date is refused with "Дата "…" указана неверно.".
class TqvtDBDateEdit final : public TqvtDateEdit, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TqvtDBDateEdit)

public:
    explicit TqvtDBDateEdit(QWidget *parent = nullptr);

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override { setFieldReadOnly(readOnly); }

    bool CheckExit() override;

protected:
    void calendarPicked(const QDate &date) override;
};

} // namespace tarn
