#pragma once

#include "required_edit.h"

#include <foundation/widgets/data/field_control.h>

#include <QTime>

namespace tarn {

// What the time edits share: a time typed as hours, minutes and seconds with blanks, ":" or
// "," between them ("7 30" is 07:30), shown as "hh:mm" or, with ShowSeconds, "hh:mm:ss". Other
// characters, and a second separator in a row, are refused with a beep. Leaving the edit with a
// text that is no time (CheckOnExit) warns with WarningMessage ("Время указано неверно" when
// empty) and puts the focus back with the text selected. The empty time is an invalid QTime.
// GUI thread only.
class TTimeEditBase : public TRequiredEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTimeEditBase)
    Q_PROPERTY(bool CheckOnExit READ CheckOnExit WRITE SetCheckOnExit)
    Q_PROPERTY(bool ShowSeconds READ ShowSeconds WRITE SetShowSeconds)
    Q_PROPERTY(int DefaultSeconds READ DefaultSeconds WRITE SetDefaultSeconds)
    Q_PROPERTY(QString WarningMessage READ WarningMessage WRITE SetWarningMessage)

public:
    explicit TTimeEditBase(QWidget *parent = nullptr);

    bool CheckOnExit() const { return m_checkOnExit; }
    void SetCheckOnExit(bool check) { m_checkOnExit = check; }
    bool ShowSeconds() const { return m_showSeconds; }
    void SetShowSeconds(bool show);
    // The seconds of a time typed without them.
    int DefaultSeconds() const { return m_defaultSeconds; }
    void SetDefaultSeconds(int seconds) { m_defaultSeconds = seconds; }
    const QString &WarningMessage() const { return m_warningMessage; }
    void SetWarningMessage(const QString &message) { m_warningMessage = message; }

    // The typed time; invalid (the empty time) when the text is empty or no time.
    QTime GetTime() const;

    // An empty text or a time passes (the time is shown in the display format).
    bool CheckExit() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Shows time in the display format; the empty time empties the text.
    void showTime(const QTime &time);
    // Rewrites a text that reads as a time in the display format.
    void tidyText();

private:
    QString displayFormat() const;

    bool m_checkOnExit = true;
    bool m_showSeconds = false;
    int m_defaultSeconds = 0;
    QString m_warningMessage;
};

// A time edit of its own: Time reads and sets the time.
class TqvtTimeEdit final : public TTimeEditBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TqvtTimeEdit)
    Q_PROPERTY(QTime Time READ Time WRITE SetTime)

public:
    explicit TqvtTimeEdit(QWidget *parent = nullptr);

    QTime Time() const { return GetTime(); }
    // The empty time (an invalid QTime) empties the text. The edit counts as modified when the
    // time it reads afterwards differs from the one before.
    void SetTime(const QTime &time);
};

// The time edit bound to a time or date-time field through TFieldBinder::BindControl: it shows
// the time part and writes the typed time keeping the field's date part (an empty time keeps
// only the date, or clears a field without one). A text that is no time is refused with
// ""…" is not a valid time.".
class TqvtDBTimeEdit final : public TTimeEditBase, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TqvtDBTimeEdit)

public:
    explicit TqvtDBTimeEdit(QWidget *parent = nullptr);

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override { setFieldReadOnly(readOnly); }

    bool CheckExit() override;
};

} // namespace tarn
