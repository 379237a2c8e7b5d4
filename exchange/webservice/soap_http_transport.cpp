#include "soap_http_transport.h"

#include "ws_errors.h"

#include <foundation/settings/param_store.h>

#include <QFile>

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

void curlGlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlHandle
{
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    ~TCurlHandle()
    {
        curl_slist_free_all(headers);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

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
        return QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(code));
    }
}

} // namespace

TSoapHttpTransport::TSoapHttpTransport(TSoapTimeouts timeouts, QString caFile)
    : m_timeouts(timeouts)
    , m_caFile(std::move(caFile))
{
}

QString TSoapHttpTransport::CaFileFromSettings()
{
    const TTARNParamStore *store = SettingsStore();
    return store ? store->GetStr(u"TLS_CAFILE"_s) : QString();
}

TSoapHttpAnswer TSoapHttpTransport::Post(const QString &url, const QByteArray &envelope) const
{
    curlGlobalInitOnce();
    TCurlHandle handle;
    if (!handle.curl)
        throw EWSTransportError(url, u"не удалось подготовить соединение"_s);
    CURL *c = handle.curl;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caFile = QFile::encodeName(m_caFile);
    char error[CURL_ERROR_SIZE] = {};
    TSoapHttpAnswer answer;

    handle.headers = curl_slist_append(handle.headers, "Content-Type: text/xml; charset=utf-8");
    handle.headers = curl_slist_append(handle.headers, "SOAPAction: \"\"");
    // libcurl would wait for a "100 Continue" before sending a large body.
    handle.headers = curl_slist_append(handle.headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.ConnectMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.StallSeconds));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, handle.headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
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
    if (result != CURLE_OK)
        throw EWSTransportError(url, curlCause(result, error));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
    return answer;
}

} // namespace tarn
