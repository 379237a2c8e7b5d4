/*
 * Joins two separate read-only states, the edit's own and its field's, into the single QLineEdit
 * flag. The setters store their state first and then reapply it: applyLook picks the colour
 * without regard to the field's state, while applyReadOnly combines both.
 */
#include "required_edit.h"

#include <foundation/widgets/ui_support/control_look.h>

namespace tarn {

TRequiredEdit::TRequiredEdit(QWidget *parent)
    : TExitCheckedEdit(parent)
    , m_reqColor(RequiredColor())
{
    applyLook();
}

void TRequiredEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        m_required = false;
    setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    applyLook();
    applyReadOnly();
}

void TRequiredEdit::SetRequired(bool required)
{
    m_required = required;
    if (required)
        m_readOnly = false;
    setFocusPolicy(Qt::StrongFocus);
    applyLook();
    applyReadOnly();
}

void TRequiredEdit::SetReqColor(const QColor &color)
{
    m_reqColor = color;
    applyLook();
}

void TRequiredEdit::setFieldReadOnly(bool readOnly)
{
    m_fieldReadOnly = readOnly;
    applyReadOnly();
}

// Required and read-only exclude each other, so the state names one colour. A read-only edit
// keeps the button face when its required colour changes.
void TRequiredEdit::applyLook()
{
    if (m_readOnly)
        SetControlLook(this, TControlLook::ReadOnly);
    else if (m_required)
        SetControlColor(this, m_reqColor);
    else
        SetControlLook(this, TControlLook::Editable);
}

void TRequiredEdit::applyReadOnly()
{
    const bool readOnly = m_readOnly || m_fieldReadOnly;
    // Lifting one state while the other still holds leaves the flag as it is, so editableChanged
    // is not called.
    if (readOnly == isReadOnly())
        return;
    setReadOnly(readOnly);
    // Called after setReadOnly, so an override already sees the new state.
    editableChanged();
}

} // namespace tarn
