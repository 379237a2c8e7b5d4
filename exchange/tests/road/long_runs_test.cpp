// The user's long runs on a worker: a receive of a 100 MB package and a send of 50 orders,
// each behind the progress window while the GUI thread's loop turns, each stopped by the
// window's "Отмена" between packages with nothing lost; and a send and a receive whose own
// server process stops answering, which "Отмена" ends within seconds, nothing half done.

#include "../receive_test_kit.h"
#include "order_road_fixture.h"
#include "road_orders.h"

#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>

#include <foundation/core/work_control.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/statement_cancel.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <shell/receive_with_progress.h>
#include <tests/support/held_commit.h>
#include <tests/support/progress_turns.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <sys/types.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The run's own server process stops answering (SIGSTOP: the network works, so neither the
// keep-alives nor the user time-out hear anything) at the run's first look for the cancel that
// when() picks, and the clerk presses "Отмена" a moment later, while the run waits for the answer
// to its next statement. The process goes on when the object goes, at the latest.
class TStoppedRunServer final
{
public:
    explicit TStoppedRunServer(std::function<bool()> when)
    {
        SetWorkCancelPointHook([this, when = std::move(when)] {
            if (m_backend != 0 || !m_error.isEmpty() || !when())
                return;
            const auto backend = pid_t(GetSQLValue(u"select pg_backend_pid()"_s).toLongLong());
            if (::kill(backend, SIGSTOP) == 0)
                m_backend = backend;
            else
                m_error = QString::fromLocal8Bit(std::strerror(errno));
        });
        m_presser.setInterval(20);
        QObject::connect(&m_presser, &QTimer::timeout, &m_presser, [this] {
            if (m_backend == 0)
                return;
            if (!m_sinceStop.isValid())
                m_sinceStop.start();
            if (m_sinceStop.elapsed() < 300 || !ProgressWindow())
                return;
            ProgressWindow()->findChild<QPushButton *>(u"btCancel"_s)->click();
            m_sincePress.start();
            m_presser.stop();
        });
        m_presser.start();
    }
    ~TStoppedRunServer()
    {
        SetWorkCancelPointHook(nullptr);
        if (m_backend != 0)
            ::kill(m_backend, SIGCONT);
    }
    Q_DISABLE_COPY_MOVE(TStoppedRunServer)

    // Why the process could not be stopped; empty when it was, or was not yet.
    const QString &Error() const { return m_error; }
    bool Pressed() const { return m_sincePress.isValid(); }
    qint64 MsSincePress() const { return m_sincePress.elapsed(); }

