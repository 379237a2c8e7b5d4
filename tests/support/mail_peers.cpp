/*
 * Runs a POP3 and an SMTP server on loopback ports: Dovecot over a Maildir, and a Python script
 * that spools each message it takes. Each constructor makes a certificate, picks its ports, starts
 * the server as a child process and waits until a port accepts, with any reason for failure left
 * in m_error. The destructors ask the server to end and kill it after ten seconds. The helpers for
 * certificates, ports and Python scripts are free functions that other peers can call.
 */
#include "mail_peers.h"

#include "peer_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A fixed path, since the python3 found first in PATH may be a virtual environment's, which need
// not see the system's aiosmtpd package.
static const QString &debianPython()
{
    static const QString python = u"/usr/bin/python3"_s;
    return python;
}

TestCertificate MakeTestCertificate(const QString &folder)
{
    TestCertificate cert{folder + u"/cert.pem"_s, folder + u"/key.pem"_s};
    RunPeer(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                           u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                           u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s, u"-keyout"_s,
                           cert.KeyFile, u"-out"_s, cert.CertFile});
    // The servers read the key after dropping to their own users.
    QFile::setPermissions(cert.KeyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    return cert;
}

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to choose a free one, and getsockname tells which it chose.
    // The number is not reserved after the close, so the server should be started soon. 0 comes
    // back when no port could be had.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

static bool portAnswers(int port)
{
    // The connection is closed at once without a word, which the server sees as an empty session.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// Waits up to ten seconds for the server's port; the reason when it never answers.
static QString waitForPort(QProcess &process, int port)
{
    for (int i = 0; i < 200; ++i) {
        if (portAnswers(port))
            return {};
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    return u"the server did not start: "_s + QString::fromLocal8Bit(process.readAll());
}

QByteArray RunPython(const char *script, const QStringList &args)
{
    // With -c the script finds args from sys.argv[1] on.
    return RunPeer(debianPython(), QStringList{u"-c"_s, QString::fromUtf8(script)} + args);
}

static bool isRoot()
{
    return ::geteuid() == 0;
}

QString DovecotPeer::SkipReason()
{
    // Dovecot can be installed without POP3, so its pop3 program is checked for as well.
    if (QStandardPaths::findExecutable(u"dovecot"_s, {u"/usr/sbin"_s, u"/usr/bin"_s}).isEmpty() ||
        !QFileInfo::exists(u"/usr/lib/dovecot/pop3"_s))
        return u"dovecot with POP3 is not installed (dovecot-core, dovecot-pop3d)"_s;
    if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
        return u"openssl is not installed"_s;
    return {};
}

QString DovecotPeer::User() const
{
    return u"tarnuser"_s;
}

QString DovecotPeer::Password() const
{
    // The passwd file holds this as UTF-8, the ö in two bytes, so a client has to send the same
    // encoding to log in.
    return u"Pa55-wörd"_s;
}

QString DovecotPeer::Maildir() const
{
    return m_dir.filePath(u"mail/Maildir"_s);
}

void DovecotPeer::Own() const
{
    // As root the mail processes run as nobody and could not move or delete what the test wrote,
    // so messages put into the Maildir later need this call again. Any other user owns the files
    // already and runs the server too.
    if (isRoot())
        RunPeer(u"chown"_s, {u"-R"_s, u"nobody:nogroup"_s, m_dir.filePath(u"mail"_s)});
}

void DovecotPeer::Kick() const
{
    // The -c names this instance's configuration; without it doveadm would turn to the system's
    // server.
    RunPeer(u"doveadm"_s, {u"-c"_s, m_dir.filePath(u"dovecot.conf"_s), u"kick"_s, User()});
}

DovecotPeer::DovecotPeer(bool tls)
{
    const QString root = m_dir.path();
    for (const char *sub :
         {"run", "state", "log", "mail/Maildir/cur", "mail/Maildir/new", "mail/Maildir/tmp"})
        QDir().mkpath(root + u'/' + QLatin1StringView(sub));
    // The run folder must be reachable for the login processes, which run as nobody.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    m_cert = MakeTestCertificate(root);
    m_pop3Port = FreeLoopbackPort();
    m_pop3sPort = FreeLoopbackPort();
    QFile passwd(root + u"/passwd"_s);
    passwd.open(QIODevice::WriteOnly);
    // One line per user, here "tarnuser:{PLAIN}" followed by the password.
    passwd.write((User() + u":{PLAIN}"_s + Password() + u'\n').toUtf8());
    passwd.close();
    // Only root can switch users, so for anyone else Dovecot is given the ids and the name the
    // test runs under. The name comes from USER, which must be set then.
    const QString mailUser =
        isRoot() ? u"uid=nobody gid=nogroup"_s : u"uid=%1 gid=%2"_s.arg(::getuid()).arg(::getgid());
    const QString loginUser = isRoot() ? u"nobody"_s : qEnvironmentVariable("USER");
    // The first arg call fills %1 to %4 in one pass, the next two take %5 and %6. Port 0 turns the
    // pop3s listener off when there is no TLS. The empty chroot settings are needed because only
    // root may chroot.
    QString conf = uR"(base_dir = %1/run
state_dir = %1/state
log_path = %1/log/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = %2
auth_mechanisms = plain login
disable_plaintext_auth = no
passdb {
  driver = passwd-file
  args = scheme=PLAIN %1/passwd
}
userdb {
  driver = static
  args = %3 home=%1/mail
}
mail_location = maildir:%1/mail/Maildir
default_login_user = %4
default_internal_user = %4
service anvil {
  chroot =
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    port = %5
  }
  inet_listener pop3s {
    port = %6
    ssl = yes
  }
}
)"_s.arg(root, tls ? u"yes"_s : u"no"_s, mailUser, loginUser)
                       .arg(m_pop3Port)
                       .arg(tls ? m_pop3sPort : 0);
    // The "<" tells Dovecot to read the value from the file named after it.
    if (tls)
        conf += u"ssl_cert = <%1\nssl_key = <%2\n"_s.arg(m_cert.CertFile, m_cert.KeyFile);
    QFile file(root + u"/dovecot.conf"_s);
    file.open(QIODevice::WriteOnly);
    file.write(conf.toUtf8());
    file.close();
    // After the folders are made and before the server starts, which must be able to write there.
    Own();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With -F Dovecot stays in the foreground, so m_process is the server itself and the
    // destructor's terminate() reaches it.
    m_process.start(u"dovecot"_s, {u"-F"_s, u"-c"_s, file.fileName()});
    m_error = waitForPort(m_process, m_pop3Port);
}

