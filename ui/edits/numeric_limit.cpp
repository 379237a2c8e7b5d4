#include "numeric_limit.h"

#include <foundation/core/program_locale.h>

#include <QLineEdit>

namespace tarn {

void LimitNumericEditDigits(QLineEdit *edit, int intDigits, int fracDigits)
{
    if (!edit)
        return;
    const QString text = edit->text();
    const qsizetype separator = text.indexOf(ProgramFormat().DecimalSeparator);
    const qsizetype intLength = separator < 0 ? text.size() : separator;
    const qsizetype fracLength = separator < 0 ? 0 : text.size() - separator - 1;
    if ((intLength > intDigits || fracLength > fracDigits) && edit->isUndoAvailable())
        edit->undo();
    // Setting the text clears the undo history; the caret stays where it is.
    const int caret = edit->cursorPosition();
    edit->setText(edit->text());
    edit->setCursorPosition(caret);
}

} // namespace tarn
