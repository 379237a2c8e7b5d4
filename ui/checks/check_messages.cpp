/*
 * Words the messages for required fields and wrong lengths, and tests single controls for being
 * filled. CheckRequiredControl reports a failure to the syntax checker, while
 * AppendRequiredMessage collects the text in the caller's string; both trim first, so blanks alone
 * count as empty.
 */
#include "check_messages.h"

#include "order_syntax_checker.h"

#include <foundation/widgets/system/widget_utils.h>
#include <ui/controls/control_access.h>

#include <QLabel>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString RequiredFieldMessage(const QString &caption)
{
    return u"Обязательное поле \""_s + caption + u"\" должно быть заполнено"_s;
}

QString FieldLengthMessage(const QString &caption, int length)
{
    return u"В поле \""_s + caption + u"\" должно быть значение длиной "_s +
           QString::number(length) + u" символов"_s;
}

QString RequiredControlMessage(const QWidget *control)
{
    QString caption;
    // Each label adds a leading blank, which simplified later trims or collapses: "Bank" and
    // "code\nnumber" become "Bank code number".
    for (const QLabel *label : GetFocusLabels(control))
        caption += u' ' + label->text();
    // Labels may wrap their text over several lines; the message is one line.
    caption = caption.simplified();
    // A control without label text is named by its object name, so the message still points to
    // something.
    if (caption.isEmpty() && control)
        caption = control->objectName();
    return RequiredFieldMessage(caption);
}

bool CheckRequiredControl(QWidget *control, const QString &caption)
{
    if (!GetTextFromComponent(control).trimmed().isEmpty())
        return true;
    SyntaxChecker().AddError(lvError,
                             caption.isEmpty() ? RequiredControlMessage(control)
                                               : RequiredFieldMessage(caption),
                             control, -1);
    // The failure is already reported at this point; the result only tells the caller whether to
    // go on.
    return false;
}

void AppendRequiredMessage(QString &text, const QWidget *edit, const QString &caption)
{
    if (!GetTextFromComponent(edit).trimmed().isEmpty())
        return;
    // The line break goes only between messages, so the first one starts the text without an empty
    // line.
    if (!text.isEmpty())
        text += u'\n';
    text += RequiredFieldMessage(caption);
}

} // namespace tarn
