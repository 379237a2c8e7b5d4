#pragma once

#include "mail_peers.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarn::test {

// The depository's web service on 127.0.0.1 over HTTPS for the tests (tests/support/
// soap_peer.py, spyne), serving the seven operations over a temporary folder: OutDir() holds
// the packages it offers, uploads arrive reassembled in InDir(). With a GOST openssl
// configuration and a root certificate (the test PKI's gost.cnf and root.pem) it checks every
// Sign with openssl cms against the sign string and answers errorCode 13 to a bad one.
// Stopped when destroyed. Without python3-spyne or openssl SkipReason() says so.
class SoapPeer
{
public:
    // PlainHttp serves without TLS: an unauthenticated service.
    enum class TScheme { Https, PlainHttp };
    explicit SoapPeer(const QString &gostConf = {}, const QString &rootPem = {},
                      TScheme scheme = TScheme::Https);
    ~SoapPeer();
    Q_DISABLE_COPY_MOVE(SoapPeer)

    static QString SkipReason();
    const QString &Error() const { return m_error; }

    int Port() const { return m_port; }
    QString Url() const;
    // The certificate the clients must trust (their CA file setting).
    QString CaFile() const { return m_cert.CertFile; }
    QString OutDir() const;
    QString InDir() const;

    // A failure every matching call meets until ClearFailure: "error" (with code and text),
    // "http500", "fault", "malformed" or "stall" (for seconds, then HTTP 500). op empty: every
    // operation; part 0: every part.
    struct Failure
    {
        QString Mode;
        QString Op;
        int Part = 0;
        int Code = 1;
        QString Text;
        int Seconds = 30;
    };
    void SetFailure(const Failure &failure) const;
    void ClearFailure() const;
    void SetOrderState(const QString &regNo, const QString &state) const;
    void SetRests(const QString &xml) const;

    // One object per call, in arrival order: op, values (the sign string's values), sign_ok,
    // and part, parts, length where they apply; injected failures as op and injected.
    QList<QJsonObject> Journal() const;
    // Calls of the operation, in order.
    QList<QJsonObject> Calls(const QString &op) const;
    void ClearJournal() const;

private:
    QTemporaryDir m_dir;
    TestCertificate m_cert;
    QProcess m_process;
    int m_port = 0;
    TScheme m_scheme = TScheme::Https;
    QString m_error;
};

} // namespace tarn::test
