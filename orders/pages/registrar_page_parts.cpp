#include "registrar_page_parts.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <orders/base_order_view.h>

#include <QCheckBox>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString YesNo(bool ticked)
{
    return ticked ? u"Y"_s : u"N"_s;
}

void TYesNoBoxes::Add(TfrmBaseOrderView &page, QCheckBox *box, const QString &fieldName)
{
    m_boxes.append({box, fieldName});
    QObject::connect(box, &QCheckBox::clicked, &page, &TfrmBaseOrderView::SetModified);
}

void TYesNoBoxes::Show(const TDataSet &row) const
{
    for (const TBox &box : m_boxes) {
        const TField *field = row.FindField(box.Field);
        box.Box->setChecked(field && field->AsString() == u"Y"_s);
    }
}

void TYesNoBoxes::Write(TDataSet &row) const
{
    for (const TBox &box : m_boxes) {
        // A disabled box only shows its column: what the page sets there stays.
        if (!box.Box->isEnabled())
            continue;
        TField &field = row.FieldByName(box.Field);
        const QString value = YesNo(box.Box->isChecked());
        if (field.AsString() != value)
            field.SetValue(value);
    }
}

} // namespace tarn
