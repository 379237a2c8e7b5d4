#pragma once

#include <QString>

class QWidget;

namespace tarn {

// The wording of "required" and "length" results, shared by the field checks, the dataset
// checks and the pages that check their fields by hand. GUI thread only.

// "Обязательное поле "<caption>" должно быть заполнено".
QString RequiredFieldMessage(const QString &caption);
// "В поле "<caption>" должно быть значение длиной <length> символов".
QString FieldLengthMessage(const QString &caption, int length);
// RequiredFieldMessage of the texts of the labels whose buddy is control, in one line; the
// control's object name when no label names it.
QString RequiredControlMessage(const QWidget *control);
// True when the control's text, trimmed, is not empty; otherwise adds an error on control to the
// syntax checker's run (RequiredFieldMessage of caption, or RequiredControlMessage of control
// when caption is empty) and answers false.
bool CheckRequiredControl(QWidget *control, const QString &caption);
// Appends RequiredFieldMessage of caption to text, after a line feed when text holds something,
// when the edit's trimmed text is empty.
void AppendRequiredMessage(QString &text, const QWidget *edit, const QString &caption);

} // namespace tarn
