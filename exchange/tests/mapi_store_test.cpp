/*
 * Runs the mail session classes over a Maildir on disk and takes Python's mailbox module as an
 * independent witness of what they wrote there. The fixture first builds the folders and stores
 * two mail profiles in the settings, one usable and one whose root does not exist. The message
 * tests then log on, send or read through the session's folders, and compare the result with a
 * fresh listing from Python or with the message a local SMTP peer received. The remaining tests
 * cover the choice of profile, its dialog and the size limit of the mail log.
 */
#include "mail_test_support.h"

#include <exchange/widgets/mail/mail_profile_dialog.h>
#include <exchange/mail/mapi_errors.h>
#include <exchange/mail/mapi_folder.h>
#include <exchange/mail/mapi_message.h>
#include <exchange/mail/mapi_session.h>

#include <tests/support/peer_tools.h>
#include <tests/support/widget_shot.h>

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// What Python's mailbox sees in a folder of the Maildir: per message its subject, subdir and
// flags, in subject order.
static constexpr char kListMaildir[] = R"(
import json, sys, mailbox, email.header
box = mailbox.Maildir(sys.argv[1], create=False)
if len(sys.argv) > 2 and sys.argv[2]:
    box = box.get_folder(sys.argv[2])
subject = lambda m: str(email.header.make_header(email.header.decode_header(m['Subject'])))
rows = sorted([subject(m), m.get_subdir(), m.get_flags()] for m in box)
print(json.dumps(rows, separators=(',', ':'), ensure_ascii=False))
)";

