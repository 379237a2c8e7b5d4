#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

enum class TMailProtocol { Pop3, Smtp };

// Where a mail server listens and whether it speaks TLS from the first byte.
struct TMailEndpoint
{
    TMailProtocol Protocol = TMailProtocol::Pop3;
    QString Host;
    int Port = 0;
    bool ImplicitTls = false;

    // "host:port", for messages.
    QString Display() const;
    // The libcurl URL of the server with path ("pop3s://host:995/1").
    QByteArray Url(const QByteArray &path = "/") const;
};

// A host setting as the settings dialog keeps it: "host", "host:port", or with a scheme
// ("pop3://", "pop3s://", "smtp://", "smtps://"). Implicit TLS when the scheme ends in "s" or
// the port is the protocol's TLS port (995, 465); the port defaults to 110/995 and 25/465.
// Throws Exception for an empty host or a port that is no number.
TMailEndpoint ParseMailEndpoint(const QString &hostSetting, TMailProtocol protocol);

// How mail connections treat TLS, from the settings: the server's certificate is always
// verified, against the system's authorities plus CaFile (setting TLS_CAFILE) when set; a
// password crosses a connection without TLS only when MAILER_ALLOWPLAINPASSWORD is "yes".
struct TMailTlsSettings
{
    QString CaFile;
    bool AllowPlainPassword = false;
};

// From the settings store; defaults without one.
TMailTlsSettings MailTlsSettingsFromStore();

} // namespace tarn
