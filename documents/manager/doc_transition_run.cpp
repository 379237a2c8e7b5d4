#include "doc_transition_run.h"

#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString OperationNotApplicableText()
{
    return u"Операция неприменима"_s;
}

QString NoPermissionText()
{
    return u"У Вас нет прав для совершения этой операции"_s;
}

TDocTransitionRun::TDocTransitionRun(int docId, TDocTransition operation)
    : m_docId(docId)
    , m_rule(DocTransitionRule(operation))
{
}

bool TDocTransitionRun::CheckState()
{
    m_state = GetDocState(m_docId);
    if (m_state.KeepStatus != kTransitionKeepStatus || !m_rule.Sources.Contains(m_state.DocStatus))
        return Refuse(OperationNotApplicableText());
    return true;
}

bool TDocTransitionRun::CheckPermission()
{
    if (!UserHasPermission(m_rule.Permission.toString()))
        return Refuse(NoPermissionText());
    return true;
}

bool TDocTransitionRun::TakeLock()
{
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
        return Refuse(OperationNotApplicableText());
    return true;
}

bool TDocTransitionRun::Refuse(const QString &text)
{
    m_refusal = text;
    return false;
}

} // namespace tarn
