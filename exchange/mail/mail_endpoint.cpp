/*
 * Turns a host setting typed as text into a host, a port and a TLS mode, and these back into the
 * URL for libcurl or the text shown in messages. ParseMailEndpoint fills a TMailEndpoint, which
 * Url and Display only read. The TLS policy comes separately, from the settings store.
 */
#include "mail_endpoint.h"

#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TMailEndpoint::Display() const
{
    return u"%1:%2"_s.arg(Host).arg(Port);
}

QByteArray TMailEndpoint::Url(const QByteArray &path) const
{
    const char *scheme = Protocol == TMailProtocol::Pop3 ? (ImplicitTls ? "pop3s" : "pop3")
                                                         : (ImplicitTls ? "smtps" : "smtp");
    const QByteArray host = Host.contains(u':') ? '[' + Host.toUtf8() + ']' : Host.toUtf8();
    return QByteArray(scheme) + "://" + host + ':' + QByteArray::number(Port) + path;
}

TMailEndpoint ParseMailEndpoint(const QString &hostSetting, TMailProtocol protocol)
{
    const bool pop3 = protocol == TMailProtocol::Pop3;
    const int plainPort = pop3 ? 110 : 25;
    const int tlsPort = pop3 ? 995 : 465;
    QString text = hostSetting.trimmed();
    bool tlsScheme = false;
    if (const qsizetype scheme = text.indexOf(u"://"_s); scheme >= 0) {
        // Only the last letter of the scheme counts; the protocol is the caller's, whatever the
        // text names.
        tlsScheme = text.left(scheme).endsWith(u's', Qt::CaseInsensitive);
        text = text.mid(scheme + 3);
    }
    while (text.endsWith(u'/'))
        text.chop(1);

    TMailEndpoint endpoint;
    endpoint.Protocol = protocol;
    QString portText;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        endpoint.Host = text.mid(1, close - 1);
        portText = text.mid(close + 1).section(u':', 1);
    } else if (text.count(u':') == 1) {
        // Exactly one colon splits host from port. With more colons and no brackets the whole text
        // is the host, so "::1" keeps the default port.
        endpoint.Host = text.section(u':', 0, 0);
        portText = text.section(u':', 1);
    } else {
        endpoint.Host = text;
    }
    if (endpoint.Host.isEmpty())
        throw Exception(u"Не указан адрес почтового сервера"_s);
    if (portText.isEmpty()) {
        endpoint.Port = tlsScheme ? tlsPort : plainPort;
    } else {
        bool ok = false;
        endpoint.Port = portText.toInt(&ok);
        if (!ok || endpoint.Port <= 0 || endpoint.Port > 65535)
            throw Exception(u"Неверный порт почтового сервера: %1"_s.arg(hostSetting));
    }
    endpoint.ImplicitTls = tlsScheme || endpoint.Port == tlsPort;
    return endpoint;
}

TMailTlsSettings MailTlsSettingsFromStore()
{
    TMailTlsSettings settings;
    if (const TTARNParamStore *store = SettingsStore()) {
        settings.CaFile = store->GetStr(u"TLS_CAFILE"_s);
        settings.AllowPlainPassword = store->GetBool(u"MAILER_ALLOWPLAINPASSWORD"_s);
    }
    return settings;
}

} // namespace tarn
