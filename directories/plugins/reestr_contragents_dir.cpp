/*
 * Presents the contragents as a grid and an editor that both work on the current row of one
 * dataset held by m_data. Add posts a new row, runs Edit on it and falls back to Delete when Edit
 * returns false. The key arguments are ignored, so the dataset must already stand on the wanted
 * row when Edit or Delete is called.
 */
#include "reestr_contragents_dir.h"

#include <directories/contragents/contragent_items.h>
#include <directories/contragents/reestr_contragents.h>
#include <directories/window/directory_form.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TReestrContragentsDir::TReestrContragentsDir()
    : TDataObjectDirectory(std::make_unique<TDbReestrContragents>())
{}

TReestrContragentsDir::~TReestrContragentsDir() = default;

void TReestrContragentsDir::GetDescription(QString &text)
{
    text.clear();
}

void TReestrContragentsDir::GetCaption(QString &text)
{
    text = u"Контрагенты в реестрах / депозитариях"_s;
}

TDataSet *TReestrContragentsDir::GetDataSet()
{
    return &m_data->Contragents();
}

void TReestrContragentsDir::SetupGrid(TDirectoryGrid &grid)
{
    grid.KeyField = u"person_code"_s;
    // Cleared first, so that setting up the same grid again does not double its columns.
    grid.Columns.clear();
    AddColumn(grid, u"person_code"_s, u"Контрагент"_s, 30);
    AddColumn(grid, u"short_name"_s, u"Наименование"_s, 70);
}

bool TReestrContragentsDir::Add()
{
    TDataSet &contragents = m_data->Contragents();
    contragents.Append();
    contragents.FieldByName(u"contragent_id"_s)
        .SetValue(DocCounters().NextId(u"contragent_id"_s));
    contragents.FieldByName(u"country_code"_s).SetValue(u"RU"_s);
    // Posted before editing, because Edit works on the current row and refuses an empty dataset.
    contragents.Post();
    if (!Edit(0))
        Delete(0);
    return true;
}

bool TReestrContragentsDir::Edit(const QVariant & /*key*/)
{
    TDataSet &contragents = m_data->Contragents();
    if (contragents.IsEmpty())
        return false;
    TfrmDirectoryItemContragentForm form(EditorParent());
    // Reads the id of the current row, so it has to stay below the empty check.
    m_data->IndexList().SetIndex(u"contragent_id"_s,
                                 contragents.FieldByName(u"contragent_id"_s).AsInteger());
    form.SetDataSet(&contragents);
    if (!form.Execute())
        return false;
    // Confirming the editor without a change still returns true but leaves the modified mark
    // alone.
    if (form.IsChanged())
        m_data->SetModified(true);
    return true;
}

bool TReestrContragentsDir::Delete(const QVariant & /*key*/)
{
    if (m_data->Contragents().IsEmpty())
        return false;
    m_data->DeleteContragent();
    return true;
}

} // namespace tarn