// A mail profile over a Maildir made by Python's mailbox, with inbox, Outbox and Sent.
class MapiStore : public test::MailTest
{
protected:
    void SetUp() override
    {
        // The skip comes before the base set-up and before any Python call. GTEST_SKIP returns
        // from SetUp, and gtest then does not run the test body.
        if (const QString reason = test::SmtpPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        MailTest::SetUp();
        // A Cyrillic root, so the program and Python also have to agree on a path outside ASCII.
        m_root = m_home.filePath(u"Почта"_s);
        // Opening the Maildir creates its cur, new and tmp, which serve as the inbox. Each
        // add_folder makes a subfolder with the same three directories.
        test::RunPython("import mailbox, sys\nbox = mailbox.Maildir(sys.argv[1])\n"
                        "for f in sys.argv[2:]:\n    box.add_folder(f)\n",
                        {m_root, u"Outbox"_s, u"Sent"_s});
        TTARNParamStore &settings = *SettingsStore();
        // Profile names are one string separated by semicolons, and each profile's own values are
        // stored under keys that contain its name.
        settings.SetStr(u"MAILPROFILES"_s, u"Основной;Запасной"_s);
        settings.SetStr(u"MAILPROFILEDEFAULT"_s, u"Основной"_s);
        settings.SetStr(u"MAILPROFILE.Основной.ROOT"_s, m_root);
        settings.SetStr(u"MAILPROFILE.Основной.ADDRESS"_s, u"depositor@example.org"_s);
        // This root is only named, not created, so a logon to the second profile fails until a
        // test makes the folders.
        settings.SetStr(u"MAILPROFILE.Запасной.ROOT"_s, m_home.filePath(u"none"_s));
    }

    // [[subject, subdir, flags], ...] as compact JSON text.
    QString listed(const QString &folder = {}) const
    {
        // An empty folder arrives in the script as an empty argument, which Python takes as false,
        // so the root itself is listed, that is the inbox. Trimming removes the newline that print
        // adds.
        return QString::fromUtf8(test::RunPython(kListMaildir, {m_root, folder})).trimmed();
    }

    // Puts messages into the inbox from outside the program. Each object gives the sender and
    // subject, and optionally flags and attachments; a message without flags counts as unread.
    void deliver(const QJsonArray &messages) const
    {
        test::RunPython(test::kWriteMaildirFixtures,
                        {m_root, QString::fromUtf8(QJsonDocument(messages).toJson())});
    }

    // Sends the default profile's mail to a port on the loopback address. The tests call it before
    // they log on.
    void useLocalMailSystem(int port) const
    {
        SettingsStore()->SetStr(u"MAILPROFILE.Основной.SMTPHOST"_s, u"127.0.0.1:%1"_s.arg(port));
    }

    QString m_root;
};

TEST_F(MapiStore, SubmittedMessageReachesTheMailSystemAndSitsInSent)
{
    test::SmtpPeer local(false, false);
    ASSERT_EQ(local.Error(), QString());
    useLocalMailSystem(local.Port());
    // The package ends with CR LF, a dot, CR LF, which is SMTP's own end of a message. If those
    // bytes went out unencoded, the transfer would break off there, and the hash compared below
    // would differ.
    const QString package =
        m_home.writeFile(u"out/Пакет.CRY"_s, QByteArray(5000, '\x01') + "\r\n.\r\n");

    // "@" stands for the default profile, so no prompt appears.
    std::unique_ptr<TMAPISession> session = MAPILogon(u"@"_s);
    ASSERT_TRUE(session);
    // One string with a semicolon has to become two recipients, as the "to" list of the received
    // message shows further down.
    std::unique_ptr<TMAPIMessage> message = session->DefaultStore().Outbox().CreateMessage(
        u"SMTP"_s, u"depo@example.org;extra@example.org"_s, QString(), QString());
    message->SetSubject(u"TEST"_s);
    message->AddAttachment(package);
    EXPECT_EQ(message->Recipients().first().AddressType, u"SMTP"_s);
    message->Submit();

    // There is no wait here: by the time Submit returns, the peer must already hold the message.
    ASSERT_EQ(local.Messages().size(), 1);
    const QJsonObject arrived = test::ReadMessageWithPython(local.Messages().first());
    EXPECT_EQ(arrived[u"to"_s].toArray(),
              (QJsonArray{u"depo@example.org"_s, u"extra@example.org"_s}));
    EXPECT_EQ(arrived[u"from"_s].toString(), u"depositor@example.org"_s);
    // One [name, hash] pair; appended, since braces around a single array copy it on clang.
    QJsonArray attachments;
    attachments.append(
        QJsonArray{u"Пакет.CRY"_s, QString::fromLatin1(test::Sha256Hex(test::FileBytes(package)))});
    EXPECT_EQ(arrived[u"attachments"_s].toArray(), attachments);
    // A successful submission moves the message: the Outbox is empty again and the Sent copy
    // carries the S (seen) flag, so one's own mail does not show up as unread.
    EXPECT_EQ(listed(u"Outbox"_s), u"[]"_s);
    EXPECT_EQ(listed(u"Sent"_s), u"[[\"TEST\",\"cur\",\"S\"]]"_s);
}

TEST_F(MapiStore, RefusedSubmissionRaisesAndLeavesTheMessageInOutbox)
{
    // Nothing listens on a free port, so the connection is refused and Submit has to report it by
    // an exception.
    useLocalMailSystem(test::FreeLoopbackPort());
    std::unique_ptr<TMAPISession> session = MAPILogon(u"@"_s);
    ASSERT_TRUE(session);
    // This shorter form takes no address type; its third argument becomes the subject, as the
    // listing of the Outbox confirms.
    std::unique_ptr<TMAPIMessage> message = session->DefaultStore().Outbox().CreateMessage(
        u"depo@example.org"_s, QString(), u"refused"_s);
    EXPECT_THROW(message->Submit(), EMAPIError);
    // After a failure the message stays where it was created and nothing appears in Sent, so the
    // mail is not lost.
    EXPECT_EQ(listed(u"Outbox"_s), u"[[\"refused\",\"cur\",\"S\"]]"_s);
    EXPECT_EQ(listed(u"Sent"_s), u"[]"_s);
    EXPECT_TRUE(FromWin1251(m_home.readFile(u"MAPIlog.txt"_s)).contains(u"Submit"_s));
}

TEST_F(MapiStore, UnreadAndReadFlagsAgreeWithPythonsMailbox)
{
    // The first message has no flags and the second has S, so exactly one of the two is unread.
    deliver(QJsonArray{QJsonObject{{u"from"_s, u"depo@example.org"_s}, {u"subject"_s, u"new"_s}},
                       QJsonObject{{u"from"_s, u"depo@example.org"_s},
                                   {u"subject"_s, u"seen"_s},
                                   {u"flags"_s, u"S"_s}}});
    std::unique_ptr<TMAPISession> session = MAPILogon(u"@"_s);
    ASSERT_TRUE(session);
    TMapiFolder &inbox = session->DefaultStore().Inbox();
    auto unread = inbox.GetUnreadMessages();
    ASSERT_EQ(unread.size(), 1u);
    TMAPIMessage &message = *unread.front();
    EXPECT_EQ(message.GetSubject(), u"new"_s);
    EXPECT_EQ(message.GetSenderSMTPAddress(), u"depo@example.org"_s);
    EXPECT_TRUE(message.GetDeliveryTime().isValid());
    EXPECT_TRUE(message.IsUnread());

    message.SetUnread(false);
    // Maildir keeps flags in the file name, so marking as read renames the file at once. The same
    // message object is used again below and has to find its file under the new name.
    EXPECT_EQ(listed(), u"[[\"new\",\"cur\",\"S\"],[\"seen\",\"cur\",\"S\"]]"_s);
    EXPECT_TRUE(inbox.GetUnreadMessages().empty());
    message.SetUnread(true);
    // Marking as unread only drops the S; the file stays in cur and does not go back to new.
    // Unread therefore depends on the flag and not on the subdirectory.
    EXPECT_EQ(listed(), u"[[\"new\",\"cur\",\"\"],[\"seen\",\"cur\",\"S\"]]"_s);
    EXPECT_EQ(inbox.GetUnreadMessages().size(), 1u);
}

// Only attachments held by value can be saved; an embedded message and one by reference raise.
TEST_F(MapiStore, SavesAttachmentsByValueAndRefusesEmbeddedAndReferencedOnes)
{
    // The length is given because the content starts with a zero byte, where a plain C string
    // would end. The 16 bytes also include the SMTP end sequence.
    const QByteArray content("\x00\x01 package \r\n.\r\n", 16);
    const QString path = m_home.writeFile(u"content/a"_s, content);
    deliver(QJsonArray{QJsonObject{
        {u"from"_s, u"depo@example.org"_s},
        {u"subject"_s, u"kinds"_s},
        {u"attachments"_s,
         QJsonArray{QJsonObject{{u"name"_s, u"../Пакет.CRY"_s},
                                {u"path"_s, path},
                                {u"style"_s, u"2231-1251"_s}},
                    QJsonObject{{u"name"_s, u"inner"_s}, {u"style"_s, u"rfc822"_s}},
                    QJsonObject{{u"name"_s, u"Отчет.dbf"_s}, {u"style"_s, u"external"_s}}}}}});
    std::unique_ptr<TMAPISession> session = MAPILogon(u"@"_s);
    ASSERT_TRUE(session);
    auto unread = session->DefaultStore().Inbox().GetUnreadMessages();
    ASSERT_EQ(unread.size(), 1u);
    TMAPIMessage &message = *unread.front();
    ASSERT_TRUE(message.GetHasAttach());
    ASSERT_EQ(message.AttachCount(), 3);

    // The attachment was delivered as "../Пакет.CRY" and comes back without its directory part, so
    // the path built from the name on the next line stays inside the home folder.
    EXPECT_EQ(message.Attach(0).GetName(), u"Пакет.CRY"_s);
    const QString saved = m_home.filePath(message.Attach(0).GetName());
    message.Attach(0).SaveToFile(saved);
    EXPECT_EQ(test::FileBytes(saved), content);

    // Indexes follow the order of delivery. The embedded message reports an empty file name, the
    // referenced one its own.
    const struct
    {
        int index;
        QString text;
        QString name;
    } refused[] = {{1, u"Invalid attach method (ATTACH_EMBEDDED_MSG)"_s, QString()},
                   {2, u"Invalid attach method (ATTACH_BY_REFERENCE)"_s, u"Отчет.dbf"_s}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        try {
            message.Attach(r.index).SaveToFile(m_home.filePath(u"refused"_s));
            FAIL() << "saved";
        } catch (const EInvalidAttachMethod &e) {
            EXPECT_EQ(e.Message(), r.text);
            EXPECT_EQ(e.FileName(), r.name);
        }
        // The refusal has to come before the target is created, so not even an empty file may
        // remain.
        EXPECT_FALSE(QFileInfo::exists(m_home.filePath(u"refused"_s)));
    }
}

TEST_F(MapiStore, LogonPicksProfilesAndMissingFoldersRaiseTheirTexts)
{
    int asked = 0;
    // The replacement prompt counts its calls and picks the first profile. It holds a reference to
    // a local variable, so the previous prompt is put back before the function ends; the checks in
    // between are EXPECTs, which do not return early.
    const TMailProfilePrompt previous =
        SetMailProfilePrompt([&asked](const QList<TMailProfile> &profiles) {
            ++asked;
            return std::optional<QString>(profiles.first().Name);
        });
    EXPECT_TRUE(MAPILogon(u"@"_s));
    EXPECT_EQ(asked, 0) << "the default profile is taken without asking";
    // An empty name brings up the prompt once, whereas an unknown name gives an empty session
    // without an exception.
    EXPECT_TRUE(MAPILogon(QString()));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(MAPILogon(u"Нет такого"_s));
    SetMailProfilePrompt(previous);

    // The items come in the order of the stored list, and only the one named as default is marked.
    const QList<TMAPIProfileItem> listed = GetMAPIProfileList();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].DefaultProfile);
    EXPECT_FALSE(listed[1].DefaultProfile);

    const QString spare = m_home.filePath(u"none"_s);
    // The cases build on each other. With no folders at all the inbox is missing; once cur, new
    // and tmp exist the inbox is found and the Outbox is the next thing missing.
    const struct
    {
        QStringList folders;
        QString text;
    } cases[] = {
        {{}, u"Error code: $8004010F - InBox folder not found."_s},
        {{u"cur"_s, u"new"_s, u"tmp"_s}, u"Error code: $8004010F - OuBox folder not found."_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (const QString &folder : c.folders)
            QDir().mkpath(spare + u'/' + folder);
        try {
            MAPILogon(u"Запасной"_s);
            FAIL() << "logged on";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        // The same text has to reach the mail log, not only the caller.
        EXPECT_TRUE(FromWin1251(m_home.readFile(u"MAPIlog.txt"_s)).contains(c.text));
    }
}

TEST_F(MapiStore, ProfileDialogOffersTheProfilesWithTheDefaultChosen)
{
    const QList<TMailProfile> profiles = ReadMailProfiles(*SettingsStore());
    TfrmMailProfile dialog(profiles);
    EXPECT_EQ(dialog.ChosenName(), u"Основной"_s);
    // Shown without a modal loop, so the test can go on to take the picture.
    dialog.show();
    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(dialog, u"mail_profile"_s)));
}

