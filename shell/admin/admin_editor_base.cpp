#include "admin_editor_base.h"

#include <foundation/services/message_service.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TAdminEditorBase::TAdminEditorBase(QWidget *parent)
    : QDialog(parent)
{}

TAdminEditorBase::~TAdminEditorBase() = default;

// The edits take a text of any length: a pasted one that an edit's own limit cut would lose
// its end without a word.
bool TAdminEditorBase::FitsColumn(QLineEdit *edit, const QString &what, int width)
{
    const qsizetype length = edit->text().size();
    if (length <= width)
        return true;
    ShowWarning(u"%1 не может быть длиннее %2 символов (введено %3)"_s.arg(what).arg(width).arg(
                    length),
                edit);
    return false;
}

void TAdminEditorBase::done(int result)
{
    if (result == Accepted) {
        if (!SaveData())
            return;
    } else if (m_modified) {
        switch (MsgBox(u"Внесенные изменения не были сохранены.\rСохранить изменения сейчас?"_s,
                       nullptr, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            if (!SaveData())
                return;
            result = Accepted;
            break;
        case IDNO:
            break;
        default:
            return;
        }
    }
    QDialog::done(result);
}

} // namespace tarn
