#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarn::test {

// Real mail servers on 127.0.0.1 for the mail tests, each in a temporary folder of its own,
// stopped when destroyed. Without the packages (dovecot-core, dovecot-pop3d, python3-aiosmtpd,
// openssl) SkipReason() says so and the tests skip; in CI they are installed.

// A self-signed certificate for 127.0.0.1 and localhost, made by openssl, which the clients
// trust through their CA file setting.
struct TestCertificate
{
    QString CertFile;
    QString KeyFile;
};
TestCertificate MakeTestCertificate(const QString &folder);

// A free TCP port on 127.0.0.1 (free when asked; the peer binds it right after).
int FreeLoopbackPort();

// Runs a Python script with Debian's interpreter (python3-aiosmtpd and the standard mail
// modules); its standard output, or a test failure.
QByteArray RunPython(const char *script, const QStringList &args);

// dovecot serving POP3 for one user from a Maildir: with TLS it offers STARTTLS on the plain
// port and TLS on the second one; without, it is a plain-only server that still takes plain
// logins.
class DovecotPeer
{
public:
    explicit DovecotPeer(bool tls = true);
    ~DovecotPeer();
    Q_DISABLE_COPY_MOVE(DovecotPeer)

    static QString SkipReason();
    // Empty when the server answers; otherwise why not.
    const QString &Error() const { return m_error; }

    int Pop3Port() const { return m_pop3Port; }
    int Pop3sPort() const { return m_pop3sPort; }
    QString CaFile() const { return m_cert.CertFile; }
    QString User() const;
    QString Password() const;
    // The user's Maildir; fixtures written into it must be handed over with Own().
    QString Maildir() const;
    // Gives the Maildir to the user the server reads it as.
    void Own() const;
    // Drops the user's open sessions, as a broken line would.
    void Kick() const;

private:
    QTemporaryDir m_dir;
    TestCertificate m_cert;
    QProcess m_process;
    int m_pop3Port = 0;
    int m_pop3sPort = 0;
    QString m_error;
};

// aiosmtpd on 127.0.0.1: STARTTLS when tls, AUTH LOGIN with User()/Password() when login.
// Every message it takes is kept as NNN.eml with NNN.json (envelope sender, recipients, whether
// the session had authenticated) in SpoolDir().
class SmtpPeer
{
public:
    SmtpPeer(bool tls, bool login);
    ~SmtpPeer();
    Q_DISABLE_COPY_MOVE(SmtpPeer)

    static QString SkipReason();
    const QString &Error() const { return m_error; }

    int Port() const { return m_port; }
    QString CaFile() const { return m_cert.CertFile; }
    QString User() const;
    QString Password() const;
    QString SpoolDir() const;
    // The kept messages' files, in arrival order.
    QStringList Messages() const;

private:
    QTemporaryDir m_dir;
    TestCertificate m_cert;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace tarn::test
