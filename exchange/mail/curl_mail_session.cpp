/*
 * Runs mail commands one after another over a single libcurl handle, keeping them all on one
 * connection. The constructor sets the options that hold for the whole session, and Run sets those
 * of one command, performs it and returns the bytes the server sent. The callbacks reach the
 * session's buffers and counters through the TCurlMailState pointer given to libcurl. Once a
 * command has succeeded on a new connection, no second one can be opened, and fail turns libcurl's
 * result codes into exceptions.
 */
#include "curl_mail_session.h"

#include <platform/core/exceptions.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include <curl/curl.h>
#include <sys/socket.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static void curlGlobalInit()
{
    // Sessions may be made on several threads, and curl_global_init is not thread-safe in every
    // libcurl, so call_once makes the others wait for the first.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The libcurl handle and what its callbacks and options point into.
struct TCurlMailState
{
    CURL *curl = nullptr;
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray loginOptions;
    QByteArray caFile;
    QByteArray customRequest;
    QByteArray mailFrom;
    // Owned here: libcurl keeps the pointer to this list and does not copy it, so the list has to
    // outlive the transfer that uses it.
    curl_slist *recipients = nullptr;
    QByteArray body;
    // Borrowed from the command being run, and null between commands.
    const QByteArray *upload = nullptr;
    qsizetype uploaded = 0;
    int socketsOpened = 0;
    // Tells fail() that a connection error came from curlOpenOnce and not from the network.
    int socketsRefused = 0;
    bool established = false; // the session's connection was made
    bool tlsRequired = false;
    char error[CURL_ERROR_SIZE] = {};

    ~TCurlMailState()
    {
        // The handle goes first, while the list, the error buffer and the strings it may refer to
        // still exist.
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(recipients);
    }
};

// libcurl may deliver one answer in many pieces, so each is appended. Returning any other number
// than was offered would make it abort the transfer.
static size_t curlWriteBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<TCurlMailState *>(user)->body.append(data, qsizetype(size * count));
    return size * count;
}

// Called only for a command with an upload, so the pointer is set. With 100000 bytes to send and a
// buffer of 65536, the calls return 65536, then 34464, then 0, which libcurl takes as the end of
// the data.
static size_t curlReadUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *impl = static_cast<TCurlMailState *>(user);
    const qsizetype left = impl->upload->size() - impl->uploaded;
    const qsizetype chunk = std::min<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, impl->upload->constData() + impl->uploaded, size_t(chunk));
    impl->uploaded += chunk;
    return size_t(chunk);
}

// The session is one connection: once it is gone, libcurl would quietly open another, which
// for POP3 is a new session that knows nothing of the first one's state.
static curl_socket_t curlOpenOnce(void *user, curlsocktype, curl_sockaddr *address)
{
    auto *impl = static_cast<TCurlMailState *>(user);
    // Before that, libcurl may try several addresses of the host.
    if (impl->established) {
        // libcurl reports a refused socket as CURLE_COULDNT_CONNECT, the same code as for an
        // unreachable host; the counter tells the two apart.
        ++impl->socketsRefused;
        return CURL_SOCKET_BAD;
    }
    ++impl->socketsOpened;
    return ::socket(address->family, address->socktype, address->protocol);
}

TCurlMailSession::TCurlMailSession(TMailEndpoint endpoint, QString userName, QString password,
                                   TMailTlsSettings tls, QByteArray loginOptions)
    : m_endpoint(std::move(endpoint))
    , m_userName(std::move(userName))
    , d(std::make_unique<TCurlMailState>())
{
    curlGlobalInit();
    // If this fails, the throw below still frees the state, whose destructor allows for a null
    // handle.
    d->curl = curl_easy_init();
    if (!d->curl)
        throw Exception(u"Не удалось подготовить соединение с почтовым сервером %1"_s.arg(
            m_endpoint.Display()));
    d->user = m_userName.toUtf8();
    d->password = password.toUtf8();
    d->loginOptions = std::move(loginOptions);
    d->caFile = QFile::encodeName(tls.CaFile);
    const bool sendsPassword = !d->user.isEmpty();
    // TLS is demanded only when a password would otherwise travel in clear: there is a user, plain
    // passwords are not allowed, and the endpoint is not encrypted from the start. In the other
    // cases CURLUSESSL_TRY below upgrades if the server offers it and otherwise goes on without.
    d->tlsRequired = sendsPassword && !tls.AllowPlainPassword && !m_endpoint.ImplicitTls;

    CURL *c = d->curl;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->error);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // A server that stops answering ends the command after the same half minute.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, curlOpenOnce);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, d.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curlWriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, curlReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, d.get());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(d->tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The peer check covers the certificate's chain, this one that the certificate was issued for
    // the host being contacted.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // CAINFO alone would replace the system's authorities; with CAPATH both are trusted.
    if (!d->caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, d->caFile.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (sendsPassword) {
        curl_easy_setopt(c, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, d->password.constData());
    }
    if (!d->loginOptions.isEmpty())
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, d->loginOptions.constData());
}

