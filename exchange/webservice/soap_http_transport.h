#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tarn {

// How long a call may wait. A peer that accepts no connection fails after ConnectMs; one that
// sends nothing for StallSeconds (the request still going out, or no answer coming back) fails
// then. Without them a dead service would hold the exchange thread for ever.
struct TSoapTimeouts
{
    int ConnectMs = 30000;
    int StallSeconds = 60;
};

// What the service sent back: the HTTP status and the body.
struct TSoapHttpAnswer
{
    long Status = 0;
    QByteArray Body;
};

// HTTP for SOAP 1.1 over libcurl: one blocking POST per call, each on a handle of its own while
// it runs, so the GUI thread and the exchange thread may call at once. Handles that are free are
// kept for the next call, with their connections and TLS sessions: a package's parts then need
// no new handshake each. An https URL is verified against
// the system's authorities plus CaFile (setting TLS_CAFILE, as the mail clients use it), never
// with verification off; plain http still works. Only http and https are spoken and redirects
// are not followed. Shared by the interfaces bound over it; holds no state of a call.
class TSoapHttpTransport final
{
public:
    explicit TSoapHttpTransport(TSoapTimeouts timeouts = {}, QString caFile = {});
    ~TSoapHttpTransport();
    TSoapHttpTransport(const TSoapHttpTransport &) = delete;
    TSoapHttpTransport &operator=(const TSoapHttpTransport &) = delete;

    // The CA file from the settings store (empty without one).
    static QString CaFileFromSettings();

    const TSoapTimeouts &Timeouts() const { return m_timeouts; }
    const QString &CaFile() const { return m_caFile; }

    // Posts the envelope with an empty SOAPAction and answers what came back, whatever its
    // status. A failure to get an answer at all throws EWSTransportError naming url.
    TSoapHttpAnswer Post(const QString &url, const QByteArray &envelope) const;

private:
    struct THandlePool;

    TSoapTimeouts m_timeouts;
    QString m_caFile;
    std::unique_ptr<THandlePool> m_pool;
};

} // namespace tarn