// The mail log grows to exactly its limit; one byte past it, the next line zips it first.
TEST_F(MapiStore, MailLogIsZippedOnlyPastItsLimit)
{
    const QString log = MAPILogFileName();
    // The rounds below prepare MAPIlog.txt in the home folder, which only has an effect if the
    // program writes its log there too.
    ASSERT_EQ(QFileInfo(log).absolutePath(), QFileInfo(m_home.path()).absoluteFilePath());
    const qint64 limit = 3145716;
    for (const qint64 size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        // Archives of the previous round go first, so the count below belongs to this round alone.
        for (const QString &zip : QDir(m_home.path()).entryList({u"MAPIlog*.zip"_s}))
            QFile::remove(m_home.filePath(zip));
        m_home.writeFile(u"MAPIlog.txt"_s, QByteArray(size, 'x'));
        // The carriage return inside the text must survive as it is; only the line's end gets CR
        // LF, and a tab stands before the text.
        WriteMAPILog(u"строка\rс переводом"_s);
        const QStringList zips = QDir(m_home.path()).entryList({u"MAPIlog*.zip"_s});
        const QByteArray text = m_home.readFile(u"MAPIlog.txt"_s);
        EXPECT_TRUE(text.endsWith(ToWin1251(u"\tстрока\rс переводом\r\n"_s)));
        if (size == limit) {
            EXPECT_TRUE(zips.isEmpty());
            EXPECT_GT(text.size(), limit);
        } else {
            ASSERT_EQ(zips.size(), 1);
            EXPECT_TRUE(QRegularExpression(u"^MAPIlog\\d{6}-\\d{6}\\.zip$"_s)
                            .match(zips.first())
                            .hasMatch());
            // The new log holds just the one line written after the zipping, none of the three
            // million filler bytes.
            EXPECT_LT(text.size(), 100);
            // The listing shows the unpacked size. It must equal the prepared 3145717 bytes, which
            // proves that the new line was not yet in the log when it was zipped.
            const QByteArray listing =
                test::RunPeer(u"unzip"_s, {u"-l"_s, m_home.filePath(zips.first())});
            EXPECT_TRUE(listing.contains("MAPIlog.txt")) << listing.toStdString();
            EXPECT_TRUE(listing.contains(QByteArray::number(size))) << listing.toStdString();
        }
    }
}

} // namespace tarn
