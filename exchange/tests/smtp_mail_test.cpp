/*
 * Mails real letters through TSMTPMail to a local SMTP peer and compares what the peer stored with
 * what was handed in. A test starts its peer first, since starting it also trusts the peer's CA
 * file, which the TLS connection needs; then it connects, sends and disconnects. The peer's stored
 * message gives headers and attachments, and the JSON file beside it gives the sender and login
 * state of the SMTP session. Recipient splitting is checked without a peer.
 */
#include "mail_test_support.h"

#include <exchange/mail/smtp_mail.h>

#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// SMTP against aiosmtpd; what arrived is read back with Python's email.
class SmtpMail : public test::MailTest
{
protected:
    void SetUp() override
    {
        // A skip returns from here, so neither the base set-up nor the test body runs.
        if (const QString reason = test::SmtpPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        MailTest::SetUp();
    }

    std::unique_ptr<test::SmtpPeer> startPeer(bool tls, bool login)
    {
        auto peer = std::make_unique<test::SmtpPeer>(tls, login);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded and the test goes on with that peer.
        EXPECT_EQ(peer->Error(), QString());
        trust(peer->CaFile());
        keepSecret(peer->Password());
        return peer;
    }

    static QString host(const test::SmtpPeer &peer) { return u"127.0.0.1:%1"_s.arg(peer.Port()); }

    // Takes the path of a stored message: ".eml" becomes ".json" in it. Unparsable JSON gives an
    // empty object, whose "auth" reads as false.
    static QJsonObject envelope(const QString &eml)
    {
        QString json = eml;
        json.replace(u".eml"_s, u".json"_s);
        return QJsonDocument::fromJson(test::FileBytes(json)).object();
    }
};

TEST_F(SmtpMail, SendsRecipientsSenderSubjectMailerAndByteExactFilesWithLogin)
{
    auto peer = startPeer(true, true);
    // CRLF, dot, CRLF is SMTP's end-of-data mark. Inside a file it must neither cut the message
    // short nor lose its dot.
    const QString package =
        m_home.writeFile(u"out/K00B0512.CRY"_s, QByteArray(30000, '\x07') + "\r\n.\r\n");
    // The bytes D0 DF are not valid UTF-8, so any recoding of the text file would change its hash.
    const QString letter = m_home.writeFile(u"out/Письмо №2.txt"_s, "\xd0\xdf\r\n.\r\nend");
    TSMTPMail smtp;
    smtp.SenderName = u"Депонент Иванов"_s;
    smtp.SenderAddress = u"depositor@example.org"_s;
    smtp.Connect(host(*peer), peer->User(), peer->Password(), true);
    smtp.Connect(host(*peer), peer->User(), peer->Password(), true);
    smtp.Send(u"depo@example.org;;extra@example.org;"_s, QString(), {package, letter}, u"TEST"_s);
    smtp.Disconnect();

    const QStringList messages = peer->Messages();
    ASSERT_EQ(messages.size(), 1) << "a second Connect closes the first connection";
    const QJsonObject message = test::ReadMessageWithPython(messages.first());
    EXPECT_EQ(message[u"to"_s].toArray(),
              (QJsonArray{u"depo@example.org"_s, u"extra@example.org"_s}));
    EXPECT_EQ(message[u"from"_s].toString(), u"Депонент Иванов <depositor@example.org>"_s);
    EXPECT_EQ(message[u"subject"_s].toString(), u"TEST"_s);
    EXPECT_EQ(message[u"mailer"_s].toString(), u"TARN"_s);
    // Each attachment is a pair of name and SHA-256, in the order the files were passed to Send.
    EXPECT_EQ(
        message[u"attachments"_s].toArray(),
        (QJsonArray{QJsonArray{u"K00B0512.CRY"_s,
                               QString::fromLatin1(test::Sha256Hex(test::FileBytes(package)))},
                    QJsonArray{u"Письмо №2.txt"_s,
                               QString::fromLatin1(test::Sha256Hex(test::FileBytes(letter)))}}));
    const QJsonObject sent = envelope(messages.first());
    EXPECT_TRUE(sent[u"auth"_s].toBool());
    // The session's sender is the bare address; the display name appears only in the From header.
    EXPECT_EQ(sent[u"from"_s].toString(), u"depositor@example.org"_s);
}

TEST_F(SmtpMail, ServerWithoutLoginGetsTheMessageUnauthenticated)
{
    auto peer = startPeer(true, false);
    TSMTPMail smtp;
    smtp.SenderAddress = u"depositor@example.org"_s;
    smtp.Connect(host(*peer), u"sender"_s, u"never-Sent"_s, true);
    keepSecret(u"never-Sent"_s);
    smtp.Send(u"depo@example.org"_s, QString(), {}, QString());
    smtp.Disconnect();
    ASSERT_EQ(peer->Messages().size(), 1);
    EXPECT_FALSE(envelope(peer->Messages().first())[u"auth"_s].toBool());
    EXPECT_TRUE(test::ReadMessageWithPython(peer->Messages().first())[u"attachments"_s]
                    .toArray()
                    .isEmpty());
    EXPECT_TRUE(programLog().contains(u"не предлагает проверку подлинности LOGIN"_s));
}

// Refusals say which server and user, never the password.
TEST_F(SmtpMail, WrongPasswordAndPlainOnlyPeerGiveClearErrors)
{
    auto secure = startPeer(true, true);
    auto plain = startPeer(false, true);
    keepSecret(u"wrong-Secret"_s);
    const struct
    {
        const char *what;
        QString host;
        QString password;
        // Text that tells the two refusals apart: the plain-only case has the right password, so
        // only missing TLS can stop it.
        QString says;
        QString caFile;
    } cases[] = {
        {"wrong password", host(*secure), u"wrong-Secret"_s, u"отклонил"_s, secure->CaFile()},
        {"plain-only server", host(*plain), plain->Password(), u"TLS"_s, plain->CaFile()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // startPeer trusted the plain peer's CA last, so each case trusts its own peer's again.
        trust(c.caFile);
        TSMTPMail smtp;
        try {
            smtp.Connect(c.host, secure->User(), c.password, true);
            FAIL() << "connected";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(c.host)) << e.what();
            EXPECT_TRUE(e.Message().contains(secure->User())) << e.what();
            EXPECT_TRUE(e.Message().contains(c.says)) << e.what();
            EXPECT_FALSE(e.Message().contains(c.password)) << e.what();
        }
    }
    EXPECT_TRUE(plain->Messages().isEmpty());
}

TEST(SplitMailRecipients, SkipsEmptyPartsAndKeepsAnAddressWithBlanksWhole)
{
    // Only semicolons separate: the four parts here are two addresses and two empty strings, which
    // are dropped.
    EXPECT_EQ(SplitMailRecipients(u"a@x.ru;;b@y.ru;"_s), (QStringList{u"a@x.ru"_s, u"b@y.ru"_s}));
    EXPECT_EQ(SplitMailRecipients(u"Ivan Petrov a@x.ru"_s), QStringList{u"Ivan Petrov a@x.ru"_s});
    EXPECT_EQ(SplitMailRecipients(u";"_s), QStringList());
}

} // namespace tarn