    // The process goes on; true once the server has ended its session, as it does for a
    // connection the run cut.
    bool ResumeAndWaitForItsEnd()
    {
        const pid_t backend = m_backend.exchange(0);
        SetWorkCancelPointHook(nullptr);
        if (backend == 0)
            return false;
        ::kill(backend, SIGCONT);
        const auto running = [backend] {
            return GetSQLValueFmt(u"select count(*) from pg_stat_activity where pid = :pid"_s,
                                  {{u"pid"_s, qint64(backend)}})
                       .toInt() > 0;
        };
        for (int tries = 0; tries < 100 && running(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !running();
    }

private:
    std::atomic<pid_t> m_backend = 0;
    QString m_error; // written on the run's thread before the GUI thread reads it
    QTimer m_presser;
    QElapsedTimer m_sinceStop;
    QElapsedTimer m_sincePress;
};

// "Отмена" ends the run within this of the press: the cancel request after a second, the cut two
// seconds later, and the run's words.
constexpr qint64 kCancelEndsWithinMs = 5000;

// A 100 MB file that compresses about as documents do, signed by the depository, zipped and
// encrypted for the own certificate: made once for the test program.
QString BigPackage(const TestPki &pki)
{
    static QTemporaryDir dir;
    static const QString package = [&pki] {
        const TPackageKit kit(pki, dir.path());
        QFile file(kit.Path(u"good-big.dat"_s));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray block;
        for (int i = 0; block.size() < 1024 * 1024; ++i)
            block += "<ROW n=\"" + QByteArray::number(i * 7919 % 100003) + "\">Поручение</ROW>\n";
        constexpr qint64 size = 100LL * 1024 * 1024;
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.left(int(qMin<qint64>(block.size(), size - written))));
        file.close();
        return kit.Encrypt(
            kit.Zip(u"big.zip"_s, {file.fileName(), kit.Sign(file.fileName(), u"depo"_s)}),
            u"big.cry"_s);
    }();
    return package;
}

using LongReceiveRun = ReceiveTestBase;

// "Получить документы" of a 100 MB package and a small one: the packages are taken on a worker
// while the GUI thread's timer keeps firing; "Отмена" after the large one stops the run before
// the small one, which stays in the exchange folder and comes with the next receive.
TEST_P(LongReceiveRun, RunsOffTheGuiThreadAndStopsBetweenPackages)
{
    const QString big = BigPackage(m_env->Pki());
    ASSERT_FALSE(big.isEmpty());
    ASSERT_TRUE(QFile::copy(big, File(u"in/a-big.cry"_s)));
    Deliver(m_kit->Package(u"b-small.cry"_s, u"good-small.xml"_s, "<doc/>"));
    TReceiverCollection receivers;
    Prepare(receivers.Add(std::make_unique<TDirOrderReceiver>()));

    TGuiTicks gui;
    std::atomic<bool> turned = false;
    std::atomic<Qt::HANDLE> importThread = nullptr;
    m_importer->OnImport = [&](TFileList &) {
        importThread = QThread::currentThreadId();
        // Amid the run the GUI thread serves its events.
        turned = gui.WaitForTurns(3);
    };
    std::atomic<bool> cancelled = false;
    SetWorkCancelPointHook([this, &cancelled] {
        if (m_importer->Seen.size() == 1 && !cancelled.exchange(true))
            ClickCancelFromTheWorker();
    });
    const auto unhook = qScopeGuard([] { SetWorkCancelPointHook(nullptr); });

    ReceiveWithProgress({}, receivers);

    EXPECT_TRUE(turned.load()) << "the GUI thread's loop stood still during the run";
    EXPECT_NE(importThread.load(), QThread::currentThreadId());
    EXPECT_EQ(ProgressWindow(), nullptr);
    ASSERT_EQ(m_importer->Seen.size(), 1u) << Count(u"imp_packages"_s);
    EXPECT_EQ(m_importer->Seen[0].Name, u"good-big.dat"_s);
    EXPECT_EQ(Folder(u"in"_s), QStringList{u"b-small.cry"_s}) << "what was not begun stays";
    EXPECT_EQ(Folder(u"Bad"_s), QStringList());
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), 1) << "what was done is committed";
    EXPECT_EQ(Count(u"imports where marks_final = 'Y'"_s), 1);

    SetWorkCancelPointHook(nullptr);
    ReceiveWithProgress({}, receivers);
    ASSERT_EQ(m_importer->Seen.size(), 2u);
    EXPECT_EQ(m_importer->Seen[1].Name, u"good-small.xml"_s);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), 2);
}

