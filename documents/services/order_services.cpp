/*
 * Keeps one order-editing service table and one slot for a document to open next, both built on
 * first use.
 */
#include "order_services.h"

namespace tarn {

// A second call before TakeDocument replaces the waiting document; nothing is queued.
void TAfterItOpenDoc::SetDocument(int docId, bool isNew)
{
    m_docId = docId;
    m_isNew = isNew;
    m_pending = true;
}

bool TAfterItOpenDoc::TakeDocument(int &docId, bool &isNew)
{
    if (!m_pending)
        return false;
    docId = m_docId;
    isNew = m_isNew;
    m_pending = false;
    return true;
}

TOrderServices &OrderServices()
{
    static TOrderServices services;
    return services;
}

TAfterItOpenDoc &AfterItOpenDoc()
{
    static TAfterItOpenDoc pending;
    return pending;
}

} // namespace tarn
