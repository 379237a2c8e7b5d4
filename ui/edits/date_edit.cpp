/*
 * Shows and reads dates as text in the program's short format, typed or picked from a drop-down
 * calendar. SetDate sets m_date and the text together; while the user types, the text runs ahead
 * of m_date until leaving the edit or opening the calendar parses it. TqvtDBDateEdit ties this to
 * a field: ShowField fills the edit, FieldValue joins the typed date to the time of day the field
 * already has, and NotifyChanged and NotifyFinished report the user's edits.
 */
#include "date_edit.h"

#include "date_calendar_popup.h"
#include "date_time_text.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <platform/core/exceptions.h>

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A small calendar sheet: the button's picture is drawn, so no resource can go missing.
static QIcon dateEditCalendarIcon(const QPalette &palette)
{
    QPixmap sheet(16, 16);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    const QColor ink = palette.color(QPalette::Text);
    painter.fillRect(QRect(1, 2, 14, 13), palette.color(QPalette::Base));
    painter.fillRect(QRect(1, 2, 14, 3), QColor(0xB0, 0x30, 0x30));
    painter.setPen(ink);
    // A one-pixel outline reaches one pixel beyond the given size, so 13 by 12 here runs exactly
    // along the edge of the 14 by 13 sheet filled above.
    painter.drawRect(QRect(1, 2, 13, 12));
    // Twelve marks of 2 by 1 pixels stand for the days, at x 3, 6, 9, 12 and y 7, 9, 11, which
    // stays inside the outline.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            painter.fillRect(QRect(3 + column * 3, 7 + row * 2, 2, 1), ink);
    }
    return QIcon(sheet);
}

// "00.00.0000;_" for "dd.MM.yyyy": a digit may stand at each place of the program's date.
static QString dateEditMask()
{
    QString mask = ProgramFormat().ShortDateFormat;
    // In a Qt input mask "0" permits a digit without requiring it, so a partly filled date can
    // stand in the edit until CheckExit judges it. The format's separators stay as fixed
    // characters.
    for (QChar &c : mask) {
        if (c.isLetter())
            c = u'0';
    }
    return mask + u";_"_s;
}

TqvtDateEdit::TqvtDateEdit(QWidget *parent)
    : TRequiredEdit(parent)
{
    m_calendarAction = addAction(dateEditCalendarIcon(palette()), QLineEdit::TrailingPosition);
    m_calendarAction->setToolTip(u"Календарь (Alt+Вниз)"_s);
    connect(m_calendarAction, &QAction::triggered, this, &TqvtDateEdit::OpenCalendar);
}

TqvtDateEdit::~TqvtDateEdit() = default;

void TqvtDateEdit::SetDate(const QDate &date)
{
    // Any invalid date is stored as the null date, so m_date is either valid or null.
    m_date = date.isValid() ? date : QDate();
    setText(DateToProgramText(m_date));
}

void TqvtDateEdit::SetMaskedInput(bool masked)
{
    m_maskedInput = masked;
    setInputMask(masked ? dateEditMask() : QString());
    // Changing the mask disturbs the text, so it is written again from m_date. Text typed but not
    // yet read into m_date is lost here.
    SetDate(m_date);
}

// An untouched mask still returns its separators, such as "..", so testing for an empty string is
// not enough. A single digit makes the text count as filled; a truly empty text passes as empty
// too.
bool TqvtDateEdit::isEmptyText() const
{
    const QStringView separators = DateWordSeparators();
    const QChar dateSeparator = ProgramFormat().DateSeparator;
    const QString shown = text();
    return std::all_of(shown.cbegin(), shown.cend(), [&](QChar c) {
        return separators.contains(c) || c == dateSeparator || c == u'_' || c.isNull();
    });
}

bool TqvtDateEdit::CheckExit()
{
    if (isEmptyText()) {
        m_date = QDate();
        return true;
    }
    const std::optional<QDate> date = ParseDateText(text(), m_twoDigitYearBasis);
    if (!date)
        return refuseExit(u"Дата \"%1\" указана неверно"_s.arg(text()));
    // Writes the text anew, so whatever form was typed ends up in the program's format.
    SetDate(*date);
    return true;
}

