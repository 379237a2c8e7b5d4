#pragma once

#include "soap_http_transport.h"
#include "wst_service.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace tarn {

// Answers the detached signature of text (the sign string as Windows-1251 bytes). Its owners
// bind it to the crypto manager's SignText. An upload calls it from a worker thread as well,
// so it must be safe to call from any thread (SignText is).
using TWsSignHandler = std::function<QByteArray(const QByteArray &text)>;
// Receives every log line of the client; its owners bind it to the program log. The client
// calls it from one thread at a time, whichever threads call the client.
using TWsLogHandler = std::function<void(const QString &line)>;

// Bodies travel in parts of at most this many bytes (the last may be a little longer).
inline constexpr qint64 kWsPartSize = 100000;
// How many parts carry size bytes: size / kWsPartSize rounded up, 0 for nothing.
int WsPartCount(qint64 size);
// The lengths of the parts of an upload: all equal but the last, which takes the remainder
// of the integer division, so it is longer than the others by less than their number.
QList<qint64> WsPartLengths(qint64 size);

// The client of the depository's web service: signs every call, moves package bodies in
// parts, checks every answer and logs each step. One instance belongs to the web sender and
// one to the web receiver; the order-state request and the rests window borrow them.
//
// A non-zero errorCode raises WSException after "WS: <message>" is logged; a call without a
// usable answer raises EWSTransportError; a call before OnSign is set fails with "Crypto not
// initialized" before anything is sent. The GUI thread and the exchange thread may call one
// instance at once: each call takes its own copy of the binding and settings and runs on a
// connection of its own.
class TWebService final
{
public:
    TWebService();
    ~TWebService();
    TWebService(const TWebService &) = delete;
    TWebService &operator=(const TWebService &) = delete;

    // Logs "WS: initialize, url: <url>" and binds the service to url (GetWst in its URL form;
    // an empty url is the built-in endpoint). May be repeated.
    void Initialize(const QString &url);

    // Sent as the first parameter of every call: the workstation's own participant code.
    QString PersonCode() const;
    void SetPersonCode(const QString &personCode);
    void SetOnSign(TWsSignHandler handler);
    void SetOnLog(TWsLogHandler handler);
    // Time-outs of the calls bound by the next Initialize.
    void SetTimeouts(const TSoapTimeouts &timeouts);

    // The execution state of an order.
    QString GetOrderState(const QString &depositCode, const QString &regNo);
    // The list of packages prepared for the day, as the service's XML text.
    QString GetPackageList(const QDate &day);
    // Downloads the package into fileName, in the parts of size. The file is written under a
    // temporary name beside it and takes its name only when complete; a failure leaves no
    // file behind.
    void GetPackage(const QString &packageId, const QString &fileName, qint64 size);
    // The rests of securities, as the service's XML text.
    QString GetRests(const QString &depositCode, const QString &searchPersonCode,
                     const QString &accountCode, const QString &sectionCode,
                     const QString &securityCode);
    // Uploads the file: opens a transfer by its name, sends its parts, asks for the result. The
    // next part is read and signed while the current one is sent.
    void SendPackage(const QString &fileName);

private:
    class TCall;
    TCall BeginCall() const;

    mutable QMutex m_logMutex; // one log line at a time, whatever thread logs it
    mutable QMutex m_mutex; // guards the members below against a call on another thread
    std::shared_ptr<Wst> m_wst;
    QString m_personCode;
    TWsSignHandler m_onSign;
    TWsLogHandler m_onLog;
    TSoapTimeouts m_timeouts;
};

} // namespace tarn
