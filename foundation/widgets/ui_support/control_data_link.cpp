#include "control_data_link.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>

#include <QVariant>
#include <QWidget>

namespace tarn {

TField *TControlDataLink::Field() const
{
    if (!DataSet || FieldName.isEmpty() || !DataSet->Active())
        return nullptr;
    return DataSet->FindField(FieldName);
}

// Controls that keep their own binding publish it, as data-aware controls did; asking the
// meta-object keeps this layer free of the control classes above it.
static bool dataLinkPublishes(const QWidget *control, const char *name)
{
    return control->metaObject()->indexOfProperty(name) >= 0;
}

std::optional<TControlDataLink> ControlDataLink(const QWidget *control)
{
    if (!control)
        return std::nullopt;
    if (const TFieldBinder *binder = TFieldBinder::Of(control))
        return TControlDataLink{binder->DataSet(), binder->DataField(control), binder->Enabled()};
    if (!dataLinkPublishes(control, "DataSource") || !dataLinkPublishes(control, "DataField"))
        return std::nullopt;
    return TControlDataLink{
        qobject_cast<TDataSet *>(control->property("DataSource").value<QObject *>()),
        control->property("DataField").toString(), true};
}

} // namespace tarn