void TqvtDateEdit::OpenCalendar()
{
    if (isReadOnly())
        return;
    // The typed text is read quietly first: the calendar opens on what the clerk sees.
    if (const std::optional<QDate> typed = ParseDateText(text(), m_twoDigitYearBasis))
        SetDate(*typed);
    // Built on first use and then kept; the edit is its parent and deletes it.
    if (!m_calendar) {
        m_calendar = new TDateCalendarPopup(this);
        connect(m_calendar, &TDateCalendarPopup::datePicked, this, &TqvtDateEdit::calendarPicked);
    }
    // When the text could not be read, the calendar opens on the last date set, and on today if
    // there is none.
    m_calendar->Popup(this, m_date.isValid() ? m_date : EditsToday());
}

void TqvtDateEdit::calendarPicked(const QDate &date)
{
    SetDate(date);
    // Must follow SetDate: its setText clears the modified flag, and a picked date has to count as
    // the user's edit.
    setModified(true);
}

void TqvtDateEdit::editableChanged()
{
    m_calendarAction->setEnabled(!isReadOnly());
}

void TqvtDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        OpenCalendar();
        return;
    }
    // Whatever separator the clerk is used to, the date reads in the program's format.
    const QString typed = event->text();
    const QChar dateSeparator = ProgramFormat().DateSeparator;
    if (typed.size() == 1 && typed != dateSeparator && DateWordSeparators().contains(typed[0])) {
        // The base class gets a substitute event carrying the program's separator: if "/" is among
        // the known separators and the program uses ".", typing "/" enters ".". The key code is
        // unknown so that only the text counts, and the accepted state is copied back to the real
        // event.
        QKeyEvent replaced(event->type(), Qt::Key_unknown, event->modifiers(),
                           QString(dateSeparator), event->isAutoRepeat(), event->count());
        TRequiredEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    TRequiredEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

TqvtDBDateEdit::TqvtDBDateEdit(QWidget *parent)
    : TqvtDateEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
    // Enter rewrites a readable date in the program's format before reporting. An unreadable text
    // is left as typed, and FieldValue throws on it.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<QDate> date = ParseDateText(text(), TwoDigitYearBasis()))
            SetDate(*date);
        NotifyFinished();
    });
}

void TqvtDBDateEdit::ShowField(const TField *field)
{
    // Today is offered only when there is no field at all; an empty field shows as an empty date.
    if (!field)
        SetDate(DefaultToday() ? EditsToday() : QDate());
    else
        SetDate(field->Text().isEmpty() ? QDate() : field->AsDateTime().date());
}

QVariant TqvtDBDateEdit::FieldValue(const TField &field) const
{
    const QTime fieldTime = field.IsNull() ? QTime() : field.AsDateTime().time();
    if (isEmptyText()) {
        // The time of day stays when there is one: a cleared date does not wipe it out.
        if (fieldTime.isValid() && fieldTime != QTime(0, 0))
            return QDateTime(TimeOnlyDate(), fieldTime);
        return {};
    }
    const std::optional<QDate> date = ParseDateText(text(), TwoDigitYearBasis());
    if (!date)
        throw EConvertError(u"Дата \"%1\" указана неверно."_s.arg(text()));
    // Typing 06.03.2024 over a field holding 05.03.2024 14:30 gives 06.03.2024 14:30; a null field
    // gets midnight.
    return QDateTime(*date, fieldTime.isValid() ? fieldTime : QTime(0, 0));
}

bool TqvtDBDateEdit::CheckExit()
{
    // NotifyFinished runs only once the date has passed, and its false also refuses the exit.
    return TqvtDateEdit::CheckExit() && NotifyFinished();
}

void TqvtDBDateEdit::calendarPicked(const QDate &date)
{
    // The date is set first, so that FieldValue already sees it when the change is reported. A
    // pick counts as finished input, with no Enter needed.
    TqvtDateEdit::calendarPicked(date);
    NotifyChanged();
    NotifyFinished();
}

} // namespace tarn
