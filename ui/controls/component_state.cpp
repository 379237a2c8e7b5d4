#include "component_state.h"

#include "control_access.h"
#include "view_only_switch.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>
#include <ui/forms/frame_base.h>

#include <QWidget>

#include <algorithm>

namespace tarn {

void SetComponentRequired(QWidget *component, bool required)
{
    if (component)
        SetControlLook(component, required ? TControlLook::Required : TControlLook::Editable);
}

void SetComponentsRequired(const QList<QWidget *> &components, bool required)
{
    for (QWidget *component : components)
        SetComponentRequired(component, required);
}

// A disabled control must not leave a value behind in the record being edited.
static void csClearEditedField(const QWidget *component)
{
    TField *field = GetControlField(component);
    if (!field || field->DataSet().State() == TDataSetState::Browse || field->Text().isEmpty())
        return;
    try {
        field->Clear();
    } catch (const Exception &) {
        // A field that refuses null keeps its value; the checks report it.
    }
}

void SetComponentState(QWidget *component, bool enabled, bool required, bool readOnly)
{
    if (!component)
        return;
    if (!enabled) {
        SetControlsReadOnly({component}, true, {.SetColor = true, .Labels = true, .TabStop = true});
        csClearEditedField(component);
        return;
    }
    SetControlsReadOnly({component}, false, {.SetColor = false, .Labels = true, .TabStop = true});
    SetControlsReadOnly({component}, readOnly, {.SetColor = false, .TabStop = true});
    SetComponentRequired(component, required);
}

void SetComponentsState(const QList<QWidget *> &components, bool enabled, bool required,
                        bool readOnly)
{
    for (QWidget *component : components)
        SetComponentState(component, enabled, required, readOnly);
}

void SetReadOnlyRecursive(QWidget *control, bool readOnly)
{
    if (!control)
        return;
    if (auto *list = dynamic_cast<IViewOnlySwitch *>(control))
        list->SetViewOnly(readOnly);
    // A data frame re-applies its checks with this mode later.
    if (auto *frame = qobject_cast<TFrameBaseTypeF *>(control))
        frame->ReadOnlyMode = readOnly;
    // Every control is reached by this walk, so each is switched alone.
    for (QWidget *child : ChildControls(control))
        SetReadOnlyRecursive(child, readOnly);
    SetControlsReadOnly({control}, readOnly, {.SetColor = false, .TabStop = true});
}

void SetScrollBoxesReadOnly(const QList<QWidget *> &scrollBoxes, bool readOnly)
{
    for (QWidget *scrollBox : scrollBoxes)
        SetReadOnlyRecursive(scrollBox, readOnly);
}

// A container's client height, in the coordinates of its children: down to where its bottom
// frame and margin begin.
static int csClientHeight(const QWidget *container)
{
    return container->contentsRect().bottom() + 1;
}

static void csSetClientHeight(QWidget *container, int clientHeight)
{
    const int below = container->height() - csClientHeight(container);
    container->resize(container->width(), clientHeight + below);
}

int FitControlsHeight(QWidget *control, int depth)
{
    int bottom = 0;
    for (QWidget *child : ChildControls(control)) {
        if (child->isHidden())
            continue;
        const QList<QWidget *> inner = ChildControls(child);
        if (!inner.isEmpty()) {
            const int need = FitControlsHeight(child, depth + 1);
            // Two pixels of air under the lowest control; a container that is already
            // tighter than that keeps its height.
            if (csClientHeight(child) > need + 2)
                csSetClientHeight(child, need + 2);
            bottom = std::max(bottom, need + child->y());
        }
        bottom = std::max(bottom, child->y() + child->height());
    }
    return bottom;
}

} // namespace tarn
