/*
 * Keeps the text of a line edit within a decimal of bounded size in two steps: a typed key is
 * first tried on a copy of the text, and CheckExit tests the text again for what arrived another
 * way, such as by pasting. TBCDStringEdit stores the number in m_value and treats the text as a
 * view of it, grouped or plain. TDBBCDStringEdit stores no number: ShowField fills the text from
 * the field, FieldValue converts it back, and NotifyChanged and NotifyFinished report the user's
 * edits.
 */
#include "bcd_string_edit.h"

#include <foundation/text/decimal_text.h>

#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <platform/core/exceptions.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QChar bcdEditSeparator()
{
    return ProgramFormat().DecimalSeparator;
}

// The number as typed, keeping its decimals ("1,50" has two); a lone "-" reads as zero.
static std::optional<TBcd> bcdEditRead(const QString &text)
{
    // The text is read as it stands first, because normalizing may change its decimals. The
    // normalized form is tried only when that fails; nullopt means neither reads as a number.
    if (std::optional<TBcd> value = TBcd::FromText(text, bcdEditSeparator()))
        return value;
    return TBcd::FromText(NormalizeNumberText(text), bcdEditSeparator());
}

TBcdEditBase::TBcdEditBase(QWidget *parent)
    : TExitCheckedEdit(parent)
{}

QString TBcdEditBase::checkText(const QString &text) const
{
    return CheckBCDText(text, m_precision, m_scale);
}

// Tells whether the text would still be a number after this key. typed must not be empty, which
// keyPressEvent checks before calling.
bool TBcdEditBase::acceptsKey(const QString &typed) const
{
    const QChar c = typed[0];
    if (!m_validChars.isEmpty() && !m_validChars.contains(c))
        return false;
    const bool minus = c == u'-';
    if ((minus || c == bcdEditSeparator()) && text().contains(c))
        return false;
    // Typing replaces a selection, so the new character lands at the selection's start, wherever
    // the cursor stands.
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (minus)
        return caret == 0;
    // The key is tried on a copy: in "12,5" with "2" selected, typing "7" replaces one character
    // at position 1 and gives "17,5", which is then checked.
    QString result = text();
    result.replace(caret, hasSelectedText() ? selectedText().size() : 0, typed);
    // The search starts at 1 because a "-" at 0 is in its place. A digit typed in front of "-5"
    // would give "1-5", with the "-" at 1, and is refused.
    return result.indexOf(u'-', 1) < 0 && checkText(result).isEmpty();
}

void TBcdEditBase::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Keys without printable text, such as arrows, Backspace or Enter, go on to the base class
    // untested. A refused key is still accepted as an event, so it does not travel on to the
    // parent widget.
    if (!typed.isEmpty() && typed[0].isPrint() && !isReadOnly() && !acceptsKey(typed)) {
        QApplication::beep();
        event->accept();
        return;
    }
    TExitCheckedEdit::keyPressEvent(event);
}

bool TBcdEditBase::refuseText(const QString &error)
{
    undo();
    return refuseExit(error);
}

// ---------------------------------------------------------------------------------------------

TBCDStringEdit::TBCDStringEdit(QWidget *parent)
    : TBcdEditBase(parent)
{}

void TBCDStringEdit::SetShowGroupSeparated(bool show)
{
    m_showGroupSeparated = show;
    // With the focus in the edit the text may be half typed, and rewriting it would lose that
    // input; the new form then appears when the value is next set.
    if (!hasFocus())
        setText(valueText());
}

QString TBCDStringEdit::valueText() const
{
    if (m_value.IsNull())
        return {};
    if (m_showGroupSeparated)
        return GroupedBcdText(m_value, Scale());
    return NormalizeNumberText(m_value.ToText(bcdEditSeparator()));
}

void TBCDStringEdit::SetValue(const TBcd &value)
{
    m_value = value;
    setText(valueText());
}

