/*
 * Keeps a line edit's look, editability and tab stop in step with two states, read-only and
 * required. Until the first polish the setters only store their values; event() then applies them
 * once, and from there on each state setter acts at once through applyReadOnly and applyRequired.
 * These two override each other: making the edit read-only drops required, and making it required
 * makes it editable.
 */
#include "qvt_db_edit.h"

#include <foundation/widgets/ui_support/control_look.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace tarn {

TqvtDBEdit::TqvtDBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_reqColor(RequiredColor())
{
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
    SetControlLook(this, TControlLook::ReadOnly);
}

TqvtDBEdit::~TqvtDBEdit() = default;

QLabel *TqvtDBEdit::DefLabel() const
{
    return m_defLabel;
}

void TqvtDBEdit::SetDefLabel(QLabel *label)
{
    m_defLabel = label;
}

bool TqvtDBEdit::ReadOnly() const
{
    // Once loading is over the widget's own flag is the answer, as applyRequired can clear it
    // without touching m_readOnly.
    return m_loading ? m_readOnly : isReadOnly();
}

void TqvtDBEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (!m_loading)
        applyReadOnly(readOnly);
}

void TqvtDBEdit::SetRequired(bool required)
{
    m_required = required;
    if (!m_loading)
        applyRequired(required);
}

void TqvtDBEdit::SetReqColor(const QColor &color)
{
    m_reqColor = color;
    if (m_loading)
        return;
    if (m_required)
        SetControlColor(this, color);
    else
        SetControlLook(this, TControlLook::Editable);
}

void TqvtDBEdit::applyReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
    if (readOnly) {
        SetControlLook(this, TControlLook::ReadOnly);
        // Forgotten here, so that a later SetReadOnly(false) gives the plain editable look and not
        // m_reqColor.
        m_required = false;
    } else if (m_required) {
        SetControlColor(this, m_reqColor);
    } else {
        SetControlLook(this, TControlLook::Editable);
    }
    setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

void TqvtDBEdit::applyRequired(bool required)
{
    if (required) {
        SetControlColor(this, m_reqColor);
        setReadOnly(false);
    } else {
        SetControlLook(this, isReadOnly() ? TControlLook::ReadOnly : TControlLook::Editable);
    }
    // A read-only edit is skipped by the tab key whatever its required state was.
    setFocusPolicy(isReadOnly() ? Qt::ClickFocus : Qt::StrongFocus);
}

bool TqvtDBEdit::event(QEvent *event)
{
    // The layout has been applied: its states take effect in a fixed order, whatever order
    // the layout set them in.
    if (event->type() == QEvent::Polish && m_loading) {
        // m_readOnly starts true, so a layout that sets only Required to true still ends
        // read-only: applyReadOnly(true) clears m_required and applyRequired then gets false.
        m_loading = false;
        applyReadOnly(m_readOnly);
        applyRequired(m_required);
    }
    return QLineEdit::event(event);
}

void TqvtDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_disablePaste && event->matches(QKeySequence::Paste))
        return;
    QLineEdit::keyPressEvent(event);
}

void TqvtDBEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_disablePaste) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // The standard menu belongs to the caller; exec() blocks, so it is freed only after the user
    // has chosen.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste"))
            action->setEnabled(false);
    }
    menu->exec(event->globalPos());
}

} // namespace tarn
