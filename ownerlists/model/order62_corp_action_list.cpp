// The registered owner list of the corporate action a list answers.

#include "order62_model.h"

namespace tarn {

TDBOrder62 *TDBOrder62::GetCorpActionList()
{
    if (!HasCorpAction() || m_corpActionDocId <= 0)
        return nullptr;
    // The registered list itself answers its own corporate action.
    if (m_corpActionDocId == m_docId)
        return this;
    if (!m_corpActionList)
        m_corpActionList = std::make_unique<TDBOrder62>(m_corpActionDocId);
    return m_corpActionList.get();
}

} // namespace tarn
