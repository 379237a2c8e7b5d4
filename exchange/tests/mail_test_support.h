#pragma once

#include <exchange/mail/mapi_log.h>

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>

#include <tests/support/mail_peers.h>
#include <tests/support/temp_program_dir.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace tarn::test {

// A program folder with settings and the program log for a mail test; the mail log lands
// there too. After every test neither log may hold a password the test used.
class MailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateSettingsStore();
        GetTarnLogFile().SetFileName(m_home.filePath(QStringLiteral("tarn.log")));
    }
    void TearDown() override
    {
        FreeTarnLogFile();
        for (const QString &secret : m_secrets) {
            for (const QString &log : {QStringLiteral("tarn.log"), QStringLiteral("MAPIlog.txt")}) {
                const QByteArray text = m_home.readFile(log);
                EXPECT_FALSE(text.contains(secret.toUtf8())) << log.toStdString();
                EXPECT_FALSE(text.contains(ToWin1251(secret))) << log.toStdString();
            }
        }
        ReplaceSettingsStore(nullptr);
    }

    // A password that must never reach a log.
    void keepSecret(const QString &password) { m_secrets << password; }
    void trust(const QString &caFile) const
    {
        SettingsStore()->SetStr(QStringLiteral("TLS_CAFILE"), caFile);
    }
    // The program log's text (Windows-1251 on disk).
    QString programLog() const { return FromWin1251(m_home.readFile(QStringLiteral("tarn.log"))); }

    TempProgramDir m_home;
    QStringList m_secrets;
};

inline QByteArray Sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes fixture messages into a Maildir with Python's mailbox and email. The argument is a
// JSON list of {"from", "subject", "flags", "attachments": [{"name", "path", "style"}]};
// style "2231-utf8", "2231-1251" or "2047-1251" names the attachment that way, "rfc822"
// embeds a message, "external" refers to one elsewhere.
inline constexpr char kWriteMaildirFixtures[] = R"(
import json, sys, mailbox, email.header, email.utils
from email import encoders
from email.mime.base import MIMEBase
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
box = mailbox.Maildir(sys.argv[1], create=False)
folder = sys.argv[3] if len(sys.argv) > 3 else ''
if folder:
    box = box.get_folder(folder)
for spec in json.loads(sys.argv[2]):
    atts = spec.get('attachments', [])
    m = MIMEMultipart() if atts else MIMEText('Без вложений', 'plain', 'utf-8')
    name, address = email.utils.parseaddr(spec['from'])
    m['From'] = email.utils.formataddr((name, address), 'utf-8')
    m['To'] = 'tarn@example.org'
    m['Subject'] = email.header.Header(spec['subject'], 'utf-8').encode()
    m['Date'] = email.utils.formatdate()
    if atts:
        m.attach(MIMEText('Пакет', 'plain', 'utf-8'))
    for a in atts:
        style = a['style']
        if style == 'rfc822':
            inner = MIMEText('Вложенное письмо', 'plain', 'utf-8')
            inner['Subject'] = 'inner'
            m.attach(MIMEMessage(inner))
            continue
        if style == 'external':
            p = MIMEBase('message', 'external-body', **{'access-type': 'local-file',
                                                        'name': '/srv/' + a['name']})
            p.set_payload('Content-Type: application/octet-stream\n\n')
            p.add_header('Content-Disposition', 'attachment', filename=a['name'])
            m.attach(p)
            continue
        p = MIMEBase('application', 'octet-stream')
        p.set_payload(open(a['path'], 'rb').read())
        encoders.encode_base64(p)
        name = a['name']
        if style == '2231-utf8':
            p.add_header('Content-Disposition', 'attachment', filename=('utf-8', '', name))
        elif style == '2231-1251':
            p.add_header('Content-Disposition', 'attachment', filename=('windows-1251', '', name))
        else:
            p.add_header('Content-Disposition', 'attachment; filename="%s"'
                         % email.header.Header(name, 'windows-1251').encode())
        m.attach(p)
    message = mailbox.MaildirMessage(m)
    if spec.get('flags'):
        message.set_subdir('cur')
        message.set_flags(spec['flags'])
    box.add(message)
)";

// What Python's email makes of a message file: From, To, Subject, X-Mailer and each
// attachment's name with the SHA-256 of its content.
inline constexpr char kReadMessage[] = R"(
import hashlib, json, sys, email, email.policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(json.dumps({
    'from': str(m['From']), 'to': [str(a.addr_spec) for a in m['To'].addresses],
    'subject': str(m['Subject'] or ''), 'mailer': str(m['X-Mailer'] or ''),
    'attachments': [[p.get_filename(), hashlib.sha256(p.get_content()).hexdigest()]
                    for p in m.iter_attachments()]}))
)";

inline QJsonObject ReadMessageWithPython(const QString &path)
{
    return QJsonDocument::fromJson(RunPython(kReadMessage, {path})).object();
}

} // namespace tarn::test
