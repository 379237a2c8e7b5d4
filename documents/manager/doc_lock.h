#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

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

// The id of the document lock the calling thread holds on docId; empty when it holds none of
// that document.
QString HeldDocLockId(int docId);

// The writes made under a document's lock, as their refusal names them.
enum class TDocWrite {
    Save,   // the open editor's save: its window stays open with what was typed
    Discard // removing a new document whose first editing ended unsaved: its window is closed
};

// Why a write of document docId may not go on, as a sentence for the user ("Документ № 5 не
// сохранен: ...", "... не удален: ..."), or nothing when it may. Called inside the write's
// transaction, before it writes. lockId: the document lock the writer holds (HeldDocLockId when
// it began); its row must still stand, for an administrator may have removed it and another
// workstation taken the document since. Empty: the writer holds none, and no other lock may
// stand on the document. The document itself must still be there. On the server the lock row
// read stays locked until the transaction ends, so its removal waits for the write. Throws the
// database errors.
std::optional<QString> DocWriteRefusal(int docId, const QString &lockId, TDocWrite write);

} // namespace tarn
