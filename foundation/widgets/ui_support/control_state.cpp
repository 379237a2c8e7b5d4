#include "control_state.h"

#include "control_data_link.h"
#include "control_look.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/system/widget_utils.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QVariant>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool HasProperty(const QObject *object, const char *name)
{
    return object && object->metaObject()->indexOfProperty(name) >= 0;
}

std::optional<QString> ControlText(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (const auto *memo = qobject_cast<const QTextEdit *>(control))
        return memo->toPlainText();
    // A blank special text is how a date or time edit shows that it holds no value.
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control);
        spin && spin->text() == spin->specialValueText() &&
        spin->specialValueText().trimmed().isEmpty())
        return QString();
    if (!HasProperty(control, "text"))
        return std::nullopt;
    return control->property("text").toString();
}

// A control made of inner widgets (the line edit of a spin box, the viewport of a memo): the
// routines treat it as one control and never walk into it.
static bool csIsCompoundControl(const QWidget *control)
{
    return HasProperty(control, "readOnly") || qobject_cast<const QComboBox *>(control) ||
           qobject_cast<const QAbstractItemView *>(control);
}

QList<QWidget *> ChildControls(const QWidget *control)
{
    QList<QWidget *> children;
    if (!control || csIsCompoundControl(control))
        return children;
    if (const auto *scrollBox = qobject_cast<const QScrollArea *>(control)) {
        if (scrollBox->widget())
            children.append(scrollBox->widget());
        return children;
    }
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            children.append(child);
    }
    return children;
}

bool TabStop(const QWidget *control)
{
    return (control->focusPolicy() & Qt::TabFocus) != 0;
}

void SetTabStop(QWidget *control, bool tabStop)
{
    const int policy = control->focusPolicy();
    if (policy == Qt::NoFocus)
        return;
    control->setFocusPolicy(
        Qt::FocusPolicy(tabStop ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}

static void csPaintReadOnly(QWidget *control, bool readOnly, const QColor &editColor)
{
    if (readOnly)
        SetControlLook(control, TControlLook::ReadOnly);
    else if (editColor.isValid())
        SetControlColor(control, editColor);
    else
        SetControlLook(control, TControlLook::Editable);
}

// The control's read-only switch: a class of ours publishes "ReadOnly" where it keeps a state
// of its own beside Qt's "readOnly" (the date and time edits' look and tab stop).
static const char *csReadOnlyProperty(const QWidget *control)
{
    if (HasProperty(control, "ReadOnly"))
        return "ReadOnly";
    if (HasProperty(control, "readOnly"))
        return "readOnly";
    return nullptr;
}

static void csSetReadOnly(QWidget *control, bool readOnly, const TReadOnlyOptions &options)
{
    if (const char *property = csReadOnlyProperty(control)) {
        control->setProperty(property, readOnly);
        if (options.SetColor)
            csPaintReadOnly(control, readOnly, options.EditColor);
    } else if (qobject_cast<QComboBox *>(control)) {
        // A combo box cannot be read-only: it is disabled instead.
        control->setEnabled(!readOnly);
        if (options.SetColor)
            csPaintReadOnly(control, readOnly, options.EditColor);
    }
    if (options.Labels) {
        for (QLabel *label : GetFocusLabels(control))
            label->setEnabled(!readOnly);
    }
    if (options.TabStop)
        SetTabStop(control, !readOnly);
    if (options.Recurse) {
        for (QWidget *child : ChildControls(control))
            csSetReadOnly(child, readOnly, options);
    }
}

void SetControlsReadOnly(const QList<QWidget *> &controls, bool readOnly,
                         const TReadOnlyOptions &options)
{
    for (QWidget *control : controls) {
        if (control)
            csSetReadOnly(control, readOnly, options);
    }
}

// Clears the bound field when the dataset can be edited and has rows; false for a control
// that is not data-aware (or not bound to a field of an open dataset).
static bool csClearBoundField(const QWidget *control)
{
    const std::optional<TControlDataLink> link = ControlDataLink(control);
    if (!link)
        return false;
    TField *field = link->Field();
    if (!field)
        return false;
    TDataSet &dataSet = field->DataSet();
    if (EnsureEditState(dataSet) && !dataSet.IsEmpty())
        field->Clear();
    return true;
}

static void csDisableAndClear(QWidget *control, bool disable, bool recurse)
{
    if (recurse) {
        for (QWidget *child : ChildControls(control))
            csDisableAndClear(child, disable, recurse);
    }
    control->setEnabled(!disable);
    if (!csClearBoundField(control)) {
        if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setChecked(false);
    }
}

void DisableAndClearControls(const QList<QWidget *> &controls, bool disable, bool recurse)
{
    for (QWidget *control : controls) {
        if (control)
            csDisableAndClear(control, disable, recurse);
    }
}

static void csSetDisabled(QWidget *control, bool disable, bool recurse, bool skipLabels)
{
    if (skipLabels && disable && qobject_cast<QLabel *>(control))
        return;
    if (recurse) {
        for (QWidget *child : ChildControls(control))
            csSetDisabled(child, disable, recurse, skipLabels);
    }
    control->setEnabled(!disable);
}

void SetControlsDisabled(const QList<QWidget *> &controls, bool disable, bool recurse,
                         bool skipLabels)
{
    for (QWidget *control : controls) {
        if (control)
            csSetDisabled(control, disable, recurse, skipLabels);
    }
}

static bool csIsFilled(const QWidget *control)
{
    if (const std::optional<TControlDataLink> link = ControlDataLink(control);
        link && link->DataSet && !link->FieldName.isEmpty()) {
        // The field decides, not what the control shows: a control that no longer follows its
        // dataset may show nothing while the field holds a value.
        const TField *field = link->Field();
        return field && !field->IsNull() && !field->Text().isEmpty();
    }
    const std::optional<QString> text = ControlText(control);
    return !text || !text->trimmed().isEmpty();
}

// A label's "&Номер:" names the field "Номер:"; "&&" stands for one "&".
static QString csWithoutAccelerators(const QString &caption)
{
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        name.append(caption[i]);
    }
    return name;
}

bool CheckEditFilled(const QString &caption, QWidget *control, bool previous)
{
    if (!previous)
        return false;
    if (!control || csIsFilled(control))
        return true;
    QString name = caption;
    if (name.endsWith(u':'))
        name.chop(1);
    ShowWarning(u"Необходимо заполнить поле \"%1\""_s.arg(name), control);
    return false;
}

bool CheckLabeledEditFilled(const QLabel *label, QWidget *control, bool previous)
{
    return CheckEditFilled(label ? csWithoutAccelerators(label->text()) : QString(), control,
                           previous);
}

} // namespace tarn
