/*
 * Lets the sessions window work on the crypto manager: a line's place in the list Sessions()
 * returns is the library's context index, which Close() takes back unchanged.
 */
#include "crypto_sessions.h"

#include <crypto/crypto_manager.h>

#include <QMutexLocker>

namespace tarn {

TCryptoManagerSessions::TCryptoManagerSessions(TCryptoManager &manager)
    : m_manager(manager)
{}

QList<TCryptoSessionLine> TCryptoManagerSessions::Sessions()
{
    const QMutexLocker lock(&m_manager.Lock());
    QList<TCryptoSessionLine> lines;
    // The wrapper is asked for its contexts only once the manager is initialized.
    if (!m_manager.IsInitialized())
        return lines;
    const TVcertWrapper &wrapper = m_manager.Wrapper();
    for (int i = 0; i < wrapper.ContextCount(); ++i) {
        const TCertInfo &cert = wrapper.MyCert(i);
        lines.append({cert.Owner, cert.KeyId, cert.Algorithm});
    }
    return lines;
}

void TCryptoManagerSessions::Initialize()
{
    m_manager.Initialize(true, true);
}

void TCryptoManagerSessions::Close(int index)
{
    const QMutexLocker lock(&m_manager.Lock());
    m_manager.Wrapper().Uninitialize(index);
}

} // namespace tarn
