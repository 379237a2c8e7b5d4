#pragma once

#include "doc_lock.h"
#include "doc_transitions.h"

#include <documents/codes/doc_codes.h>

#include <QString>

#include <optional>

namespace tarn {

// One run of a status transition over one document, its checks in the table's order: the
// state the rule starts from, the user's permission, the document lock, then (after the
// caller's own steps) the status move. The move applies only while the document still holds
// the state read at the start, so two sessions that passed the checks together cannot both
// move it. Holds the document lock, when its rule takes one, from TakeLock until it is
// destroyed. Calling thread's data module and document lock; database failures pass as
// EDatabaseError.
class TDocTransitionRun final
{
public:
    // The document lock is released when the run is destroyed.
    TDocTransitionRun(int docId, TDocTransition operation);
    Q_DISABLE_COPY_MOVE(TDocTransitionRun)

    // Reads the state; false unless the keep status and the status are ones the rule starts
    // from.
    bool CheckState();
    // Reads the user's permission now (UserPermissionRefusal): a deleted user is refused in
    // those words. True for a rule that asks for no permission (the program's own moves).
    bool CheckPermission();
    // Takes the document lock actively; true at once for a rule that takes none. A refusal was
    // reported by the lock (a box on the GUI thread; ELockException on any other) and leaves
    // Refusal() empty.
    bool TakeLock();
    // The three above in order.
    [[nodiscard]] bool Start();
    // The rule's status change with its change-log row "CHANGESTATUS" (old code in p1, new in
    // p2), in one (nested) transaction. False, with nothing written, when the document no
    // longer holds the state CheckState read (or has no row).
    [[nodiscard]] bool Move();
    // Any further refusal of the caller's own steps: keeps text, false.
    bool Refuse(const QString &text);

    int DocId() const { return m_docId; }
    const TDocTransitionRule &Rule() const { return m_rule; }
    // As read by CheckState.
    const TDocStateInfo &State() const { return m_state; }
    // Why the last step answered false; empty after a refused lock.
    const QString &Refusal() const { return m_refusal; }

private:
    // The one write of a document's status: applies only while the row still holds the state
    // read, so two sessions that read the same state cannot both move the document.
    [[nodiscard]] bool writeStatus();

    int m_docId;
    const TDocTransitionRule &m_rule;
    TDocStateInfo m_state;
    std::optional<TDocLockScope> m_lock;
    QString m_refusal;
};

// What RunDocTransition answers: whether the document moved and, when it did not, why. A
// caller acts on a refusal (LogRefusal, or a line of its run's protocol with RefusalLine) or
// says in a comment why a refusal cannot matter there.
class [[nodiscard]] TDocTransitionAnswer final
{
public:
    TDocTransitionAnswer(int docId, TDocTransition operation, bool moved, QString refusal);

    bool Moved() const { return m_moved; }
    explicit operator bool() const { return m_moved; }
    int DocId() const { return m_docId; }
    TDocTransition Operation() const { return m_operation; }
    // Why the document did not move: the run's refusal, or that the lock was refused; empty
    // when it moved.
    const QString &Refusal() const { return m_refusal; }
    // One line naming the document, the status it kept, the move and the refusal; empty when
    // the document moved. Reads the document's row.
    QString RefusalLine() const;
    // Writes RefusalLine into the program log when the document did not move; answers Moved().
    bool LogRefusal() const;

private:
    int m_docId;
    TDocTransition m_operation;
    bool m_moved;
    QString m_refusal;
};

// A run with no steps of the caller's own: Start, then Move. Not moved, with nothing written,
// when the document's state is not one the rule starts from (or has moved on meanwhile), the
// permission is missing or the lock refused.
[[nodiscard]] TDocTransitionAnswer RunDocTransition(int docId, TDocTransition operation);

} // namespace tarn
