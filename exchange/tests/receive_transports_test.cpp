/*
 * Runs the receive cycle against live mail and web peers and checks both ends of it: what reached
 * the importer and what the source still holds. Each test builds encrypted packages with the kit,
 * places them at its peer, writes the connection settings, passes its receiver through Prepare and
 * then runs ReceiveDocuments. The importer takes packages whose first file begins with "good", and
 * all the packages here do, so a package missing from Seen was stopped earlier, by the sender,
 * read state, hash or signature. The POP3 and web tests skip themselves when their peer cannot
 * run.
 */
#include "mail_test_support.h"
#include "peer_pop3_receiver.h"
#include "receive_test_kit.h"

#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/incoming/ws_receiver.h>
#include <exchange/mail/mapi_folder.h>
#include <exchange/mail/mapi_message.h>
#include <exchange/mail/mapi_session.h>
#include <exchange/mail/pop3_mail.h>

#include <foundation/connection/password.h>
#include <tests/support/soap_peer.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using ReceiveTransportTest = ReceiveTestBase;

// Describes one message as JSON for the maildir script. The attachment is a path on disk and is
// sent under its bare file name; with an empty path the "attachments" key is left out altogether.
QJsonObject MailWith(const QString &from, const QString &subject, const QString &attachment = {})
{
    QJsonObject message{{u"from"_s, from}, {u"subject"_s, subject}};
    if (!attachment.isEmpty())
        message[u"attachments"_s] = QJsonArray{QJsonObject{
            {u"path"_s, attachment}, {u"name"_s, QFileInfo(attachment).fileName()},
            {u"style"_s, u"plain"_s}}};
    return message;
}

// The whole array travels as one command-line argument of the script, after the maildir path, so
// the messages of a test are written by a single call.
void WriteMail(const QString &maildir, const QJsonArray &messages)
{
    RunPython(kWriteMaildirFixtures,
              {maildir, QString::fromUtf8(QJsonDocument(messages).toJson())});
}

// The receiver at the peer's POP3 service, its parameters saved, the depository at the address.
void PointAtPeer(TPOP3OrderReceiver &receiver, const DovecotPeer &peer,
                 const QString &depositoryAddress)
{
    // The settings store is shared with the receiver's own SaveParams below, so both the CA file
    // and the depository's address are in place before any connection is made.
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"TLS_CAFILE"_s, peer.CaFile());
    settings.SetStr(u"MAILER_QVTADDRESS"_s, depositoryAddress);
    receiver.Host = u"127.0.0.1:%1"_s.arg(peer.Pop3Port());
    receiver.UserName = peer.User();
    receiver.Password = peer.Password();
    receiver.SaveParams();
}

// The subjects of the messages the POP3 server still holds, sorted.
QStringList SubjectsLeft(const TPOP3OrderReceiver &receiver, const DovecotPeer &peer)
{
    // A session of its own reads what the server really holds after the run, not what the receiver
    // remembers. The user and password come from the peer because a test may have changed the
    // receiver's fields.
    TPop3Mail mail;
    mail.Connect(receiver.Host, peer.User(), peer.Password());
    mail.LoadHeaders();
    QStringList left;
    for (int i = 0; i < mail.GetMessageCount(); ++i)
        left << mail.GetMessage(i).Subject();
    mail.Disconnect();
    // Sorted so that the expectations do not depend on the order in which the server lists the
    // messages.
    left.sort();
    return left;
}

