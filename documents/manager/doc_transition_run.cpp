/*
 * Moves a document to the status its operation's rule names, or keeps the reason why it stayed.
 * RunDocTransition checks state, permission and lock in that order, then writes, and the first
 * failure ends the run. The state read by CheckState is also what the final update compares with,
 * so Move needs Start before it. The outcome leaves as an answer object that can word and log a
 * refusal.
 */
#include "doc_transition_run.h"

#include "doc_manager_texts.h"

#include <documents/store/doc_query.h>
#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocTransitionRun::TDocTransitionRun(int docId, TDocTransition operation)
    : m_docId(docId)
    , m_rule(DocTransitionRule(operation))
{}

bool TDocTransitionRun::CheckState()
{
    m_state = GetDocState(m_docId);
    if (!m_rule.KeepStatuses.Contains(m_state.KeepStatus) ||
        !m_rule.Sources.Contains(m_state.DocStatus))
        return Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    return true;
}

bool TDocTransitionRun::CheckPermission()
{
    if (m_rule.Permission.isEmpty())
        return true;
    const std::optional<QString> refusal = UserPermissionRefusal(m_rule.Permission.toString());
    // Refuse stores the text and yields false, so the result is true only when there is no
    // refusal.
    return !refusal || Refuse(*refusal);
}

bool TDocTransitionRun::TakeLock()
{
    if (!m_rule.Lock)
        return true;
    // A repeated call reuses the lock object already held by the run instead of constructing a
    // second one.
    if (!m_lock)
        m_lock.emplace(m_docId, true);
    // Text left from an earlier refusal would otherwise be reported as the reason the lock was not
    // granted.
    m_refusal.clear();
    return m_lock->Granted();
}

bool TDocTransitionRun::Start()
{
    return CheckState() && CheckPermission() && TakeLock();
}

bool TDocTransitionRun::Move()
{
    if (!writeStatus())
        return Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    return true;
}

bool TDocTransitionRun::writeStatus()
{
    TTransactionScope transaction;
    // The conditional update comes first: on the file database it takes the write lock before
    // this transaction has read anything, so a competing writer waits instead of failing.
    const int moved = ExecSQLFmt(u"update documents set doc_status = :code where doc_id = :doc_id "
                                 "and doc_status = :seen_status and keep_status = :seen_keep"_s,
                                 {{u"code"_s, DocStatusToStr(m_rule.Target)},
                                  {u"doc_id"_s, m_docId},
                                  {u"seen_status"_s, DocStatusToStr(m_state.DocStatus)},
                                  {u"seen_keep"_s, KeepStatusToStr(m_state.KeepStatus)}});
    // No row matches when either status has changed since CheckState read it, or the document is
    // gone; nothing is logged then.
    if (moved == 0)
        return false;
    AddChangeLog(m_docId, DocsSettingsUserId(), u"CHANGESTATUS"_s,
                 DocStatusToStr(m_state.DocStatus), DocStatusToStr(m_rule.Target), {}, {}, {});
    // One commit covers both the new status and its change log entry.
    transaction.Commit();
    return true;
}

bool TDocTransitionRun::Refuse(const QString &text)
{
    m_refusal = text;
    return false;
}

// A successful run also arrives with text, because RunDocTransition replaces an empty refusal with
// the lock wording; it is dropped here.
TDocTransitionAnswer::TDocTransitionAnswer(int docId, TDocTransition operation, bool moved,
                                           QString refusal)
    : m_docId(docId)
    , m_operation(operation)
    , m_moved(moved)
    , m_refusal(moved ? QString() : std::move(refusal))
{}

QString TDocTransitionAnswer::RefusalLine() const
{
    if (m_moved)
        return {};
    // The multi-argument arg substitutes in one pass, so a "%1" inside the refusal text stays as
    // it is. The status description is looked up when the line is built, not when the move was
    // refused.
    return u"Документ № %1 (DocID=%2) остался в состоянии \"%3\": %4 (%5)"_s.arg(
        GetDocNum(m_docId), QString::number(m_docId), GetDocStatusDescription(m_docId), m_refusal,
        DocTransitionRule(m_operation).Name.toString());
}

bool TDocTransitionAnswer::LogRefusal() const
{
    if (!m_moved)
        WriteLog(RefusalLine());
    return m_moved;
}

TDocTransitionAnswer RunDocTransition(int docId, TDocTransition operation)
{
    TDocTransitionRun run(docId, operation);
    const bool moved = run.Start() && run.Move();
    // A refused lock has told the user (or thrown) and leaves the run's text empty.
    QString refusal = run.Refusal().isEmpty() ? QString::fromUtf16(kDocLockRefused) : run.Refusal();
    return {docId, operation, moved, std::move(refusal)};
}

} // namespace tarn
