#pragma once

#include <QtGlobal>

namespace tarn {

// Holds the calling thread's document lock (GetDocLocks) of one document for a scope. Not
// active, it holds nothing and counts as granted without touching the database. A refusal is
// reported as TMultiLock::Lock reports it (a box on the GUI thread, ELockException elsewhere).
// The lock is released when the scope ends, also by an exception.
class TDocLockScope final
{
public:
    TDocLockScope(int docId, bool active);
    ~TDocLockScope();
    Q_DISABLE_COPY_MOVE(TDocLockScope)

    bool Granted() const { return m_granted; }

private:
    bool m_active;
    bool m_granted;
};

} // namespace tarn