// The receive's own server process stops answering after the first of two packages: "Отмена"
// ends the run within seconds, undone as after any loss and said so; once the process goes on,
// the next receive takes each package once.
TEST_P(LongReceiveRun, ACancelOnAServerThatStopsAnsweringEndsWithinSecondsAndUndoesTheRun)
{
    if (GetParam() != TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to wait for";
    Deliver(m_kit->Package(u"a-first.cry"_s, u"good-first.xml"_s, "<doc/>"));
    Deliver(m_kit->Package(u"b-second.cry"_s, u"good-second.xml"_s, "<doc/>"));
    TReceiverCollection receivers;
    Prepare(receivers.Add(std::make_unique<TDirOrderReceiver>()));
    TStoppedRunServer stopped([this] { return m_importer->Seen.size() == 1; });

    try {
        ReceiveWithProgress({}, receivers);
        ADD_FAILURE() << "the receive went through";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(),
                  ConnectionLostText(u"Документы не получены: сообщения остались на месте и будут "
                                     "получены при следующем приеме."_s,
                                     RunCancelCutText()));
    }
    ASSERT_EQ(stopped.Error(), QString());
    ASSERT_TRUE(stopped.Pressed());
    EXPECT_LT(stopped.MsSincePress(), kCancelEndsWithinMs);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(Folder(u"in"_s), (QStringList{u"a-first.cry"_s, u"b-second.cry"_s}));
    EXPECT_EQ(Count(u"imports"_s), 0);
    EXPECT_EQ(Count(u"locks where lock_type <> 'CONNECT'"_s), 0);

    ASSERT_TRUE(stopped.ResumeAndWaitForItsEnd());
    ReceiveWithProgress({}, receivers);
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), 2);
    EXPECT_EQ(Count(u"imports where marks_final = 'Y'"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, LongReceiveRun,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

constexpr int kSendRunOrders = 50;

class LongSendRun : public OrderRoadTest
{
public:
    using OrderRoadTest::Count;
    using OrderRoadTest::File;
    using OrderRoadTest::m_env;
    using OrderRoadTest::m_sender;

    // How many orders have their file in exactly one stored package.
    qint64 OrdersInOnePackage() const
    {
        return Count(u"(select df.doc_id from file_file ff join files p on p.file_id = "
                     "ff.file1_id join doc_file df on df.file_id = ff.file2_id "
                     "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                     "and df.relation_type = 'ORDER_XML' group by df.doc_id "
                     "having count(*) = 1) once"_s);
    }
};

// "Отправить" of 50 orders, each in a package of its own: the packages are made and handed
// over on a worker while the GUI thread's timer keeps firing; "Отмена" after the 20th package
// left keeps those 20 sent and committed and the other orders waiting, which the next send
// takes, each order once.
TEST_P(LongSendRun, RunsOffTheGuiThreadAndStopsBetweenPackages)
{
    AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, kSendRunOrders, true);
    auto staged = [this] {
        return QDir(File(u"out"_s)).entryList({u".*.sending"_s}, QDir::Files | QDir::Hidden).size();
    };
    auto sent = [this] { return QDir(File(u"out"_s)).entryList(QDir::Files).size(); };

    TGuiTicks gui;
    std::atomic<bool> turned = false;
    std::atomic<bool> cancelled = false;
    SetWorkCancelPointHook([&] {
        if (staged() == 20 && !cancelled.exchange(true)) {
            turned = gui.WaitForTurns(3);
            ClickCancelFromTheWorker();
        }
    });
    const auto unhook = qScopeGuard([] { SetWorkCancelPointHook(nullptr); });
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), kSendRunOrders);

    SendDocumentsWithProgress(m_sender, docs, {}, false);

    EXPECT_TRUE(cancelled.load());
    EXPECT_TRUE(turned.load()) << "the GUI thread's loop stood still during the run";
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(Count(u"documents where doc_status = 'WCONF'"_s), 20)
        << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(Count(u"documents where doc_status = 'SEND'"_s), kSendRunOrders - 20);
    EXPECT_EQ(sent(), 20) << "the packages that left are handed over";
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(Count(u"files where file_type = 'PACKAGE'"_s), 20);

    SetWorkCancelPointHook(nullptr);
    GetDocumentsToSend(docs);
    SendDocumentsWithProgress(m_sender, docs, {}, false);
    EXPECT_EQ(Count(u"documents where doc_status = 'WCONF'"_s), kSendRunOrders);
    EXPECT_EQ(sent(), kSendRunOrders);
    EXPECT_EQ(OrdersInOnePackage(), kSendRunOrders);
}