TCurlMailSession::~TCurlMailSession() = default;

// The handle remembers its options between commands, so each per-command option is set anew here,
// also when the command does not use it; otherwise the previous command's value would apply.
QByteArray TCurlMailSession::Run(const TMailCommand &command)
{
    CURL *c = d->curl;
    d->url = m_endpoint.Url(command.Path);
    d->customRequest = command.Custom;
    d->mailFrom = command.MailFrom;
    // The handle still holds the old list's address until CURLOPT_MAIL_RCPT is set below, so no
    // transfer may start in between.
    curl_slist_free_all(d->recipients);
    d->recipients = nullptr;
    for (const QByteArray &rcpt : command.Rcpt)
        d->recipients = curl_slist_append(d->recipients, rcpt.constData());
    d->body.clear();
    d->upload = command.Upload;
    d->uploaded = 0;
    // Without this, fail() could show the text of an earlier command's error.
    d->error[0] = 0;

    curl_easy_setopt(c, CURLOPT_URL, d->url.constData());
    // Null takes back an earlier custom request, so libcurl uses its default command for the URL.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST,
                     d->customRequest.isEmpty() ? nullptr : d->customRequest.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, command.NoBody ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM,
                     d->mailFrom.isEmpty() ? nullptr : d->mailFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, d->recipients);
    curl_easy_setopt(c, CURLOPT_UPLOAD, command.Upload ? 1L : 0L);
    if (command.Upload)
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(command.Upload->size()));
    const CURLcode result = curl_easy_perform(c);
    // The data belongs to the caller's command and may be gone once Run returns.
    d->upload = nullptr;
    long connections = 0;
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connections);
    // The count covers this transfer only: 1 for a first command that connects, 0 for a later one
    // that reuses the connection. A first command that fails leaves the flag unset, so the next
    // Run may connect again.
    if (connections > 0 && result == CURLE_OK)
        d->established = true;
    if (result != CURLE_OK)
        fail(int(result));
    // Hands over the buffer without copying it and leaves an empty one for the next command.
    return std::exchange(d->body, {});
}

// Does not return: every path throws. The particular cases come first, as the general message at
// the end would fit them too.
void TCurlMailSession::fail(int code) const
{
    const auto result = CURLcode(code);
    const QString who = m_userName.isEmpty()
                            ? m_endpoint.Display()
                            : u"%1, пользователь %2"_s.arg(m_endpoint.Display(), m_userName);
    // The two the user's settings mend are refusals; the others are the network's.
    if (result == CURLE_USE_SSL_FAILED && d->tlsRequired)
        throw ERefusal(u"Почтовый сервер %1 не предлагает защищенное соединение (TLS): пароль "
                       "пользователя %2 не передается открытым текстом"_s.arg(m_endpoint.Display(),
                                                                              m_userName));
    // Without a refused socket the server was never reached, and the general message below gives
    // libcurl's own reason.
    if (result == CURLE_COULDNT_CONNECT && d->socketsRefused > 0)
        throw Exception(u"Соединение с почтовым сервером %1 потеряно"_s.arg(who));
    if (result == CURLE_LOGIN_DENIED)
        throw ERefusal(u"Почтовый сервер %1 отклонил имя пользователя или пароль"_s.arg(who));
    // libcurl does not fill the error buffer for every failure; its fixed text for the code stands
    // in then.
    const QString detail =
        d->error[0] ? QString::fromUtf8(d->error) : QString::fromUtf8(curl_easy_strerror(result));
    // Both arguments go into one arg call, so a "%1" within the server's text is not taken for a
    // placeholder.
    throw Exception(u"Ошибка почтового сервера %1: %2"_s.arg(who, detail));
}

} // namespace tarn
