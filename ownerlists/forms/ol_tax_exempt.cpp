/*
 * Shows a shareholder's tax exemption documents in three columns and edits them through the owner
 * directory's editor. The constructor fixes only columns, key field and item class; rows and key
 * list arrive with Bind. Editing and checking then both switch the editor to the owner list's
 * columns, SetupItemForm one form at a time and CheckData for the length of its run.
 */
#include "ol_tax_exempt.h"

#include <directories/owners/account_items.h>
#include <foundation/data/client_dataset.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmOlTaxExempt::TfrmOlTaxExempt(QWidget *parent)
    : TfrmCustomList(parent)
{
    SetCaption(u"Основания для налоговых льгот"_s);
    SetKeyFieldName(u"ol_tax_exempt_id"_s);
    AddColumn(u"tax_document_type_code"_s, u"Тип документа"_s, 20);
    AddColumn(u"narrative"_s, u"Наименование типа документа"_s, 45,
              [](const TDataSet &set, int row) {
                  const QString narrative =
                      set.RowValue(row, set.FieldByName(u"narrative"_s).Index()).toString();
                  // A narrative of blanks alone counts as empty and falls back to the dictionary
                  // name; any other is returned untrimmed.
                  if (!narrative.trimmed().isEmpty())
                      return narrative;
                  return CodeEditUtil().GetDisplayValue(
                      u"TAXD"_s,
                      set.RowValue(row, set.FieldByName(u"tax_document_type_code"_s).Index()).toString());
              });
    AddColumn(u"comment"_s, u"Комментарий"_s, 35);
    SetItemClass(TItemClass::Of<TfrmTaxExemptionItem>());
}

TfrmOlTaxExempt::~TfrmOlTaxExempt() = default;

void TfrmOlTaxExempt::Bind(TDBOrder62 *model)
{
    TDBOrder62 *found = model ? model : OpenOrder62Model();
    // Thrown before either setter runs, so a failed call leaves the earlier binding whole.
    if (!found)
        throw Exception(u"Список владельцев не открыт."_s);
    SetIndexList(&found->IndexList());
    SetDataSet(&found->GetDataSet(TDBOrder62::dsTaxExempts));
}

bool TfrmOlTaxExempt::CheckData()
{
    const TBindToOwnerListScope bound;
    return TfrmCustomList::CheckData();
}

void TfrmOlTaxExempt::SetupItemForm(TfrmDirectoryItemBase &form)
{
    TfrmCustomList::SetupItemForm(form);
    if (auto *item = qobject_cast<TfrmTaxExemptionItem *>(&form))
        item->BindToOwnerList();
}

} // namespace tarn
