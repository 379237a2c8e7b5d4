/*
 * Turns typed text into a time and back, with the text itself as the sole store: GetTime parses it
 * anew on each call and showTime rewrites it. Key presses are filtered by character, so a text
 * such as "99" can still be typed and is caught on leaving. The data-aware edit builds on this by
 * merging the time with the date its field already holds.
 */
#include "time_edit.h"

#include "date_time_text.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <platform/core/exceptions.h>

#include <QApplication>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTimeEditBase::TTimeEditBase(QWidget *parent)
    : TRequiredEdit(parent)
{
    SetShowSeconds(false);
}

void TTimeEditBase::SetShowSeconds(bool show)
{
    m_showSeconds = show;
    // The lengths of "hh:mm:ss" and "hh:mm"; QLineEdit cuts a longer text already present, so
    // hiding seconds turns "07:30:15" into "07:30".
    setMaxLength(show ? 8 : 5);
}

QString TTimeEditBase::displayFormat() const
{
    const QChar separator = ProgramTimeSeparator();
    const QString hoursMinutes = u"hh"_s + separator + u"mm"_s;
    return m_showSeconds ? hoursMinutes + separator + u"ss"_s : hoursMinutes;
}

QTime TTimeEditBase::GetTime() const
{
    return ParseTimeText(text(), m_defaultSeconds).value_or(QTime());
}

void TTimeEditBase::showTime(const QTime &time)
{
    setText(time.isValid() ? time.toString(displayFormat()) : QString());
}

void TTimeEditBase::tidyText()
{
    if (const QTime time = GetTime(); time.isValid())
        showTime(time);
}

bool TTimeEditBase::CheckExit()
{
    if (!m_checkOnExit || text().isEmpty())
        return true;
    if (const QTime time = GetTime(); time.isValid()) {
        showTime(time);
        return true;
    }
    // True here means the edit could not take the focus back, so the leaving goes on with the text
    // unchanged.
    if (refuseExit(m_warningMessage.isEmpty() ? u"Время указано неверно"_s : m_warningMessage))
        return true;
    selectAll();
    return false;
}

void TTimeEditBase::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !isReadOnly()) {
        const QChar c = typed[0];
        const QString separators = TimeWordSeparators();
        // Typing replaces a selection, so the character that will precede the new one is the one
        // before the selection's start.
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        const bool separator = separators.contains(c);
        const bool afterSeparator = caret > 0 && separators.contains(text().at(caret - 1));
        if ((!c.isDigit() && !separator) || (separator && afterSeparator)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    TRequiredEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

TqvtTimeEdit::TqvtTimeEdit(QWidget *parent)
    : TTimeEditBase(parent)
{}

void TqvtTimeEdit::SetTime(const QTime &time)
{
    const QTime before = Time();
    showTime(time);
    // Must follow showTime, because setText resets the modified flag. Both times are read from the
    // text: with seconds hidden and DefaultSeconds 0, setting 07:30:15 over "07:30" does not count
    // as a change.
    setModified(Time() != before);
}

// ---------------------------------------------------------------------------------------------

TqvtDBTimeEdit::TqvtDBTimeEdit(QWidget *parent)
    : TTimeEditBase(parent)
{
    // textEdited is not emitted by setText, so showing a field's value does not report a change.
    connect(this, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        tidyText();
        NotifyFinished();
    });
}

void TqvtDBTimeEdit::ShowField(const TField *field)
{
    if (!field || field->IsNull())
        showTime(QTime());
    else if (field->DataType() == TFieldType::Time)
        showTime(field->Value().toTime());
    else
        showTime(field->AsDateTime().time());
}

// Blanks, NUL and the separators of dates, times and thousands only: no time was typed.
static bool timeEditBlankText(const QString &text)
{
    // A leftover ":" thus counts as a cleared time, where GetTime alone could not tell it from a
    // wrong entry.
    const QString separators = TimeWordSeparators();
    const QChar dateSeparator = ProgramFormat().DateSeparator;
    return std::all_of(text.cbegin(), text.cend(), [&](QChar c) {
        return c.isNull() || c == dateSeparator || separators.contains(c);
    });
}

QVariant TqvtDBTimeEdit::FieldValue(const TField &field) const
{
    const bool timeField = field.DataType() == TFieldType::Time;
    // Stays invalid for a null field or a pure time field, which the returns below take as having
    // no day to keep.
    const QDate fieldDate = field.IsNull() || timeField ? QDate() : field.AsDateTime().date();
    QTime time;
    if (!timeEditBlankText(text())) {
        time = GetTime();
        if (!time.isValid())
            throw EConvertError(u"\"%1\" is not a valid time."_s.arg(text()));
    }
    if (timeField)
        return time.isValid() ? QVariant(time) : QVariant();
    // A cleared time keeps the day; a time for a field without one gets the day times count from.
    if (!time.isValid())
        return fieldDate.isValid() ? QVariant(QDateTime(fieldDate, QTime(0, 0))) : QVariant();
    // "7 30" gives 05.03.2024 07:30 in a field holding 05.03.2024 08:15, and 30.12.1899 07:30 in a
    // null one.
    return QDateTime(fieldDate.isValid() ? fieldDate : TimeOnlyDate(), time);
}

bool TqvtDBTimeEdit::CheckExit()
{
    // The base check runs first, so a refused text never reaches NotifyFinished.
    return TTimeEditBase::CheckExit() && NotifyFinished();
}

} // namespace tarn
