#include "doc_transition_run.h"

#include "doc_manager_texts.h"

#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>

namespace tarn {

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
    if (!m_rule.Permission.isEmpty() && !UserHasPermission(m_rule.Permission.toString()))
        return Refuse(QString::fromUtf16(kDocNoPermission));
    return true;
}

bool TDocTransitionRun::TakeLock()
{
    if (!m_rule.Lock)
        return true;
    if (!m_lock)
        m_lock.emplace(m_docId, true);
    m_refusal.clear();
    return m_lock->Granted();
}

bool TDocTransitionRun::Start()
{
    return CheckState() && CheckPermission() && TakeLock();
}

bool TDocTransitionRun::Move()
{
    if (!SetDocStatusFrom(m_docId, m_state, m_rule.Target))
        return Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    return true;
}

bool TDocTransitionRun::Refuse(const QString &text)
{
    m_refusal = text;
    return false;
}

bool RunDocTransition(int docId, TDocTransition operation)
{
    TDocTransitionRun run(docId, operation);
    return run.Start() && run.Move();
}

} // namespace tarn
