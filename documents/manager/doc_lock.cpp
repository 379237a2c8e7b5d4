#include "doc_lock.h"

#include "document_manager.h"

#include <foundation/dm/locks.h>

namespace tarn {

TMultiLock &GetDocLocks()
{
    // The exchange thread runs transitions too; a lock row belongs to the thread whose
    // connection inserted it.
    thread_local TMultiLock locks;
    return locks;
}

TDocLockScope::TDocLockScope(int docId, bool active)
    : m_active(active)
    , m_granted(GetDocLocks().Lock(TLockType::DOC_EDIT, QString::number(docId), active))
{
}

TDocLockScope::~TDocLockScope()
{
    if (m_granted)
        GetDocLocks().Unlock(m_active);
}

} // namespace tarn
