#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace tarn::test {

// A real LDAP directory on 127.0.0.1: slapd with the core, cosine and inetOrgPerson schemas
// over back_mdb in a temporary folder, read access for everyone, under the suffix
// "o=Depository,c=RU"; entries are added with ldapadd as its root. Stopped by the pid of its pid
// file when destroyed (never a system instance). Without slapd and ldap-utils SkipReason() says
// so and the tests skip; in CI they are installed.
class LdapPeer
{
public:
    LdapPeer();
    ~LdapPeer();
    Q_DISABLE_COPY_MOVE(LdapPeer)

    static QString SkipReason();
    // Empty when the server answers; otherwise why not.
    const QString &Error() const { return m_error; }

    int Port() const { return m_port; }
    static QString Suffix() { return QStringLiteral("o=Depository,c=RU"); }
    // "ldap://127.0.0.1:<port>/o=Depository,c=RU"
    QString Url() const;

    // An inetOrgPerson "cn=<cn>" with these values of userCertificate;binary.
    void AddPerson(const QString &cn, const QList<QByteArray> &certificates);
    // A pkiCA "cn=<cn>" with its certificate and revocation list.
    void AddCa(const QString &cn, const QByteArray &certificate, const QByteArray &crl);
    // Stops the server; the address stays, now refusing.
    void Stop();

private:
    void Add(const QByteArray &ldif);

    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_error;
};

} // namespace tarn::test
