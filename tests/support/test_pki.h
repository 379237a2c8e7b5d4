#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarn::test {

// Names the folder of a PKI made already: a test's child process reuses its parent's.
inline constexpr char kTestPkiDirVariable[] = "TARN_TEST_PKI_DIR";

// A GOST PKI made with the openssl command line and the GOST engine (see make_test_pki.sh),
// with stores made from it by tarn-certmgr:
//   own.pse          personal store: "Own Participant" (GOST 2012, with the depository usage)
//   participant.pse  personal store: "Other Participant" (GOST 2001)
//   peer.pse         personal store: "Peer Participant" (GOST 2012, with the depository usage;
//                    in no local store), the other workstation of the transit road
//   local.gdbm       local store: the root as trust anchor, every leaf certificate, the CRL
//   nocrl.gdbm       local store: the same without the CRL
// The stranger root's "Depository" (strangerdepo) is in no store: only its signatures carry it.
// Made once per test program, or once for a whole run: scripts/test makes it with
// tarn_make_test_pki and names its folder in TARN_TEST_PKI_DIR, so each test process (ctest
// starts one per test) reuses it instead of spending seconds on keys and stores. Made per
// program, it lives until the program ends. Tests must not change these files; copy them first.
class TestPki
{
public:
    static const TestPki &Instance();

    bool Ready() const { return m_ready; }
    const QString &Error() const { return m_error; }
    QString File(const QString &name) const;
    const QString &Dir() const { return m_dir; }
    static QByteArray Password() { return QByteArrayLiteral("pki-test-secret"); }

    // openssl with the GOST engine configured; stdout into output when given.
    int Openssl(const QStringList &arguments, QByteArray *output = nullptr) const;
    // tarn-certmgr with input on its standard input.
    static int CertMgr(const QStringList &arguments, const QByteArray &input,
                       QByteArray *output = nullptr);

    // Makes the PKI in dir (existing, empty); empty on success, otherwise what failed.
    static QString MakeIn(const QString &dir);

private:
    TestPki();

    QString m_dir;
    bool m_ready = false;
    QString m_error;
};

} // namespace tarn::test