// The send's own server process stops answering as it makes its first package: "Отмена" ends
// the run within seconds, nothing sent and said so; once the process goes on, the next send
// carries each order in one package.
TEST_P(LongSendRun, ACancelOnAServerThatStopsAnsweringEndsWithinSecondsAndSendsNothing)
{
    if (GetParam() != TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to wait for";
    constexpr int orders = 3;
    AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, orders, true);
    TStoppedRunServer stopped([] { return true; });
    TDocumentCollection docs;
    GetDocumentsToSend(docs);

    try {
        SendDocumentsWithProgress(m_sender, docs, {}, false);
        ADD_FAILURE() << "the send went through";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(), ConnectionLostText(u"Документы не отправлены и ожидают отправки."_s,
                                                  RunCancelCutText()));
    }
    ASSERT_EQ(stopped.Error(), QString());
    ASSERT_TRUE(stopped.Pressed());
    EXPECT_LT(stopped.MsSincePress(), kCancelEndsWithinMs);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(Count(u"documents where doc_status = 'SEND'"_s), orders);
    EXPECT_EQ(QDir(File(u"out"_s)).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(Count(u"files where file_type = 'PACKAGE'"_s), 0);

    ASSERT_TRUE(stopped.ResumeAndWaitForItsEnd());
    GetDocumentsToSend(docs);
    SendDocumentsWithProgress(m_sender, docs, {}, false);
    EXPECT_EQ(Count(u"documents where doc_status = 'WCONF'"_s), orders);
    EXPECT_EQ(QDir(File(u"out"_s)).entryList(QDir::Files).size(), orders);
    EXPECT_EQ(OrdersInOnePackage(), orders);
    EXPECT_EQ(Count(u"locks where lock_type <> 'CONNECT'"_s), 0);
}

// How a send whose COMMIT's answer was lost ends: the server lets it go on after the run, or
// refuses it after the run, or lets it go on while the run still asks.
enum class THeldSendEnd : quint8 { Released, Refused, ReleasedWhileAsked };

