#pragma once

#include "exit_checked_edit.h"

#include <foundation/widgets/data/field_control.h>
#include <foundation/text/bcd.h>

namespace tarn {

// What the decimal edits share: an exact decimal of at most Precision digits before the
// decimal separator and Scale after it. A key that would make the text anything else (a
// second "-" or separator, a "-" not in front, too many digits) is refused with a beep.
// Leaving the edit with a text that is still no such number (it was pasted) warns with the
// reason, takes back the last change and keeps the focus. GUI thread only.
class TBcdEditBase : public TExitCheckedEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBcdEditBase)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(int Scale READ Scale WRITE SetScale)

public:
    explicit TBcdEditBase(QWidget *parent = nullptr);

    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    int Scale() const { return m_scale; }
    void SetScale(int scale) { m_scale = scale; }
    void SetBounds(int precision, int scale)
    {
        m_precision = precision;
        m_scale = scale;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Characters the edit takes at all; empty: any (the number check decides).
    void setValidChars(const QString &chars) { m_validChars = chars; }
    // The reason text is no number of this edit; empty when it is one.
    QString checkText(const QString &text) const;
    // Warns with error, takes back the last change and keeps the focus (false).
    bool refuseText(const QString &error);

private:
    bool acceptsKey(const QString &typed) const;

    int m_precision = 18;
    int m_scale = 14;
    QString m_validChars;
};

// A decimal edit of its own: Value holds the number exactly (the null decimal for an empty
// text). With ShowGroupSeparated the number is shown as "1,234,567.50" while the edit does
// not have the focus, and in its plain form while it is edited.
class TBCDStringEdit final : public TBcdEditBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBCDStringEdit)
    Q_PROPERTY(bool ShowGroupSeparated READ ShowGroupSeparated WRITE SetShowGroupSeparated)

public:
    explicit TBCDStringEdit(QWidget *parent = nullptr);

    bool ShowGroupSeparated() const { return m_showGroupSeparated; }
    void SetShowGroupSeparated(bool show);
    const TBcd &Value() const { return m_value; }
    void SetValue(const TBcd &value);
    // Value, read again from the text while the edit has the focus (a text that is no number
    // leaves Value); the null decimal for an empty text.
    TBcd GetValue() const;

    // An empty text sets the null decimal, a number sets Value and is shown again.
    bool CheckExit() override;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QString valueText() const;

    TBcd m_value;
    bool m_showGroupSeparated = false;
};

// The decimal edit bound through TFieldBinder::BindControl, usually to a text field that holds
// the number as text (such a field takes only "-", digits and the separator, right-aligned);
// a numeric field takes the exact value. A changed text is written in its plain form when the
// edit is left or Enter is pressed.
class TDBBCDStringEdit final : public TBcdEditBase, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBBCDStringEdit)

public:
    explicit TDBBCDStringEdit(QWidget *parent = nullptr);

    // The text as an exact decimal; the null decimal for an empty text. Throws EConvertError
    // when the text is no number.
    TBcd GetValue() const;

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override { setReadOnly(readOnly); }

    bool CheckExit() override;
};

} // namespace tarn
