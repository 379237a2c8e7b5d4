#pragma once

#include <platform/crypto/vcert.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarn::test {

// A GOST PKI made once per test run with the openssl command line and the GOST engine (see
// make_test_pki.sh), with stores made from it by tarn-certmgr:
//   own.pse          personal store: "Own Participant" (GOST 2012)
//   participant.pse  personal store: "Other Participant" (GOST 2001)
//   local.gdbm       local store: the root as trust anchor, every leaf certificate, the CRL
// Lives until the test program ends. Tests must not change these files; copy them first.
class TestPki
{
public:
    static const TestPki &Instance();

    bool Ready() const { return m_ready; }
    const QString &Error() const { return m_error; }
    QString File(const QString &name) const;
    static QByteArray Password() { return QByteArrayLiteral("pki-test-secret"); }

    // openssl with the GOST engine configured; stdout into output when given.
    int Openssl(const QStringList &arguments, QByteArray *output = nullptr) const;
    // tarn-certmgr with input on its standard input.
    static int CertMgr(const QStringList &arguments, const QByteArray &input,
                       QByteArray *output = nullptr);

private:
    TestPki();
    bool Make();

    QString m_dir;
    bool m_ready = false;
    QString m_error;
};

// One library context over a personal store and a local store; closed when it goes.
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
