/*
 * Supplies tests with keys, certificates and certificate stores by running openssl, sh and
 * tarn-certmgr as child processes. The first call of Instance() builds the single object, which
 * either adopts the folder named in the environment or has MakeIn fill a temporary one. Nothing
 * throws here on failure: the reason is kept as text, and an empty text means success, so a test
 * should look at Ready() before it uses a path from File(). In MakeIn the script has to run first,
 * because the tarn-certmgr steps import the files it writes.
 */
#include "test_pki.h"

#include "build_paths.h"
#include "peer_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A failure reported by the runner takes precedence over the program's own error output. A program
// that fails silently leaves error empty, so the caller needs a text of its own, as MakeIn has.
static int PkiRun(const QString &program, const QStringList &arguments, const QByteArray &input,
                  const QProcessEnvironment &env, QByteArray *output, QString *error)
{
    const TPeerRun run =
        RunPeerProcess(QFileInfo(program).fileName(), program, arguments, 120000, input, env);
    if (output)
        *output = run.Output;
    if (error)
        *error = run.Failure.isEmpty() ? QString::fromLocal8Bit(run.ErrorOutput) : run.Failure;
    return run.ExitCode;
}

const TestPki &TestPki::Instance()
{
    // Constructed once, even if several threads arrive together; a failed attempt is kept and not
    // repeated.
    static const TestPki pki;
    return pki;
}

TestPki::TestPki()
{
    // A child process started by a test works with its parent's PKI, so that both sides of
    // an exchange know the same root and keys.
    const QString parents = qEnvironmentVariable(kTestPkiDirVariable);
    if (!parents.isEmpty()) {
        m_dir = parents;
        // root.pem stands for the whole set here; the other files are not looked for.
        m_ready = QFileInfo::exists(File(u"root.pem"_s));
        if (!m_ready)
            m_error = u"no test PKI in "_s + parents;
        return;
    }
    // Static, so the folder outlives this constructor and is removed at program exit. The return
    // above keeps a child process from creating one it does not need.
    static QTemporaryDir dir;
    m_dir = dir.path();
    m_error = dir.isValid() ? MakeIn(m_dir) : u"no temporary folder for the test PKI"_s;
    m_ready = m_error.isEmpty();
}

QString TestPki::File(const QString &name) const
{
    return m_dir + u'/' + name;
}

int TestPki::Openssl(const QStringList &arguments, QByteArray *output) const
{
    // A copy of the environment: OPENSSL_CONF reaches this openssl run and leaves the test process
    // as it was.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"OPENSSL_CONF"_s, File(u"gost.cnf"_s));
    return PkiRun(u"openssl"_s, arguments, {}, env, output, nullptr);
}

int TestPki::CertMgr(const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    return PkiRun(BuiltFile(TBuiltFile::Certmgr), arguments, input,
                  QProcessEnvironment::systemEnvironment(), output, nullptr);
}

QString TestPki::MakeIn(const QString &dir)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString error;
    if (PkiRun(u"sh"_s, {SourcePath(u"tests/support/make_test_pki.sh"), dir, QString::fromLatin1(Password())},
               {}, env, nullptr, &error) != 0)
        return error.isEmpty() ? u"make_test_pki.sh failed"_s : error;
    const auto inDir = [&dir](const QString &name) -> QString { return dir + u'/' + name; };
    const QByteArray twice = Password() + '\n' + Password() + '\n';
    const QString local = inDir(u"local.gdbm"_s);
    const QList<QStringList> steps = {
        {u"import-pkcs12"_s, u"--p12"_s, inDir(u"own.p12"_s), u"--pse"_s, inDir(u"own.pse"_s)},
        {u"import-pkcs12"_s, u"--p12"_s, inDir(u"participant.p12"_s), u"--pse"_s,
         inDir(u"participant.pse"_s)},
        {u"import-pkcs12"_s, u"--p12"_s, inDir(u"peer.p12"_s), u"--pse"_s, inDir(u"peer.pse"_s)},
        {u"import-root"_s, u"--cert"_s, inDir(u"root.pem"_s), u"--store"_s, local},
        {u"import-crl"_s, u"--crl"_s, inDir(u"crl.der"_s), u"--store"_s, local},
    };
    for (const QStringList &step : steps) {
        // The first failing step ends the work. Its arguments can go into the message whole, since
        // the password travels on standard input.
        if (CertMgr(step, twice) != 0)
            return u"tarn-certmgr failed: "_s + step.join(u' ');
    }
    const QString noCrl = inDir(u"nocrl.gdbm"_s);
    if (CertMgr({u"import-root"_s, u"--cert"_s, inDir(u"root.pem"_s), u"--store"_s, noCrl}, {}) !=
        0)
        return u"tarn-certmgr failed: import-root into nocrl.gdbm"_s;
    // Six certificates into two stores make twelve runs. The expired, revoked and stranger
    // certificates must be accepted too, as one non-zero exit code makes MakeIn fail.
    for (const char *name : {"depo", "own", "participant", "expired", "revoked", "stranger"}) {
        for (const QString &store : {local, noCrl}) {
            const QStringList step = {u"import-cert"_s, u"--cert"_s,
                                      inDir(QString::fromLatin1(name) + u".pem"_s), u"--store"_s,
                                      store};
            if (CertMgr(step, {}) != 0)
                return u"tarn-certmgr failed: "_s + step.join(u' ');
        }
    }
    return {};
}

} // namespace tarn::test
