/*
 * Opens a library context on two store files through VCERT_InitializeEx and closes it on
 * destruction; a failed opening is kept for Result() instead of being thrown.
 */
#include "vcert_session.h"

#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

VcertSession::VcertSession(const QString &personalStore, const QString &localStore,
                           const QByteArray &password)
{
    const QByteArray pse = u"pse://signed/"_s.toUtf8() + QFile::encodeName(personalStore);
    const QByteArray local = u"file://"_s.toUtf8() + QFile::encodeName(localStore);
    VCERT_INIT_PARAMS params = {};
    params.size = sizeof params;
    // params only borrows these pointers, so the address arrays are named locals that outlive the
    // call.
    params.personalStore = pse.constData();
    params.localStore = local.constData();
    params.flags = VCERT_INIT_PERSONAL | VCERT_INIT_LOCAL | VCERT_INIT_NO_LDAP;
    params.password = password.constData();
    m_result = VCERT_InitializeEx(VCERT_SESSION_LOCAL, &params, &m_context);
}

VcertSession::~VcertSession()
{
    if (m_context)
        VCERT_Uninitialize(m_context);
}

} // namespace tarn::test