// A send of two orders whose COMMIT the server holds, deaf to the cancel request (a disk that
// hangs at the flush), and which "Отмена" ends: the send's connection is cut, so the send asks
// the server on a session of its own what became of its COMMIT. While the server still holds
// it, the box says that whether the send was stored is not known yet and names it, its packages
// stay staged, and the clerk's next action asks the server and says what it did: stored, the
// packages are handed over once and the orders are sent; not stored, the staged packages go and
// the next send takes each order once; a send begun while the server still holds it is refused
// in those words and leaves the staged packages as they are. A hold let go while the send still
// asks is a send that simply succeeds.
void SendWithItsCommitHeld(LongSendRun &test, THeldSendEnd end)
{
    constexpr int orders = 2;
    const auto answerBefore = TDbConnection::AnswerTimeout();
    TDbConnection::SetAnswerTimeout(std::chrono::milliseconds(1500));
    const auto restore = qScopeGuard([&] { TDbConnection::SetAnswerTimeout(answerBefore); });
    const auto staged = [&test] {
        return QDir(test.File(u"out"_s))
            .entryList({u".*.sending"_s}, QDir::Files | QDir::Hidden)
            .size();
    };
    const auto sent = [&test] { return QDir(test.File(u"out"_s)).entryList(QDir::Files).size(); };
    const auto nextActionSays = [] {
        try {
            TTransactionScope save;
            save.Commit();
        } catch (const EDatabaseError &e) {
            return e.Message();
        }
        return u"<done>"_s;
    };
    AddSignedOrders10(test.m_env->Manager(), test.File(u"src"_s), 1, orders, true);
    std::optional<THeldCommit> held(std::in_place, DU()->Connection(), u"documents"_s, true);
    ASSERT_EQ(held->Error(), QString());
    // "Отмена" once the send's COMMIT waits at the hold; let go after the cut, while the send
    // asks the server, in the last case.
    QElapsedTimer sincePress;
    QTimer presser;
    presser.setInterval(20);
    QObject::connect(&presser, &QTimer::timeout, &presser, [&] {
        if (!sincePress.isValid()) {
            if (held->Holding() && ProgressWindow()) {
                ProgressWindow()->findChild<QPushButton *>(u"btCancel"_s)->click();
                sincePress.start();
            }
            return;
        }
        const qint64 cut =
            (TRunServerWaits::CancelRequestAfter() + TRunServerWaits::CutAfter()).count();
        if (end == THeldSendEnd::ReleasedWhileAsked && sincePress.elapsed() > cut + 600) {
            EXPECT_EQ(held->Release(), QString());
            presser.stop();
        }
    });
    presser.start();
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    ASSERT_EQ(docs.Count(), orders);
    QString said = u"<sent>"_s;
    try {
        SendDocumentsWithProgress(test.m_sender, docs, {}, false);
    } catch (const EDatabaseError &e) {
        said = e.Message();
    }
    presser.stop();
    ASSERT_TRUE(sincePress.isValid()) << "the send's COMMIT never waited at the hold";
    EXPECT_EQ(ProgressWindow(), nullptr);
    const QString work = u"Отправка документов № %1"_s.arg(test.m_sender->SendNumber());

    if (end == THeldSendEnd::ReleasedWhileAsked) {
        EXPECT_EQ(said, u"<sent>"_s);
        EXPECT_EQ(nextActionSays(), u"<done>"_s);
    } else {
        EXPECT_EQ(said, ConnectionLostText(u"Сохранена ли работа «%1», станет известно, когда "
                                           "сервер ответит: программа скажет об этом при "
                                           "следующем сохранении."_s.arg(work),
                                           RunCancelCutText()));
        EXPECT_EQ(sent(), 0) << "handed over before the server said";
        EXPECT_EQ(staged(), orders);
        EXPECT_EQ(test.Count(u"documents where doc_status = 'SEND'"_s), orders);
        const bool stored = end == THeldSendEnd::Released;
        if (stored) {
            // A send meanwhile neither drops nor hands over what waits for the server's word.
            GetDocumentsToSend(docs);
            QString again = u"<sent>"_s;
            try {
                SendDocumentsWithProgress(test.m_sender, docs, {}, false);
            } catch (const EDatabaseError &e) {
                again = e.Message();
            }
            EXPECT_EQ(again, u"Сервер базы данных еще не завершил сохранение работы «%1», "
                             "прерванное потерей соединения. Сохранена ли она, программа скажет "
                             "при следующем сохранении; это действие не выполнено."_s.arg(work));
            EXPECT_EQ(staged(), orders);
            EXPECT_EQ(sent(), 0);
        }
        ASSERT_EQ(stored ? held->Release() : held->Refuse(), QString());
        EXPECT_EQ(nextActionSays(),
                  stored ? u"Работа «%1», сохранение которой прервала потеря соединения с "
                           "сервером базы данных, сохранена. Это действие не выполнено: "
                           "повторите его, если оно еще нужно."_s.arg(work)
                         : u"Работа «%1», сохранение которой прервала потеря соединения с "
                           "сервером базы данных, не сохранена. Это действие не выполнено: "
                           "повторите его."_s.arg(work));
        EXPECT_EQ(nextActionSays(), u"<done>"_s) << "told once";
    }
    held.reset();
    if (end == THeldSendEnd::Refused) {
        EXPECT_EQ(sent(), 0);
        EXPECT_EQ(staged(), 0);
        EXPECT_EQ(test.Count(u"documents where doc_status = 'SEND'"_s), orders);
        GetDocumentsToSend(docs);
        SendDocumentsWithProgress(test.m_sender, docs, {}, false);
    }
    EXPECT_EQ(sent(), orders) << "each package handed over once";
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(test.Count(u"documents where doc_status = 'SEND'"_s), 0);
    EXPECT_EQ(test.OrdersInOnePackage(), orders);
}

TEST_P(LongSendRun, ASendWhoseCommitIsStoredAfterItsRunIsToldStoredAndLeavesOnce)
{
    if (GetParam() != TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to hold a commit";
    SendWithItsCommitHeld(*this, THeldSendEnd::Released);
}

TEST_P(LongSendRun, ASendWhoseCommitIsRefusedAfterItsRunIsToldNotStoredAndSentAgainOnce)
{
    if (GetParam() != TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to hold a commit";
    SendWithItsCommitHeld(*this, THeldSendEnd::Refused);
}

TEST_P(LongSendRun, ASendWhoseCommitIsLetGoWhileItAsksSimplySucceeds)
{
    if (GetParam() != TestDbKind::PostgreSQL)
        GTEST_SKIP() << "the file database has no server to hold a commit";
    SendWithItsCommitHeld(*this, THeldSendEnd::ReleasedWhileAsked);
}

INSTANTIATE_TEST_SUITE_P(Db, LongSendRun,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