TBcd TBCDStringEdit::GetValue() const
{
    if (text().isEmpty())
        return {};
    // Without the focus the text may be in its grouped form, so the stored number answers instead
    // of the text.
    if (!hasFocus())
        return m_value;
    return bcdEditRead(text()).value_or(m_value);
}

void TBCDStringEdit::focusInEvent(QFocusEvent *event)
{
    // The grouped form is for reading; editing starts from the plain number.
    if (m_showGroupSeparated && !text().isEmpty())
        setText(m_value.ToText(bcdEditSeparator()));
    // The base class comes last, so a selection it makes on entry covers the plain number; a later
    // setText would drop that selection.
    TBcdEditBase::focusInEvent(event);
}

bool TBCDStringEdit::CheckExit()
{
    if (text().isEmpty()) {
        m_value = TBcd();
        return true;
    }
    if (const QString error = checkText(text()); !error.isEmpty())
        return refuseText(error);
    SetValue(bcdEditRead(text()).value_or(TBcd()));
    return true;
}

// ---------------------------------------------------------------------------------------------

TDBBCDStringEdit::TDBBCDStringEdit(QWidget *parent)
    : TBcdEditBase(parent)
{
    // textEdited fires for the user's edits only, so the setText calls in ShowField are not
    // reported back as changes.
    connect(this, &QLineEdit::textEdited, this, [this] { NotifyChanged(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { NotifyFinished(); });
}

TBcd TDBBCDStringEdit::GetValue() const
{
    if (text().isEmpty())
        return {};
    const std::optional<TBcd> value = bcdEditRead(text());
    if (!value)
        throw EConvertError(u"Неверное или слишком большое число"_s);
    return *value;
}

void TDBBCDStringEdit::ShowField(const TField *field)
{
    // A number kept as text must not take anything but a number.
    const bool textField = field && IsTextType(field->DataType());
    // A number the column cannot hold is refused here, in words, never rounded to the column's
    // decimals on the way in nor refused by the server as an overflow.
    if (field && field->DataType() == TFieldType::BCD && field->Precision() > 0) {
        // The field's precision counts all digits, the edit's only those before the separator: a
        // column of 10 digits with 2 decimals allows 8 and 2. std::min only narrows, so a tighter
        // bound set on the edit stays, and a wider field shown later does not loosen it.
        SetPrecision(std::min(Precision(), field->Precision() - field->Scale()));
        SetScale(std::min(Scale(), field->Scale()));
    }
    // The separator is allowed only when decimals are. For other fields the empty string lifts the
    // restriction again.
    setValidChars(textField
                      ? u"-0123456789"_s + (Scale() > 0 ? QString(bcdEditSeparator()) : QString())
                      : QString());
    if (textField)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!field || field->IsNull())
        setText(QString());
    else if (textField)
        setText(field->AsString());
    else
        setText(NormalizeNumberText(field->AsBcd().ToText(bcdEditSeparator())));
}

QVariant TDBBCDStringEdit::FieldValue(const TField &field) const
{
    if (text().isEmpty())
        return {};
    const QString plain = NormalizeNumberText(text());
    if (const QString error = checkText(plain); !error.isEmpty())
        throw EConvertError(error);
    if (IsTextType(field.DataType()))
        return plain;
    // A numeric field gets "." whatever the program's separator is, so "1,5" leaves as "1.5"; a
    // text field above keeps the program's separator.
    return GetValue().ToText(u'.');
}

bool TDBBCDStringEdit::CheckExit()
{
    // Only text the user changed is checked, so an odd value already stored in the field does not
    // hold the focus in the edit.
    if (!isReadOnly() && isModified()) {
        const QString plain = NormalizeNumberText(text());
        if (const QString error = checkText(plain); !error.isEmpty())
            return refuseText(error);
        if (plain != text())
            setText(plain);
    }
    // The result of NotifyFinished decides too: false refuses the exit even when the number is
    // good.
    return NotifyFinished();
}

} // namespace tarn
