#include "control_access.h"

#include "collapsible_header.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/ui_support/control_data_link.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool IsDataControl(const QWidget *control)
{
    // Check boxes are data-aware, but hold a choice rather than an entry.
    return ControlDataLink(control).has_value() && !qobject_cast<const QAbstractButton *>(control);
}

QString GetTextFromComponent(const QWidget *control)
{
    if (IsDataControl(control)) {
        const TControlDataLink link = *ControlDataLink(control);
        // A form checking a record it does not show switches the data source off; the
        // controls then still show another row.
        if (link.DataSet && !link.Enabled)
            return link.DataSet->FieldByName(link.FieldName).AsString();
        return ControlText(control).value_or(QString());
    }
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QComboBox *>(control))
        return *ControlText(control);
    throw Exception(u"Добавьте обработку класса %1 в BaseOrderView.GetTextFromComponent"_s.arg(
        control ? QString::fromLatin1(control->metaObject()->className()) : u"nil"_s));
}

QString GetControlDataField(const QWidget *control)
{
    return IsDataControl(control) ? ControlDataLink(control)->FieldName : QString();
}

TField *GetControlField(const QWidget *control)
{
    return IsDataControl(control) ? ControlDataLink(control)->Field() : nullptr;
}

bool IsBoundToField(const QWidget *control, const QString &fieldName)
{
    return GetControlDataField(control).compare(fieldName, Qt::CaseInsensitive) == 0;
}

static void caCollectOwned(const QWidget *container, QList<QWidget *> &controls)
{
    for (QWidget *child : ChildControls(container)) {
        controls.append(child);
        if (!IsFrame(child))
            caCollectOwned(child, controls);
    }
}

QList<QWidget *> OwnedControls(const QWidget *owner)
{
    QList<QWidget *> controls;
    if (owner)
        caCollectOwned(owner, controls);
    return controls;
}

// Whether the control is meant to be seen where it stands: not hidden by itself (a window is
// taken as shown, since its controls are looked for before it is).
// A block closed under its collapsible header is folded, not hidden: its fields are found.
static bool caOwnVisible(const QWidget *widget)
{
    return widget && (widget->isWindow() || !widget->isHidden() ||
                      widget->property(kCollapsibleContentProperty).toBool());
}

QWidget *FindComponentByField(const QWidget *owner, const QString &fieldName,
                              const QString &frameName)
{
    const QList<QWidget *> controls = OwnedControls(owner);
    for (QWidget *control : controls) {
        if (IsDataControl(control) && IsBoundToField(control, fieldName) &&
            caOwnVisible(control->parentWidget()) &&
            (frameName.isEmpty() || IsInFrame(control, frameName)))
            return control;
        if (IsFrame(control)) {
            if (QWidget *found = FindComponentByField(control, fieldName, frameName))
                return found;
        }
    }
    return nullptr;
}

bool IsInFrame(const QWidget *control, const QString &frameName)
{
    for (const QWidget *parent = control ? control->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (IsFrame(parent) && parent->objectName().compare(frameName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsRequisitionFrameEmpty(const QWidget *frame)
{
    const QList<QWidget *> controls = OwnedControls(frame);
    for (const QWidget *control : controls) {
        if (IsDataControl(control) && !control->isHidden() &&
            !GetTextFromComponent(control).isEmpty())
            return false;
    }
    return true;
}

} // namespace tarn
