/*
 * Exercises TPop3Mail against a local dovecot server. Messages are written into the server's
 * Maildir by a Python script, then read back through a client session: connect, load the headers,
 * retrieve single messages, and disconnect. Deletions are only marked during a session and take
 * effect in Disconnect, so the mailbox on the server is the state the tests check, through a
 * second session of their own. Refused passwords and servers without TLS are covered at the end.
 */
#include "mail_test_support.h"

#include <exchange/mail/pop3_mail.h>

#include <platform/core/exceptions.h>

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A POP3 mailbox on dovecot with fixture messages written by Python's mailbox.
class Pop3Mail : public test::MailTest
{
protected:
    // The base set-up comes before the peer, and the peer's CA is trusted before any test
    // connects, since the TLS connections depend on it.
    void SetUp() override
    {
        if (const QString reason = test::DovecotPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        MailTest::SetUp();
        m_peer = std::make_unique<test::DovecotPeer>();
        ASSERT_EQ(m_peer->Error(), QString());
        trust(m_peer->CaFile());
        keepSecret(m_peer->Password());
    }
    void TearDown() override
    {
        // The server is stopped first, while everything the base class set up is still in place.
        m_peer.reset();
        MailTest::TearDown();
    }

    // Returns the path of the written file, which goes into an attachment's "path" for the fixture
    // script to read.
    QString writeContent(const QString &name, const QByteArray &bytes) const
    {
        return m_home.writeFile(u"content/"_s + name, bytes);
    }

    // Writes the messages (JSON list, see kWriteMaildirFixtures) and hands them to the server.
    void deliver(const QJsonArray &messages) const
    {
        test::RunPython(test::kWriteMaildirFixtures,
                        {m_peer->Maildir(), QString::fromUtf8(QJsonDocument(messages).toJson())});
        // Called after the script has run, so that it covers the files just written.
        m_peer->Own();
    }

    // Three messages: subjects "first", "second", "third".
    void deliverThree() const
    {
        QJsonArray messages;
        for (const char *subject : {"first", "second", "third"})
            messages << QJsonObject{{u"from"_s, u"depo@example.org"_s},
                                    {u"subject"_s, QString::fromLatin1(subject)}};
        deliver(messages);
    }

    QString starttlsHost() const { return u"127.0.0.1:%1"_s.arg(m_peer->Pop3Port()); }

    void connect(TPop3Mail &mail, const QString &host) const
    {
        mail.Connect(host, m_peer->User(), m_peer->Password());
    }

    // Looks at the mailbox in a session of its own, with its own client object. It marks nothing,
    // so its Disconnect leaves the mailbox as it was and it can be called while another session is
    // open.
    QStringList subjectsOnServer() const
    {
        TPop3Mail mail;
        connect(mail, starttlsHost());
        mail.LoadHeaders();
        QStringList subjects;
        for (int i = 0; i < mail.GetMessageCount(); ++i)
            subjects << mail.GetMessage(i).Subject();
        mail.Disconnect();
        return subjects;
    }

    std::unique_ptr<test::DovecotPeer> m_peer;
};

// The size is also the seed, so every run gets the same bytes and a failure can be repeated. Calls
// with equal sizes return equal contents; attachments that must differ need different sizes.
static QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

TEST_F(Pop3Mail, RetrievesHeadersMessagesAndByteExactAttachmentsOverStartTlsAndTls)
{
    const QByteArray package = randomBytes(70000);
    // A line with a lone dot ends a multi-line POP3 response. With that sequence after the first
    // 1000 bytes, a content cut there would be 1000 bytes long instead of 1505.
    const QByteArray report = randomBytes(1000) + "\r\n.\r\n" + randomBytes(500);
    const QByteArray statement = randomBytes(3);
    const auto attachment = [](const QString &name, const QString &path, const char *style) {
        return QJsonObject{
            {u"name"_s, name}, {u"path"_s, path}, {u"style"_s, QString::fromLatin1(style)}};
    };
    deliver(QJsonArray{
        QJsonObject{
            {u"from"_s, u"Депозитарий <depo@example.org>"_s},
            {u"subject"_s, u"Пакет документов"_s},
            {u"attachments"_s,
             QJsonArray{
                 attachment(u"Пакет_заявок.CRY"_s, writeContent(u"a"_s, package), "2231-utf8"),
                 attachment(u"Отчет №1.dbf"_s, writeContent(u"b"_s, report), "2047-1251")}}},
        QJsonObject{{u"from"_s, u"other@example.org"_s},
                    {u"subject"_s, u"Выписка"_s},
                    {u"attachments"_s,
                     QJsonArray{attachment(u"..\\..\\Выписка.zip"_s,
                                           writeContent(u"c"_s, statement), "2231-1251")}}},
        QJsonObject{{u"from"_s, u"depo@example.org"_s}, {u"subject"_s, u"Без вложений"_s}},
    });

    // Both ways of connecting read the same delivery: nothing is marked for deletion, so the first
    // pass leaves all three messages for the second.
    for (const QString &host :
         {starttlsHost(), u"pop3s://127.0.0.1:%1"_s.arg(m_peer->Pop3sPort())}) {
        SCOPED_TRACE(host.toStdString());
        TPop3Mail mail;
        connect(mail, host);
        EXPECT_TRUE(mail.HasMessages());
        EXPECT_EQ(mail.GetMessageCount(), 3) << "asked of the server";
        mail.LoadHeaders();
        ASSERT_EQ(mail.GetMessageCount(), 3);
        EXPECT_EQ(mail.GetMessage(0).FromAddress(), u"depo@example.org"_s);
        EXPECT_EQ(mail.GetMessage(0).Subject(), u"Пакет документов"_s);
        EXPECT_TRUE(mail.GetMessage(0).Date().isValid());
        EXPECT_EQ(mail.GetMessage(1).Subject(), u"Выписка"_s);
        EXPECT_EQ(mail.GetMessage(2).Subject(), u"Без вложений"_s);

        // The names are those expected after decoding and without any folder part:
        // "..\..\Выписка.zip" was sent and "Выписка.zip" must come back, so the file saved below
        // stays in the test's own folder.
        const struct
        {
            int message;
            QStringList names;
            QList<QByteArray> contents;
        } expected[] = {{0, {u"Пакет_заявок.CRY"_s, u"Отчет №1.dbf"_s}, {package, report}},
                        {1, {u"Выписка.zip"_s}, {statement}},
                        {2, {}, {}}};
        for (const auto &e : expected) {
            mail.RetrieveMessage(e.message);
            const TPop3Message &message = mail.GetMessage(e.message);
            EXPECT_EQ(message.MessageNumber(), e.message);
            // Fatal on purpose: the loop below indexes names and contents by attachment, and a
            // surplus attachment would run past their end.
            ASSERT_EQ(message.AttachmentCount(), e.names.size());
            for (int i = 0; i < message.AttachmentCount(); ++i) {
                EXPECT_EQ(message.Attachment(i).FileName(), e.names[i]);
                const QString saved =
                    m_home.filePath(u"saved-"_s + message.Attachment(i).FileName());
                message.Attachment(i).SaveToFile(saved);
                EXPECT_EQ(test::FileBytes(saved), e.contents[i]) << e.names[i].toStdString();
            }
        }
        mail.Disconnect();
        // Connects again without arguments, relying on the host and account given to the earlier
        // Connect.
        mail.ConnectStored();
        EXPECT_EQ(mail.GetMessageCount(), 3) << "headers are gone: the server is asked again";
        mail.Disconnect();
    }
}

TEST_F(Pop3Mail, DisconnectDeletesExactlyTheMarkedMessages)
{
    deliverThree();
    TPop3Mail mail;
    connect(mail, starttlsHost());
    mail.LoadHeaders();
    mail.DeleteMessage(0);
    mail.DeleteMessage(2);
    // Marking the same message twice must count as marking it once, neither failing nor deleting
    // another message.
    mail.DeleteMessage(2);
    // Counted through a second session while the first is still open, so the marks are seen to
    // have had no effect yet.
    EXPECT_EQ(subjectsOnServer().size(), 3) << "nothing deleted before Disconnect";
    mail.Disconnect();
    // Indexes start at 0, so marking 0 and 2 removes "first" and "third".
    EXPECT_EQ(subjectsOnServer(), QStringList{u"second"_s});
}

// However a session ends without Disconnect's deletions, every message stays.
TEST_F(Pop3Mail, ResetFailureAndDroppedConnectionDeleteNothing)
{
    deliverThree();
    const struct
    {
        const char *ending;
        std::function<void(TPop3Mail &)> end;
    } endings[] = {
        {"Reset, then Disconnect",
         [](TPop3Mail &mail) {
             mail.Reset();
             mail.Disconnect();
         }},
        {"a failure: the object dies without Disconnect", [](TPop3Mail &) {}},
        {"the connection drops before Disconnect",
         [this](TPop3Mail &mail) {
             // With the session gone the deletions cannot be carried out, and Disconnect has to
             // report that by throwing instead of returning as if they had been.
             m_peer->Kick();
             EXPECT_THROW(mail.Disconnect(), Exception);
         }},
    };
    // One delivery serves all the endings: each has to leave the mailbox untouched, so the next
    // starts from the same three messages.
    for (const auto &e : endings) {
        SCOPED_TRACE(e.ending);
        {
            // The inner block destroys the client before the mailbox is read. For the second
            // ending this destruction is itself the case under test.
            TPop3Mail mail;
            connect(mail, starttlsHost());
            mail.LoadHeaders();
            mail.DeleteMessage(0);
            mail.DeleteMessage(1);
            e.end(mail);
        }
        EXPECT_EQ(subjectsOnServer(), (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    }
}

TEST_F(Pop3Mail, WrongPasswordIsRefusedNamingHostAndUser)
{
    TPop3Mail mail;
    keepSecret(u"wrong-Secret"_s);
    try {
        mail.Connect(starttlsHost(), m_peer->User(), u"wrong-Secret"_s);
        FAIL() << "connected";
    } catch (const Exception &e) {
        // The error must help the user find the wrong setting, so it names the host and the
        // account, but the password must not appear in it.
        EXPECT_TRUE(e.Message().contains(starttlsHost())) << e.what();
        EXPECT_TRUE(e.Message().contains(m_peer->User())) << e.what();
        EXPECT_FALSE(e.Message().contains(u"wrong-Secret"_s));
    }
    EXPECT_FALSE(mail.Connected());
}

// A server without TLS gets no password, unless the setting allows it.
TEST_F(Pop3Mail, PlainOnlyServerGetsNoPasswordUnlessAllowed)
{
    // A second server, started without TLS, beside the fixture's own.
    test::DovecotPeer plain(false);
    ASSERT_EQ(plain.Error(), QString());
    const QString host = u"127.0.0.1:%1"_s.arg(plain.Pop3Port());
    TPop3Mail mail;
    try {
        mail.Connect(host, plain.User(), plain.Password());
        FAIL() << "a password went over a plain connection";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(host)) << e.what();
        EXPECT_TRUE(e.Message().contains(u"TLS"_s)) << e.what();
    }
    // The same client object is tried again with no other preparation, so the setting has to be
    // looked up on each Connect, and the refused attempt must leave the object usable.
    SettingsStore()->SetBool(u"MAILER_ALLOWPLAINPASSWORD"_s, true);
    mail.Connect(host, plain.User(), plain.Password());
    // Nothing was delivered to this server, so a successful login shows an empty mailbox.
    EXPECT_FALSE(mail.HasMessages());
    mail.Disconnect();
}

} // namespace tarn
