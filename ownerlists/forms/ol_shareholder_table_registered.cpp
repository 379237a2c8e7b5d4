// The folder table over the list the depository registered for the corporate action.

#include "ol_shareholder_table.h"

#include <ownerlists/model/order62_model.h>

#include <QScopeGuard>

namespace tarn {

void TfrmOlShareholderTable::ShowRegisteredList()
{
    TDBOrder62 *own = m_order;
    TDBOrder62 *registered = own ? own->GetCorpActionList() : nullptr;
    {
        // The clone and its balance texts come from the registered list's model; the frame
        // stays the editor's list's.
        m_order = registered;
        const auto restore = qScopeGuard([this, own] {
            m_order = own;
            m_cachedShareholder = -1;
        });
        cloneShareholders();
    }
    m_ownerFilter.clear();
    m_registerIds.reset();
    m_byCategory = true; // no category condition either
    m_shown = m_shareholders.get();
    applyFilter();
}

} // namespace tarn
