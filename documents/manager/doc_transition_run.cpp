#include "doc_transition_run.h"

#include <documents/store/doc_rows.h>
#include <documents/store/user_permissions.h>

#include <foundation/dm/locks.h>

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

TDocTransitionRun::~TDocTransitionRun()
{
    if (m_locked)
        GetDocLocks().Unlock();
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
    if (!UserHasPermission(QString::fromUtf16(m_rule.Permission)))
        return Refuse(NoPermissionText());
    return true;
}

bool TDocTransitionRun::TakeLock()
{
    if (m_locked)
        return true;
    m_refusal.clear();
    m_locked = GetDocLocks().Lock(TLockType::DOC_EDIT, QString::number(m_docId), true);
    return m_locked;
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
