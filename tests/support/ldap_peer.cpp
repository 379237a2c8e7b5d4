/*
 * Runs slapd on a free loopback port from a configuration written into a temporary folder, and
 * fills it through ldapadd. The constructor ends by adding the suffix entry, without which
 * AddPerson and AddCa would have no parent for theirs. As the server detaches, the pid read from
 * its pid file is what Stop and the destructor reach it by.
 */
#include "ldap_peer.h"

#include "mail_peers.h"
#include "peer_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Used twice: as rootdn and rootpw in slapd.conf and for ldapadd's bind. slapd takes a rootpw only
// when the rootdn lies under the database's suffix, so this name must go on ending as Suffix()
// does.
static constexpr char kLdapRootDn[] = "cn=admin,o=Depository,c=RU";
static constexpr char kLdapRootPassword[] = "ldap-test-root";

QString LdapPeer::SkipReason()
{
    // Looked for in /usr/sbin alone, where the constructor starts it from; ldapadd is looked up in
    // PATH.
    if (QStandardPaths::findExecutable(u"slapd"_s, {u"/usr/sbin"_s}).isEmpty() ||
        QStandardPaths::findExecutable(u"ldapadd"_s).isEmpty())
        return u"slapd is not installed (slapd, ldap-utils)"_s;
    return {};
}

static bool LdapProcessAlive(qint64 pid)
{
    // Signal 0 is not delivered, it only asks whether the process exists. The check for a positive
    // pid matters, as kill takes 0 and negative numbers for process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

LdapPeer::LdapPeer()
{
    if (!SkipReason().isEmpty()) {
        m_error = SkipReason();
        return;
    }
    const QString dir = m_dir.path();
    QDir(dir).mkpath(u"db"_s);
    // The mdb backend does not create its folder, hence the mkpath before. Its maxsize is in
    // bytes: 16777216 is 16 MiB.
    const QByteArray config = "include /etc/ldap/schema/core.schema\n"
                              "include /etc/ldap/schema/cosine.schema\n"
                              "include /etc/ldap/schema/inetorgperson.schema\n"
                              "pidfile " + (dir + u"/slapd.pid"_s).toUtf8() + "\n"
                              "modulepath /usr/lib/ldap\n"
                              "moduleload back_mdb\n"
                              "access to * by * read\n"
                              "database mdb\n"
                              "maxsize 16777216\n"
                              "suffix \"" + Suffix().toUtf8() + "\"\n"
                              "rootdn \"" + QByteArray(kLdapRootDn) + "\"\n"
                              "rootpw " + QByteArray(kLdapRootPassword) + "\n"
                              "directory " + (dir + u"/db"_s).toUtf8() + "\n";
    QFile file(dir + u"/slapd.conf"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        m_error = u"cannot write slapd.conf"_s;
        return;
    }
    // Closing flushes the buffer, so that slapd reads the whole configuration.
    file.close();
    m_port = FreeLoopbackPort();
    // slapd detaches: its exit means the server is up or has failed.
    RunPeer(u"/usr/sbin/slapd"_s, {u"-f"_s, file.fileName(), u"-h"_s,
                                    u"ldap://127.0.0.1:%1/"_s.arg(m_port)});
    QFile pidFile(dir + u"/slapd.pid"_s);
    // After a failed start the pid file never comes, and the open below reports it once the ten
    // seconds are over.
    const QDeadlineTimer deadline(10000);
    while (!pidFile.exists() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!pidFile.open(QIODevice::ReadOnly)) {
        m_error = u"slapd did not start"_s;
        return;
    }
    // Text that is no number gives 0, which LdapProcessAlive answers with false, so Stop then
    // sends no signal.
    m_pid = pidFile.readAll().trimmed().toLongLong();
    Add("dn: o=Depository,c=RU\nobjectClass: organization\no: Depository\n");
}

LdapPeer::~LdapPeer()
{
    Stop();
}

QString LdapPeer::Url() const
{
    return u"ldap://127.0.0.1:%1/"_s.arg(m_port) + Suffix();
}

void LdapPeer::Add(const QByteArray &ldif)
{
    const QString path = m_dir.filePath(u"add.ldif"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(ldif) != ldif.size()) {
        m_error = u"cannot write add.ldif"_s;
        return;
    }
    file.close();
    RunPeer(u"ldapadd"_s, {u"-x"_s, u"-H"_s, u"ldap://127.0.0.1:%1/"_s.arg(m_port), u"-D"_s,
                           QString::fromLatin1(kLdapRootDn), u"-w"_s,
                           QString::fromLatin1(kLdapRootPassword), u"-f"_s, path});
}

// The cn goes into the DN as it is, so it must hold no comma or other character with a meaning
// there.
static QByteArray LdapEntryDn(const QString &cn)
{
    return "dn: cn=" + cn.toUtf8() + ",o=Depository,c=RU\ncn: " + cn.toUtf8() + "\n";
}

void LdapPeer::AddPerson(const QString &cn, const QList<QByteArray> &certificates)
{
    // inetOrgPerson requires an sn, so the cn serves as both. In LDIF a double colon marks a
    // base64 value, and a repeated attribute adds a value: two certificates give two lines, an
    // empty list none.
    QByteArray ldif = LdapEntryDn(cn) + "objectClass: inetOrgPerson\nsn: " + cn.toUtf8() + "\n";
    for (const QByteArray &der : certificates)
        ldif += "userCertificate;binary:: " + der.toBase64() + "\n";
    Add(ldif);
}

void LdapPeer::AddCa(const QString &cn, const QByteArray &certificate, const QByteArray &crl)
{
    // pkiCA is an auxiliary class; applicationProcess is the structural one that every entry
    // needs.
    Add(LdapEntryDn(cn) + "objectClass: applicationProcess\nobjectClass: pkiCA\n"
                          "cACertificate;binary:: " + certificate.toBase64() + "\n"
                          "certificateRevocationList;binary:: " + crl.toBase64() + "\n");
}

void LdapPeer::Stop()
{
    // Makes a second call harmless: the destructor calls Stop() again after a test has.
    if (!LdapProcessAlive(m_pid))
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    // Waits for the process to go, so that the port refuses by the time this returns and nothing
    // writes into the folder while it is removed.
    const QDeadlineTimer deadline(10000);
    while (LdapProcessAlive(m_pid) && !deadline.hasExpired())
        QThread::msleep(20);
    m_pid = 0;
}

} // namespace tarn::test
