/*
 * Draws the user's eye to a control by showing it in red for a moment. MakeBlinker picks the class
 * by the control's type; Blink calls the virtual Highlight, arms a timer and returns, and finish
 * later calls Restore, gives the focus if asked and disposes of the blinker. Restore puts back
 * what the Highlight of the same class saved, so the two must run as a pair.
 */
#include "blinker.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/grid/filtered_grid.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTimer>

namespace tarn {

TBlinker::TBlinker(QWidget *control, bool focus)
    : QObject(control)
    , m_control(control)
    , m_focus(focus)
{}

// Asked again when the blink ends, since the control may have been hidden or disabled meanwhile.
// isVisible is false under a hidden parent too, such as an unselected tab page; the control then
// blinks without focus or scrolling.
bool TBlinker::canFocus() const
{
    return m_focus && m_control && m_control->isVisible() && m_control->isEnabled() &&
           m_control->focusPolicy() != Qt::NoFocus;
}

void TBlinker::Blink()
{
    if (canFocus()) {
        // Through the focus the control comes into view; the focus itself goes back until the
        // blink is over.
        QWidget *previous = QApplication::focusWidget();
        m_control->setFocus(Qt::OtherFocusReason);
        // Goes on past the first scroll area found: areas may be nested, and an outer one can
        // still hide the inner.
        for (QWidget *parent = m_control->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(parent))
                area->ensureWidgetVisible(m_control);
        }
        if (previous && previous != m_control)
            previous->setFocus(Qt::OtherFocusReason);
    }
    Highlight();
    QTimer::singleShot(blinkMs, this, &TBlinker::finish);
}

void TBlinker::finish()
{
    Restore();
    if (canFocus())
        m_control->setFocus(Qt::OtherFocusReason);
    // Deferred to the event loop, because finish is still running inside this object.
    deleteLater();
}

void TBlinker::Highlight()
{
    m_color = ControlColor(m_control);
    SetControlColor(m_control, Qt::red);
}

void TBlinker::Restore()
{
    SetControlColor(m_control, m_color);
}

void TButtonBlinker::Highlight()
{
    m_palette = Control()->palette();
    m_font = Control()->font();
    QPalette red = m_palette;
    red.setColor(QPalette::ButtonText, Qt::red);
    Control()->setPalette(red);
    QFont bold = m_font;
    bold.setBold(true);
    Control()->setFont(bold);
}

void TButtonBlinker::Restore()
{
    Control()->setPalette(m_palette);
    Control()->setFont(m_font);
}

// The row is located here, so the grid's current row moves already before Blink is called.
TGridBlinker::TGridBlinker(TFiltereddxDBGrid *grid, const QVariant &keyValue,
                           const QString &keyField, bool focus)
    : TBlinker(grid, focus)
{
    TDataSet *dataSet = grid->DataSet();
    if (!keyField.isEmpty() && !keyValue.isNull() && dataSet && dataSet->Active())
        m_rowMode = dataSet->Locate(keyField, keyValue);
}

TFiltereddxDBGrid *TGridBlinker::grid() const
{
    // The cast holds because the constructor accepts nothing but a grid.
    return static_cast<TFiltereddxDBGrid *>(Control());
}

void TGridBlinker::Highlight()
{
    if (!m_rowMode) {
        TBlinker::Highlight();
        return;
    }
    // The row shows red whether or not the grid has the focus.
    m_palette = grid()->palette();
    QPalette red = m_palette;
    red.setColor(QPalette::Active, QPalette::Highlight, Qt::red);
    red.setColor(QPalette::Inactive, QPalette::Highlight, Qt::red);
    grid()->setPalette(red);
}

void TGridBlinker::Restore()
{
    if (!m_rowMode) {
        TBlinker::Restore();
        return;
    }
    grid()->setPalette(m_palette);
}

TBlinker *MakeBlinker(QWidget *control, bool focus, const QString &keyField,
                      const QVariant &keyValue)
{
    if (qobject_cast<QAbstractButton *>(control))
        return new TButtonBlinker(control, focus);
    // The constructor takes the key value before the key field, the reverse of this function's
    // order.
    if (auto *grid = qobject_cast<TFiltereddxDBGrid *>(control))
        return new TGridBlinker(grid, keyValue, keyField, focus);
    return new TBlinker(control, focus);
}

} // namespace tarn
