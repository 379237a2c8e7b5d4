/*
 * Runs the folder, mail store and SMTP order senders against real folders and local SMTP peers, on
 * both databases. A test adds orders, writes the transport's settings to the settings store, makes
 * a sender and runs it with SendAll. The outcome is then read from the document status, the stored
 * packages and whatever reached the destination, with the stored packages as the reference for
 * comparing bytes. An order stays in SEND until a run has handed it over, and is in WCONF
 * afterwards, which is how the failure tests tell that it can be sent again. AbortSendRun is
 * checked at the end without the fixture.
 */
#include "mail_test_support.h"
#include "transport_test_fixture.h"

#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/mapi_order_sender.h>
#include <exchange/outgoing/sender_support.h>
#include <exchange/outgoing/smtp_order_sender.h>

#include <foundation/connection/password.h>

#include <QFileInfo>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// What happened to names in a folder while it was watched: per name the inotify events seen.
class FolderWatch
{
public:
    // Watching starts here, so the object has to be made after the folder exists and before the
    // run whose events are wanted. The descriptor is non-blocking so that Events() can stop once
    // the queue is empty instead of waiting for more.
    explicit FolderWatch(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(m_fd, 0);
        // IN_MODIFY and IN_CLOSE_WRITE betray writing under a name, IN_MOVED_TO a rename into it.
        // Deletions and renames out of the folder are not in the mask, so they leave no trace in
        // the result.
        EXPECT_GE(inotify_add_watch(m_fd, folder.toLocal8Bit().constData(),
                                    IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE),
                  0);
    }
    // Closing the descriptor also removes its watch.
    ~FolderWatch() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    Q_DISABLE_COPY_MOVE(FolderWatch)

