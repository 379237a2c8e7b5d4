#pragma once

#include <tests/support/test_pki.h>

#include <platform/crypto/vcert.h>

namespace tarn::test {

// One library context over a personal store and a local store, opened by the layer's entry
// point itself; closed when it goes.
class VcertSession
{
public:
    VcertSession(const QString &personalStore, const QString &localStore,
                 const QByteArray &password = TestPki::Password());
    ~VcertSession();
    VcertSession(const VcertSession &) = delete;
    VcertSession &operator=(const VcertSession &) = delete;

    uint32_t Result() const { return m_result; }
    VCERT_CONTEXT Context() const { return m_context; }

private:
    VCERT_CONTEXT m_context = nullptr;
    uint32_t m_result = 0;
};

} // namespace tarn::test
