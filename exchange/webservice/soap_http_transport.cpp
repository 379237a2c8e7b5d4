/*
 * Sends one HTTP POST per call through libcurl and returns the status and body, or throws when no
 * complete answer came. Post borrows a handle from the pool, sets every option anew, runs the
 * transfer and lets TPooledHandle give the handle back on return and on throw alike. The pool is
 * the only state that calls change; its mutex guards the list of idle handles, not the transfer,
 * so calls on different threads run side by side.
 */
#include "soap_http_transport.h"

#include "ws_errors.h"

#include <foundation/settings/param_store.h>

#include <QFile>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// call_once makes a second thread wait until the first has finished, so no call goes on to take a
// handle before libcurl is initialised.
void curlGlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlHeaders
{
    curl_slist *list = nullptr;
    ~TCurlHeaders() { curl_slist_free_all(list); }
};

// libcurl calls this once per received piece, so the body grows by appending. A return value other
// than the number of bytes offered would make it abort the transfer.
size_t appendBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

QString curlCause(CURLcode code, const char *detail)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return u"нет ответа в отведенное время (%1)"_s.arg(QString::fromUtf8(detail));
    case CURLE_COULDNT_CONNECT:
        return u"нет соединения (%1)"_s.arg(QString::fromUtf8(detail));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return u"сертификат сервера не принят (%1)"_s.arg(QString::fromUtf8(detail));
    default:
        // The error buffer stays empty when libcurl has no detail to give; its general text for
        // the code then stands in.
        return QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(code));
    }
}

} // namespace

// Free handles; a call takes one (or a new one) and gives it back when it ends.
struct TSoapHttpTransport::THandlePool
{
    std::mutex mutex;
    std::vector<CURL *> idle;

    ~THandlePool()
    {
        for (CURL *curl : idle)
            curl_easy_cleanup(curl);
    }

    // Hands out the handle returned last. The reset also drops the previous call's pointers to its
    // request and answer buffers, which no longer exist. With none idle a new handle is made
    // outside the lock, so the pool grows to the largest number of simultaneous calls.
    CURL *take()
    {
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                CURL *curl = idle.back();
                idle.pop_back();
                // Options go, connections and TLS sessions stay.
                curl_easy_reset(curl);
                return curl;
            }
        }
        return curl_easy_init();
    }

    void give(CURL *curl)
    {
        const std::lock_guard lock(mutex);
        idle.push_back(curl);
    }
};

namespace {

// A pooled handle for the length of one call.
class TPooledHandle
{
public:
    explicit TPooledHandle(std::function<void(CURL *)> giveBack, CURL *curl)
        : m_giveBack(std::move(giveBack))
        , m_curl(curl)
    {
    }
    // A null handle is not given back, so the idle list holds only usable ones.
    ~TPooledHandle()
    {
        if (m_curl)
            m_giveBack(m_curl);
    }
    TPooledHandle(const TPooledHandle &) = delete;
    TPooledHandle &operator=(const TPooledHandle &) = delete;
    CURL *get() const { return m_curl; }

private:
    std::function<void(CURL *)> m_giveBack;
    CURL *m_curl;
};

} // namespace

TSoapHttpTransport::TSoapHttpTransport(TSoapTimeouts timeouts, QString caFile)
    : m_timeouts(timeouts)
    , m_caFile(std::move(caFile))
    , m_pool(std::make_unique<THandlePool>())
{
}

// Defined here because unique_ptr needs the complete THandlePool to delete it, and the header only
// declares that type.
TSoapHttpTransport::~TSoapHttpTransport() = default;

QString TSoapHttpTransport::CaFileFromSettings()
{
    const TTARNParamStore *store = SettingsStore();
    return store ? store->GetStr(u"TLS_CAFILE"_s) : QString();
}

TSoapHttpAnswer TSoapHttpTransport::Post(const QString &url, const QByteArray &envelope) const
{
    curlGlobalInitOnce();
    const TPooledHandle handle([pool = m_pool.get()](CURL *curl) { pool->give(curl); },
                               m_pool->take());
    if (!handle.get())
        throw EWSTransportError(url, u"не удалось подготовить соединение"_s);
    CURL *c = handle.get();
    // Declared after handle and so destroyed before it: the list is freed while the handle is
    // still out of the pool.
    TCurlHeaders headers;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caFile = QFile::encodeName(m_caFile);
    char error[CURL_ERROR_SIZE] = {};
    TSoapHttpAnswer answer;

    headers.list = curl_slist_append(headers.list, "Content-Type: text/xml; charset=utf-8");
    headers.list = curl_slist_append(headers.list, "SOAPAction: \"\"");
    // libcurl would wait for a "100 Continue" before sending a large body.
    headers.list = curl_slist_append(headers.list, "Expect:");
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.ConnectMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second this ends a stalled transfer, by default after
    // 60 seconds. No total time is set, so a long transfer that keeps moving is not cut off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.StallSeconds));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps the pointer without copying, so envelope must live until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.Body);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // CAINFO alone would replace the system's authorities; with CAPATH both are trusted.
    if (!caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    const CURLcode result = curl_easy_perform(c);
    // The handle goes back to the pool: nothing of this call may stay pointed at.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    if (result != CURLE_OK)
        throw EWSTransportError(url, curlCause(result, error));
    // An HTTP error status is not a failure here: a SOAP 1.1 Fault arrives with status 500, and
    // its body must reach the caller.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
    return answer;
}

} // namespace tarn