    QMap<QString, uint32_t> Events() const
    {
        // Reading takes the events off the queue, so a second call tells only what happened since
        // the first. The masks of one name are ORed together: the result says which kinds of event
        // occurred, not their order or number.
        QMap<QString, uint32_t> seen;
        // The records are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            // An empty queue makes the non-blocking read return -1, which is the normal way out;
            // another read error ends the loop in the same way.
            if (got <= 0)
                return seen;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // len is 0 when the event concerns the folder itself and carries no name.
                // Otherwise the name is padded with null bytes, and the conversion stops at the
                // first of them.
                if (event->len > 0)
                    seen[QString::fromLocal8Bit(event->name)] |= event->mask;
                // Records vary in size, and len includes the padding: a 16-byte header with a len
                // of 16 moves the position by 32. Stepping by the visible name's length would land
                // inside the padding.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// The test parameter selects the database. The helpers only prepare peers and settings; each test
// makes its own sender.
class OrderTransports : public TransportFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so where the SMTP peer cannot run, the folder tests are
        // skipped too and the base set-up is not reached.
        if (const QString reason = SmtpPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        TransportFixture::SetUp();
    }

    // A peer that failed to start is still returned: the expectation marks the test as failed but
    // does not end it, since the fatal assertions cannot be used in a function that returns a
    // value.
    static std::unique_ptr<SmtpPeer> StartPeer(bool tls, bool login)
    {
        auto peer = std::make_unique<SmtpPeer>(tls, login);
        EXPECT_EQ(peer->Error(), QString());
        return peer;
    }

    // A mail profile "Основной" over a Maildir with inbox, Outbox and Sent whose local mail
    // system is the peer; the MAPI sender logs on to the default profile.
    void UseMailStore(const SmtpPeer &localMailSystem)
    {
        // Kept in the member because MailStoreMessages looks for the messages under it later.
        m_maildir = File(u"Почта"_s);
        RunPython("import mailbox, sys\nbox = mailbox.Maildir(sys.argv[1])\n"
                  "for f in sys.argv[2:]:\n    box.add_folder(f)\n",
                  {m_maildir, u"Outbox"_s, u"Sent"_s});
        TParamStore &settings = *SettingsStore();
        settings.SetStr(u"MAILPROFILES"_s, u"Основной"_s);
        settings.SetStr(u"MAILPROFILEDEFAULT"_s, u"Основной"_s);
        settings.SetStr(u"MAILPROFILE.Основной.ROOT"_s, m_maildir);
        settings.SetStr(u"MAILPROFILE.Основной.ADDRESS"_s, u"depositor@example.org"_s);
        settings.SetStr(u"MAILPROFILE.Основной.SMTPHOST"_s,
                        u"127.0.0.1:%1"_s.arg(localMailSystem.Port()));
        settings.SetStr(u"MAILER_ACCOUNT"_s, u"@"_s);
    }

    // The SMTP sender's settings for the peer, its password scrambled as the settings keep it.
    void UseSmtp(const SmtpPeer &peer)
    {
        TParamStore &settings = *SettingsStore();
        // The authenticity check is switched on below, so the sender is given the peer's CA file
        // to verify its certificate against.
        settings.SetStr(u"TLS_CAFILE"_s, peer.CaFile());
        settings.SetStr(u"MAILER_SMTPHOST"_s, u"127.0.0.1:%1"_s.arg(peer.Port()));
        settings.SetStr(u"MAILER_SMTPUSERNAME"_s, peer.User());
        settings.SetStr(u"MAILER_SMTPPASSWORD"_s, EncodePassword(peer.Password()));
        settings.SetBool(u"MAILER_SMTPCHECKAUTHENTICITY"_s, true);
        settings.SetStr(u"MAILER_SMTPSENDERNAME"_s, u"Депонент"_s);
        settings.SetStr(u"MAILER_SMTPSENDERADDR"_s, u"depositor@example.org"_s);
        KeepSecret(peer.Password());
    }

    // The messages of a folder of the mail store ("" the inbox).
    QStringList MailStoreMessages(const QString &folder) const
    {
        QStringList found;
        // In a Maildir a subfolder is a directory with a leading dot beside the inbox's own, so
        // "Sent" is read from ".Sent" under the root, while the inbox is the root itself.
        const QString root = folder.isEmpty() ? m_maildir : m_maildir + u"/."_s + folder;
        // A message may lie in either directory, depending on whether a mail reader has already
        // taken note of it. The third one, tmp, is left out because it holds deliveries still
        // being written.
        for (const QString &sub : {u"new"_s, u"cur"_s}) {
            for (const QString &name : QDir(root + u'/' + sub).entryList(QDir::Files))
                found << root + u'/' + sub + u'/' + name;
        }
        return found;
    }

    // Empty until UseMailStore has run; MailStoreMessages is of use only after that.
    QString m_maildir;
};

TEST_P(OrderTransports, FolderReceivesWholePackagesAndOrdersMoveOn)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int advice = AddOrder(u"c.xml"_s, 202);
    const QString folder = File(u"exchange/out"_s);
    QDir().mkpath(folder);
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, folder);
    auto sender = MakeSender<TDirOrderSender>();
    // Set up after the folder is made and just before the run, so the events are those of the
    // delivery.
    const FolderWatch watch(folder);
    SendAll(*sender);

    EXPECT_EQ(sender->Folder, folder + u'/');
    const QMap<QString, QByteArray> stored = StoredPackages();
    ASSERT_EQ(stored.size(), 2);
    // Both lists are sorted by name, so they compare directly, and any additional visible file in
    // the folder would make them differ.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), stored.keys());
    const QMap<QString, uint32_t> events = watch.Events();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(TCryptoTestEnv::ReadFile(folder + u'/' + it.key()), it.value());
        // The name appears once its content is complete: nothing is ever written under it.
        EXPECT_EQ(events.value(it.key()) & (IN_MODIFY | IN_CLOSE_WRITE), 0u);
        // A rename into the name gives IN_MOVED_TO and a hard link gives IN_CREATE, so either way
        // of publishing passes. This check also backs the one before it: a name with no events has
        // the value 0 and would pass there unnoticed.
        EXPECT_NE(events.value(it.key()) & (IN_MOVED_TO | IN_CREATE), 0u);
        OpenPackage(folder + u'/' + it.key(), {a, advice});
    }
    EXPECT_EQ(Status(a), u"WCONF"_s);
    EXPECT_EQ(Status(advice), u"WCONF"_s);
}