DovecotPeer::~DovecotPeer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

// The server keeps what it takes; a session's authentication is on record with each message.
static constexpr char kSmtpServer[] = R"(
import json, os, ssl, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
port, spool, tls, login, cert, key, user, password = sys.argv[1:9]
tls, login = tls == '1', login == '1'
class Keeper:
    async def handle_DATA(self, server, session, envelope):
        base = os.path.join(spool, '%03d' % (len(os.listdir(spool)) // 2))
        with open(base + '.eml', 'wb') as f:
            f.write(envelope.original_content)
        with open(base + '.json', 'w') as f:
            json.dump({'from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
                       'auth': bool(session.authenticated)}, f)
        return '250 OK'
def check(server, session, envelope, mechanism, data):
    ok = (isinstance(data, LoginPassword) and data.login == user.encode()
          and data.password == password.encode())
    return AuthResult(success=ok, handled=False)
kwargs = {}
if tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    kwargs['tls_context'] = context
if login:
    kwargs['authenticator'] = check
    kwargs['auth_exclude_mechanism'] = ['PLAIN']
    kwargs['auth_require_tls'] = tls
else:
    kwargs['auth_exclude_mechanism'] = ['LOGIN', 'PLAIN']
controller = Controller(Keeper(), hostname='127.0.0.1', port=int(port), **kwargs)
controller.start()
print('ready', flush=True)
sys.stdin.read()
controller.stop()
)";

QString SmtpPeer::SkipReason()
{
    // Tries the import with the interpreter that will run the server; a failed import ends it with
    // a nonzero exit code.
    QProcess probe;
    probe.start(debianPython(), {u"-c"_s, u"import aiosmtpd"_s});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return u"python3-aiosmtpd is not installed"_s;
    if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
        return u"openssl is not installed"_s;
    return {};
}

QString SmtpPeer::User() const
{
    return u"sender"_s;
}

QString SmtpPeer::Password() const
{
    // The script compares the UTF-8 bytes, so a client must encode the Cyrillic letters that way.
    return u"S3cret-Пароль"_s;
}

QString SmtpPeer::SpoolDir() const
{
    return m_dir.filePath(u"spool"_s);
}

QStringList SmtpPeer::Messages() const
{
    QStringList result;
    const QDir spool(SpoolDir());
    // The script writes an .eml and a .json per message and numbers the next by half the count of
    // files: with four files there, it is 002. Sorting by name thus gives the order of arrival
    // while three digits suffice.
    for (const QString &name : spool.entryList({u"*.eml"_s}, QDir::Files, QDir::Name))
        result << spool.filePath(name);
    return result;
}

// With login the server offers the LOGIN mechanism alone, and with tls only once the session is
// encrypted. It does not insist on it: mail from a session that did not log in is taken too, and
// its .json says so under "auth".
SmtpPeer::SmtpPeer(bool tls, bool login)
{
    QDir().mkpath(SpoolDir());
    m_cert = MakeTestCertificate(m_dir.path());
    m_port = FreeLoopbackPort();
    // The script unpacks its eight arguments by position, so this order must match its sys.argv
    // line.
    m_process.start(debianPython(),
                    {u"-c"_s, QString::fromUtf8(kSmtpServer), QString::number(m_port), SpoolDir(),
                     tls ? u"1"_s : u"0"_s, login ? u"1"_s : u"0"_s, m_cert.CertFile,
                     m_cert.KeyFile, User(), Password()});
    m_error = waitForPort(m_process, m_port);
}

SmtpPeer::~SmtpPeer()
{
    // The script sits in sys.stdin.read(); the end of its input lets it stop the controller and
    // exit by itself.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

} // namespace tarn::test
