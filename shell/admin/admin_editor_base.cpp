#include "admin_editor_base.h"

#include <foundation/services/message_service.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TAdminEditorBase::TAdminEditorBase(QWidget *parent)
    : QDialog(parent)
{}

TAdminEditorBase::~TAdminEditorBase() = default;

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