// The folder cannot be made (its parent is a file): the run fails naming the package, nothing
// is kept, and a later run to a good folder delivers.
TEST_P(OrderTransports, FolderCopyFailureKeepsOrdersToSendAgain)
{
    const int order = AddOrder(u"a.xml"_s, 7);
    // A regular file stands where the parent folder should be, so creating "out" below it fails
    // whatever rights the test runs with.
    const QString blocker = m_env->WriteFile(u"blocker"_s, "a file, not a folder");
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, blocker + u"/out"_s);
    auto sender = MakeSender<TDirOrderSender>();
    try {
        SendAll(*sender);
        FAIL() << "sent into a folder that cannot exist";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(blocker + u"/out/"_s)) << e.what();
    }
    EXPECT_EQ(Status(order), u"SEND"_s);
    EXPECT_TRUE(StoredPackages().isEmpty());
    EXPECT_EQ(LeftOvers(), QStringList());

    // The same sender object is used again, so the run passes only if the folder is taken from the
    // settings anew. The new folder is not made here; that is left to the run.
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, File(u"good"_s));
    SendAll(*sender);
    EXPECT_EQ(Status(order), u"WCONF"_s);
    EXPECT_EQ(QDir(File(u"good"_s)).entryList(QDir::Files), StoredPackages().keys());
}

