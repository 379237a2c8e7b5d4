#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace tarn {

class TDataSet;
class TField;

// What a data-aware control is bound to: its data source's dataset and the field name. A
// widget is data-aware when a TFieldBinder binds it, or when its class publishes the
// meta-object properties "DataSource" (a TDataSet) and "DataField" (a text), as the lookup
// combo box does.
struct TControlDataLink
{
    QPointer<TDataSet> DataSet; // not owned; null when no dataset is assigned
    QString FieldName;
    // The data source's switch: off, the control no longer follows the dataset, whose fields
    // are then read directly (a binder switched off; always on for controls of the second kind).
    bool Enabled = true;

    // The bound field: null without a dataset or field name, when the dataset is closed or has
    // no such field.
    TField *Field() const;
};

// The control's link; none for a control that is not data-aware. GUI thread.
std::optional<TControlDataLink> ControlDataLink(const QWidget *control);

} // namespace tarn