// The depository's messages with attachments are taken and deleted once the run committed;
// another sender's message and one without attachments stay on the server.
TEST_P(ReceiveTransportTest, Pop3TakesDepositoryMessagesAndDeletesThemAfterTheCommit)
{
    if (const QString reason = DovecotPeer::SkipReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    DovecotPeer peer;
    ASSERT_EQ(peer.Error(), QString());
    TParamStore &settings = *SettingsStore();
    TPeerPop3Receiver receiver(peer.Password());
    PointAtPeer(receiver, peer, u"depo@example.org"_s);
    // PointAtPeer has just saved the parameters; the stored value must differ from the plain
    // password.
    EXPECT_NE(settings.GetStr(u"MAILER_POP3PASSWORD"_s), peer.Password());
    // A non-ASCII password must survive saving and decoding unchanged.
    receiver.Password = u"Пароль-1"_s;
    receiver.SaveParams();
    EXPECT_EQ(DecodePassword(settings.GetStr(u"MAILER_POP3PASSWORD"_s)), u"Пароль-1"_s);
    // Only the field goes back to the peer's password, which the connection test needs; the
    // parameters are not saved again here.
    receiver.Password = peer.Password();
    EXPECT_TRUE(receiver.TestConnection());
    Prepare(receiver);
    // The first sender has a display name and an upper-case address while the setting is a bare
    // lower-case one, so the match has to ignore both differences. The second message differs from
    // it in the sender, not in the kind of package; the third has the right sender but no
    // attachment.
    WriteMail(peer.Maildir(),
              {MailWith(u"Depo <DEPO@example.org>"_s, u"depo"_s,
                        m_kit->Package(u"good-p.cry"_s, u"good-p.xml"_s, "<doc/>")),
               MailWith(u"other@example.org"_s, u"other"_s,
                        m_kit->Package(u"good-x.cry"_s, u"good-x.xml"_s, "<doc/>")),
               MailWith(u"depo@example.org"_s, u"plain"_s)});
    peer.Own();

    const TReceiveResult result = ReceiveDocuments(receiver);

    // An assertion, not an expectation, because the next line indexes the first element.
    ASSERT_EQ(m_importer->Seen.size(), 1u) << result.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-p.xml"_s);
    EXPECT_FALSE(result.LogLines.join(u'\n').contains(peer.Password()));
    EXPECT_EQ(SubjectsLeft(receiver, peer), (QStringList{u"other"_s, u"plain"_s}));
}

// Without the depository's address no message is the depository's: neither one without a
// sender, which would match the empty setting, nor any other is taken, all stay on the server,
// and the run's log says why.
TEST_P(ReceiveTransportTest, Pop3WithoutTheDepositorysAddressTakesNoMessage)
{
    if (const QString reason = DovecotPeer::SkipReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    DovecotPeer peer;
    ASSERT_EQ(peer.Error(), QString());
    TPeerPop3Receiver receiver(peer.Password());
    PointAtPeer(receiver, peer, QString());
    Prepare(receiver);
    // Both packages could be imported, so an empty importer record shows that the messages were
    // refused for their senders.
    WriteMail(peer.Maildir(),
              {MailWith(QString(), u"nobody"_s,
                        m_kit->Package(u"good-n.cry"_s, u"good-n.xml"_s, "<doc/>")),
               MailWith(u"depo@example.org"_s, u"depo"_s,
                        m_kit->Package(u"good-d.cry"_s, u"good-d.xml"_s, "<doc/>"))});
    peer.Own();

    const TReceiveResult result = ReceiveDocuments(receiver);

    const QString log = result.LogLines.join(u'\n');
    EXPECT_EQ(m_importer->Seen.size(), 0u) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Не указан адрес ЖВТ (\"Получатель (адрес ЖВТ)\" на закладке "
                             "\"Ввод - вывод\" параметров): письма не принимаются"_s))
        << log.toStdString();
    EXPECT_EQ(SubjectsLeft(receiver, peer), (QStringList{u"depo"_s, u"nobody"_s}));
}

// The mail client's inbox: unread depository messages are taken and marked read after the
// commit; a message already read and another sender's stay as they were.
TEST_P(ReceiveTransportTest, MailStoreTakesUnreadDepositoryMessagesAndMarksThemRead)
{
    const QString root = File(u"mail"_s);
    RunPython("import mailbox, sys\nbox = mailbox.Maildir(sys.argv[1])\n"
              "for f in sys.argv[2:]:\n    box.add_folder(f)\n",
              {root, u"Outbox"_s, u"Sent"_s});
    TParamStore &settings = *SettingsStore();
    // The profile name "main" is also part of the setting names that hold its root and address, so
    // the three must agree with MAILER_ACCOUNT.
    settings.SetStr(u"MAILPROFILES"_s, u"main"_s);
    settings.SetStr(u"MAILPROFILEDEFAULT"_s, u"main"_s);
    settings.SetStr(u"MAILPROFILE.main.ROOT"_s, root);
    settings.SetStr(u"MAILPROFILE.main.ADDRESS"_s, u"tarn@example.org"_s);
    settings.SetStr(u"MAILER_ACCOUNT"_s, u"main"_s);
    settings.SetStr(u"MAILER_QVTADDRESS"_s, u"depo@example.org"_s);
    QJsonObject seen = MailWith(u"depo@example.org"_s, u"seen"_s,
                                m_kit->Package(u"good-s.cry"_s, u"good-s.xml"_s, "<doc/>"));
    // "S" is the maildir flag for a message already seen.
    seen[u"flags"_s] = u"S"_s;
    WriteMail(root, {MailWith(u"depo@example.org"_s, u"depo"_s,
                              m_kit->Package(u"good-m.cry"_s, u"good-m.xml"_s, "<doc/>")),
                     seen,
                     MailWith(u"other@example.org"_s, u"other"_s,
                              m_kit->Package(u"good-o.cry"_s, u"good-o.xml"_s, "<doc/>"))});
    TMailOrderReceiver receiver;
    Prepare(receiver);

    const TReceiveResult result = ReceiveDocuments(receiver);

    ASSERT_EQ(m_importer->Seen.size(), 1u) << result.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-m.xml"_s);
    // A new logon reads the flags back from the store, independently of the receiver's session.
    std::unique_ptr<TMAPISession> session = MAPILogon(u"main"_s);
    ASSERT_TRUE(session);
    QStringList unread;
    for (const auto &message : session->DefaultStore().Inbox().GetUnreadMessages())
        unread << message->GetSubject();
    EXPECT_EQ(unread, QStringList{u"other"_s});
}

// The web receiver asks for the packages of the day and fetches only those whose hash no
// stored package has; a package it fetched and the run refused lies in the bad-files folder and
// is not fetched again either (nothing of it is stored).
TEST_P(ReceiveTransportTest, WebReceiverFetchesUnknownHashesOnly)
{
    if (const QString reason = SoapPeer::SkipReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const TestPki &pki = m_env->Pki();
    SoapPeer peer(pki.File(u"gost.cnf"_s), pki.File(u"root.pem"_s));
    ASSERT_EQ(peer.Error(), QString());
    SettingsStore()->SetStr(u"TLS_CAFILE"_s, peer.CaFile());
    SettingsStore()->SetStr(u"WS_URL"_s, peer.Url());
    TCryptoTestEnv::SetSysParam(u"OWN_CODE"_s, u"ДЕП01"_s);
    const QString fresh = m_kit->Package(u"good-w1.cry"_s, u"good-w1.xml"_s, "<doc>1</doc>");
    const QString known = m_kit->Package(u"good-w2.cry"_s, u"good-w2.xml"_s, "<doc>2</doc>");
    // An empty signer makes the kit pack the file without its ".SGN", which is what gets this
    // package refused.
    const QString unsigned_ =
        m_kit->Package(u"good-w3.cry"_s, u"good-w3.xml"_s, "<doc>3</doc>", QString());
    ASSERT_TRUE(QFile::copy(fresh, peer.OutDir() + u"/good-w1.cry"_s));
    ASSERT_TRUE(QFile::copy(known, peer.OutDir() + u"/good-w2.cry"_s));
    ASSERT_TRUE(QFile::copy(unsigned_, peer.OutDir() + u"/good-w3.cry"_s));
    // The row carries the known package's hash under another name, "old", so only a comparison by
    // hash can recognise it.
    ExecSQLFmt(u"insert into files (file_type, file_name, hash) values ('IMP_PKG', 'old', :h)"_s,
               {{u"h"_s, m_env->Manager().HashFile(known)}});
    TWSReceiver receiver;
    Prepare(receiver);

    const TReceiveResult result = ReceiveDocuments(receiver);

    ASSERT_EQ(m_importer->Seen.size(), 1u) << result.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-w1.xml"_s);
    // Repeated names are dropped, so the list tells which packages were asked for, not how often.
    const auto fetched = [&peer] {
        QStringList names;
        for (const QJsonObject &call : peer.Calls(u"GetPackage"_s))
            names << call[u"values"_s].toArray().at(1).toString();
        names.removeDuplicates();
        names.sort();
        return names;
    };
    EXPECT_EQ(fetched(), (QStringList{u"good-w1.cry"_s, u"good-w3.cry"_s}));
    EXPECT_EQ(result.FailedPackages, 1);
    EXPECT_EQ(QDir(File(u"Bad"_s)).entryList(QDir::Files), QStringList{u"good-w3.cry"_s});

    // By now each package is known in a different way: good-w1 by the first run's import, good-w2
    // by the inserted row, good-w3 by its file in the bad-files folder.
    const TReceiveResult again = ReceiveDocuments(receiver);
    EXPECT_EQ(again.Messages, 0) << again.LogLines.join(u'\n').toStdString();
    EXPECT_EQ(fetched(), (QStringList{u"good-w1.cry"_s, u"good-w3.cry"_s})) << "none fetched again";
    EXPECT_EQ(QDir(File(u"Bad"_s)).entryList(QDir::Files), QStringList{u"good-w3.cry"_s});
}

// Runs every test above once on each of the two databases, with the database's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Db, ReceiveTransportTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