// The server ends the session once the package is staged in the folder: before the run's
// commit (as its documents move on), or in the commit itself, whose answer never comes. Either
// way nothing is handed over and nothing stays staged for a later run to find: the staged copy
// goes at once, the store asked (on the session opened again) when the commit's end is not
// known. The next run hands the order over once.
TEST_P(OrderTransports, AFolderSendCutByTheServerLeavesNothingStaged)
{
    // The case depends on ending a PostgreSQL backend, so the SQLite round of the suite is
    // skipped.
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const QString folder = File(u"exchange/out"_s);
    QDir().mkpath(folder);
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, folder);
    auto sender = MakeSender<TDirOrderSender>();
    const QString connection = DU()->Connection();
    struct TCase
    {
        const char *What;
        // Arms the cut and returns an error text, empty when it is armed. The session is not lost
        // here but later, in the middle of SendAll.
        std::function<QString()> Cut;
    };
    const TCase cases[] = {
        {"before the commit",
         [&connection] { return CutSessionAt(connection, u"insert on s_change_log"_s); }},
        {"in the commit",
         [&connection] {
             // The false keeps Qt from opening the connection if it is closed: the trap has to be
             // set in the session the sender is going to use.
             const QSqlDatabase db = QSqlDatabase::database(connection, false);
             // A deferred constraint trigger fires at commit, not at the insert, so the run's
             // insert into files succeeds and the backend then terminates itself inside the
             // commit. The custom setting arms it for the current session only. The trigger stays
             // in the database, but in the reopened session current_setting, told to tolerate a
             // missing setting, does not return 'on', so the repeated run commits normally.
             for (const QString &statement : QStringList{
                      u"create or replace function tarn_test_cut_at_commit() returns trigger "
                      "language plpgsql as $$ begin if current_setting('tarn.test_cut', true) = "
                      "'on' then perform pg_terminate_backend(pg_backend_pid()); end if; "
                      "return null; end $$"_s,
                      u"drop trigger if exists tarn_test_cut_at_commit on files"_s,
                      u"create constraint trigger tarn_test_cut_at_commit after insert on files "
                      "deferrable initially deferred for each row execute function "
                      "tarn_test_cut_at_commit()"_s,
                      u"select set_config('tarn.test_cut', 'on', false)"_s}) {
                 if (const QString error = ExecSql(db, statement); !error.isEmpty())
                     return error;
             }
             return QString();
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // The file name comes from the case, so the two orders differ: "in the commit" gives
        // "in_the_commit.xml".
        const int order = AddOrder(QString::fromLatin1(c.What).replace(u' ', u'_') + u".xml"_s, 7);
        // Hidden files are listed as well, so that a staged copy under a dot name would count as
        // left behind.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Armed only after the order has been added, so that adding it cannot spring the trap.
        ASSERT_EQ(c.Cut(), QString());
        EXPECT_THROW(SendAll(*sender), Exception);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(Status(order), u"SEND"_s);

        SendAll(*sender);
        EXPECT_EQ(Status(order), u"WCONF"_s);
        // The count is relative because the folder is shared by the cases: the first goes from 0
        // files to 1, the second from 1 to 2. A package handed over twice under different names
        // would show here.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1);
    }
}

// A transport that cannot work stops the run after its warning, before a send number is
// drawn or anything is exported.
TEST_P(OrderTransports, UnusableTransportStopsBeforeExport)
{
    const int order = AddOrder(u"a.xml"_s, 7);
    SettingsStore()->SetStr(u"MAILPROFILES"_s, u"Основной"_s);
    // The account names a profile missing from MAILPROFILES, which stops the mail store sender.
    // The folder sender is stopped by having no COMMFOLDERS_EXPORTDIR at all.
    SettingsStore()->SetStr(u"MAILER_ACCOUNT"_s, u"Нет такого"_s);
    const auto dir = MakeSender<TDirOrderSender>();
    const auto mapi = MakeSender<TMapiOrderSender>();
    const struct
    {
        TOrderSender *sender;
        QString warning;
    } cases[] = {
        {dir.get(), u"Не указана папка для исходящих документов"_s},
        {mapi.get(), u"Не удалось инициализировать почтовую систему"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.warning.toStdString());
        // Messages pile up over the cases, so each one checks that exactly one was added to those
        // already shown.
        const qsizetype shown = m_messages->Shown().size();
        EXPECT_THROW(SendAll(*c.sender), EAbort);
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_EQ(m_messages->Shown().last(), c.warning);
        EXPECT_EQ(c.sender->SendLogFile(), QString());
        EXPECT_EQ(Status(order), u"SEND"_s);
        EXPECT_TRUE(StoredPackages().isEmpty());
        EXPECT_EQ(LeftOvers(), QStringList());
    }
}

TEST_P(OrderTransports, SmtpMessageCarriesThePackagesToBothAddresses)
{
    const auto peer = StartPeer(true, true);
    UseSmtp(*peer);
    TParamStore &settings = *SettingsStore();
    // The second recipient takes both settings, the address here and the flag below; with the flag
    // off the address is not written to the message.
    settings.SetStr(u"MAILER_ADDQVTADDR"_s, u"extra@example.org"_s);
    settings.SetBool(u"MAILER_USEADDITIONALADDRESS"_s, true);
    settings.SetBool(u"TestMessages"_s, true);
    const int a = AddOrder(u"a.xml"_s, 7);
    const int advice = AddOrder(u"c.xml"_s, 202);
    auto sender = MakeSender<TSMTPOrderSender>();
    SendAll(*sender);

    ASSERT_EQ(peer->Messages().size(), 1);
    const QString eml = peer->Messages().first();
    const QJsonObject message = ReadMessageWithPython(eml);
    EXPECT_EQ(message[u"to"_s].toArray(),
              (QJsonArray{u"depo@example.org"_s, u"extra@example.org"_s}));
    EXPECT_EQ(message[u"subject"_s].toString(), u"TEST"_s);
    EXPECT_EQ(message[u"from"_s].toString(), u"Депонент <depositor@example.org>"_s);
    const QMap<QString, QByteArray> stored = StoredPackages();
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(Attachments(eml), stored);
    // The peer keeps the envelope data beside the message under the same base name, so "x.eml" has
    // its "x.json". Its "auth" field tells whether the sender logged in.
    QFile envelope(QString(eml).replace(u".eml"_s, u".json"_s));
    ASSERT_TRUE(envelope.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(envelope.readAll())[u"auth"_s].toBool());
    EXPECT_EQ(Status(a), u"WCONF"_s);
    EXPECT_EQ(Status(advice), u"WCONF"_s);
    const QStringList log = sender->SendLog();
    const QStringList params{u"Способ отправки: электронная почта"_s,
                             u"\tПараметры: тип почты - SMTP"_s,
                             u"\t           получатель depo@example.org"_s,
                             u"\t           дополнительно extra@example.org"_s};
    // The first two lines of the log are passed over and not checked.
    EXPECT_EQ(log.mid(2, params.size()), params);
}

// The additional address with its flag off is written to the send log, not addressed; no
// test flag, no subject.
TEST_P(OrderTransports, MailStoreMessageSitsInSentAndReachedTheMailSystem)
{
    const auto local = StartPeer(false, false);
    UseMailStore(*local);
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"MAILER_MAILTYPE"_s, u"EX"_s);
    settings.SetStr(u"MAILER_ADDQVTADDR"_s, u"extra@example.org"_s);
    const int a = AddOrder(u"a.xml"_s, 7);
    auto sender = MakeSender<TMapiOrderSender>();
    SendAll(*sender);

    // An empty Outbox together with one message in Sent shows that the message was moved on after
    // submission, not left waiting or copied.
    EXPECT_EQ(MailStoreMessages(u"Outbox"_s), QStringList());
    const QStringList sent = MailStoreMessages(u"Sent"_s);
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(local->Messages().size(), 1);
    const QMap<QString, QByteArray> stored = StoredPackages();
    EXPECT_EQ(stored.size(), 1);
    // The copy kept in Sent and the one the peer received are held to the same expectations, so
    // neither may lose the recipient or an attachment.
    for (const QString &eml : {sent.first(), local->Messages().first()}) {
        SCOPED_TRACE(eml.toStdString());
        const QJsonObject message = ReadMessageWithPython(eml);
        EXPECT_EQ(message[u"to"_s].toArray(), QJsonArray{u"depo@example.org"_s});
        EXPECT_EQ(message[u"subject"_s].toString(), QString());
        EXPECT_EQ(Attachments(eml), stored);
    }
    EXPECT_EQ(Status(a), u"WCONF"_s);
    const QStringList params{
        u"Способ отправки: электронная почта"_s, u"\tПараметры: тип почты MS Exchange server"_s,
        u"\tполучатель depo@example.org"_s, u"\tдополнительно extra@example.org"_s};
    EXPECT_EQ(sender->SendLog().mid(2, params.size()), params);
}

