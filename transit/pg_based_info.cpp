/*
 * Shows the contract rows of a dataset handed in by the owner as a four-column list, where the
 * name column is computed instead of read straight from a field. SetDataSet wires the rows, the
 * editor class and the key, then fills a code-to-name map from the dictionary view; the name
 * column's callback falls back on that map. DictName picks the view for both the map and the row
 * editor, so it has to be set before SetDataSet for the names to come from the right family.
 */
#include "pg_based_info.h"

#include "pg_based_info_edit.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <xml/doc_versions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBasedInfo::TfrmBasedInfo(QWidget *parent)
    : TfrmCustomList(parent)
{
    SetCaption(u"Основание"_s);
    SetHeaderRowCount(1);
    AddColumn(u"contract_code"_s, u"Код вида договора"_s, 15);
    AddColumn(
        u"contract_name"_s, u"Наименование вида договора"_s, 45,
        [this](const TDataSet &dataSet, int row) { return gcContractCodeGetText(dataSet, row); });
    AddColumn(u"doc_num"_s, u"Номер договора"_s, 25);
    AddColumn(u"doc_date"_s, u"Дата договора"_s, 15);
}

TfrmBasedInfo::~TfrmBasedInfo() = default;

void TfrmBasedInfo::SetDataSet(TDataSet *dataSet)
{
    TfrmCustomList::SetDataSet(dataSet);
    SetItemClass(TItemClass::Of<TfrmBasedInfoEdit>());
    SetKeyFieldName(u"based_info_id"_s);
    LoadContractNames();
}

void TfrmBasedInfo::LoadContractNames()
{
    m_contractNames.clear();
    // The view comes from a fixed pair of names (GetPartadDictView), never from input.
    TQuerySlot slot;
    TQVTQuery &names =
        slot.Open(u"SELECT partad_code, display_value FROM "_s + GetPartadDictView(DictName) +
                  u" where partad_dict_id = 'BASE' and base_qvt_code = 'N' "
                  "order by display_order "_s);
    // Insertion replaces an earlier entry, so if a code comes twice the row later in display_order
    // gives the name.
    for (names.First(); !names.Eof(); names.Next())
        m_contractNames.insert(names.FieldByName(u"partad_code"_s).AsString(),
                               names.FieldByName(u"display_value"_s).AsString());
}

QString TfrmBasedInfo::gcContractCodeGetText(const TDataSet &dataSet, int row) const
{
    const TField *narrative = dataSet.FindField(u"narrative"_s);
    const QString own =
        narrative ? dataSet.RowValue(row, narrative->Index()).toString() : QString();
    // A row with its own narrative shows it whatever its code; a code the map lacks gives an empty
    // text.
    if (!own.isEmpty())
        return own;
    const TField *code = dataSet.FindField(u"contract_code"_s);
    return code ? m_contractNames.value(dataSet.RowValue(row, code->Index()).toString())
                : QString();
}

void TfrmBasedInfo::SetupItemForm(TfrmDirectoryItemBase &form)
{
    if (auto *editor = qobject_cast<TfrmBasedInfoEdit *>(&form))
        editor->SetDictName(DictName);
    TfrmCustomList::SetupItemForm(form);
}

} // namespace tarn