// A run without documents makes no packages: the mail store submits nothing, SMTP still sends
// one bare message, the folder gets nothing.
TEST_P(OrderTransports, RunWithoutPackages)
{
    // Two separate peers let the messages be told apart: whatever reaches this one came from the
    // mail store, whatever reaches the other came from the SMTP sender.
    const auto local = StartPeer(false, false);
    const auto smtp = StartPeer(true, true);
    UseMailStore(*local);
    UseSmtp(*smtp);
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, File(u"out"_s));

    SendAll(*MakeSender<TMapiOrderSender>());
    SendAll(*MakeSender<TSMTPOrderSender>());
    SendAll(*MakeSender<TDirOrderSender>());

    EXPECT_EQ(MailStoreMessages(u"Outbox"_s), QStringList());
    EXPECT_EQ(MailStoreMessages(u"Sent"_s), QStringList());
    EXPECT_TRUE(local->Messages().isEmpty());
    ASSERT_EQ(smtp->Messages().size(), 1);
    EXPECT_TRUE(Attachments(smtp->Messages().first()).isEmpty());
    // A folder that does not exist lists as empty too, so this holds whether or not the run
    // creates it.
    EXPECT_EQ(QDir(File(u"out"_s)).entryList(QDir::Files), QStringList());
}

// The settings the SMTP sender reads and writes, and the connection test of the settings
// dialog.
TEST_P(OrderTransports, SmtpSettingsAndConnectionTest)
{
    const auto peer = StartPeer(true, true);
    UseSmtp(*peer);
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"MAILER_POP3USERNAME"_s, u"pop-user"_s);
    settings.SetStr(u"MAILER_POP3PASSWORD"_s, EncodePassword(u"pop-Secret"_s));
    KeepSecret(u"pop-Secret"_s);

    // The sender is used directly, without SendAll, so LoadParams has to be called by hand after
    // each change of the settings.
    TSMTPOrderSender sender;
    sender.LoadParams();
    EXPECT_EQ(sender.UserName, peer->User());
    EXPECT_EQ(sender.Password, peer->Password());
    EXPECT_TRUE(sender.TestConnection());

    // With the flag on, LoadParams takes the POP3 name and password in place of the SMTP ones. The
    // peer does not know that account, so the connection test has to fail, naming the user but
    // keeping the password out of the message.
    settings.SetBool(u"MAILER_SMTPASPOP3SERVER"_s, true);
    sender.LoadParams();
    EXPECT_EQ(sender.UserName, u"pop-user"_s);
    EXPECT_EQ(sender.Password, u"pop-Secret"_s);
    try {
        sender.TestConnection();
        FAIL() << "the POP3 account's password was taken";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(u"pop-user"_s)) << e.what();
        EXPECT_FALSE(e.Message().contains(u"pop-Secret"_s)) << e.what();
    }

    // Saving with the flag off keeps the SMTP account, its password scrambled.
    sender.UsePop3Account = false;
    sender.UserName = u"smtp-user"_s;
    sender.Password = u"new-Secret"_s;
    KeepSecret(u"new-Secret"_s);
    sender.SaveParams();
    EXPECT_EQ(settings.GetStr(u"MAILER_SMTPUSERNAME"_s), u"smtp-user"_s);
    EXPECT_EQ(DecodePassword(settings.GetStr(u"MAILER_SMTPPASSWORD"_s)), u"new-Secret"_s);
    // Together with the decoded comparison above, this shows that the stored value is the
    // scrambled form and not the password itself.
    EXPECT_NE(settings.GetStr(u"MAILER_SMTPPASSWORD"_s), u"new-Secret"_s);
    EXPECT_EQ(DecodePassword(settings.GetStr(u"MAILER_POP3PASSWORD"_s)), u"pop-Secret"_s);
    // The flag was set to true earlier in the test, so false here proves that SaveParams wrote
    // UsePop3Account back.
    EXPECT_FALSE(settings.GetBool(u"MAILER_SMTPASPOP3SERVER"_s));
}

// Runs each test of the fixture once per database.
INSTANTIATE_TEST_SUITE_P(Db, OrderTransports,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// Nobody could answer a box off the GUI thread: the abort is only logged there.
TEST(AbortSendRun, WarnsOnTheGuiThreadAndOnlyLogsElsewhere)
{
    TempProgramDir home;
    GetTarnLogFile().SetFileName(home.filePath(u"tarn.log"_s));
    ScopedScriptedMessages messages;
    bool aborted = false;
    std::thread worker([&aborted] {
        // Caught inside the thread, because an exception leaving a thread's function would
        // terminate the whole process.
        try {
            AbortSendRun(u"Фоновая остановка"_s);
        } catch (const EAbort &) {
            aborted = true;
        }
    });
    // Joining first makes it sound to read the plain bool and the messages afterwards without
    // further locking.
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(messages->Shown().isEmpty());
    EXPECT_THROW(AbortSendRun(u"Остановка"_s), EAbort);
    EXPECT_EQ(messages->Shown(), QStringList{u"Остановка"_s});
    // The log is released before it is read back below; its text is in Windows-1251 and has to be
    // decoded before the search.
    FreeTarnLogFile();
    const QString log = FromWin1251(home.readFile(u"tarn.log"_s));
    EXPECT_TRUE(log.contains(u"Фоновая остановка"_s)) << log.toStdString();
}

} // namespace
} // namespace tarn::test
