// A big package received from the main window while the window keeps reading the settings on
// its own connection: the receive run's transaction (the whole run, the package's body in it)
// must not shut those reads out, nor end in an internal error.

#include "../receive_test_kit.h"

#include <documents/lookups/system_params.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <shell/exception_handler.h>
#include <shell/exchange_commands.h>
#include <shell/main_window.h>
#include <shell/receive_with_progress.h>
#include <shell/system_messages/tarn_status_bar.h>

#include <QAction>
#include <QApplication>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A package of 30 MB, the size of the transit package that showed the fault: its body is far
// past SQLite's page cache (2 MB). The bytes do not compress, so the stored body is as large.
QString BigTransitPackage(const TestPki &pki)
{
    static QTemporaryDir dir;
    static const QString package = [&pki] {
        QByteArray body(30 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240611);
        random.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
        return TPackageKit(pki, dir.path()).Package(u"a-big.cry"_s, u"transit-big.dat"_s, body);
    }();
    return package;
}

// The user's "Получить документы" of the window: the program's receive behind the progress
// window over the test's receivers.
class TWindowReceive final : public IExchangeCommands
{
public:
    explicit TWindowReceive(const TReceiverCollection &receivers)
        : m_receivers(receivers)
    {}
    void ReceiveDocuments() override { ReceiveWithProgress(m_receivers); }
    void ShowSendForm(QWidget *) override {}
    void ShowApplyUpdateForm(std::function<void()>) override {}

private:
    const TReceiverCollection &m_receivers;
};

class BigReceiveWindow : public ReceiveTestBase
{
protected:
    void SetUp() override
    {
        ReceiveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'SENDRECIEVEDOCS', 1)"_s);
        Prepare(m_receivers.Add(std::make_unique<TDirOrderReceiver>()));
    }

    TReceiverCollection m_receivers;
};

// A big package of no known kind (stored as a file document) and a small one after it, in one
// run and so in one transaction: while the small one is imported, the big body written and
// not yet committed, the window's GUI thread reads what its status bar and caption show (the
// exchange mode and the own code from the settings table) on its own connection. Each read
// gets the committed value at once, no box is shown, and the run stores its one document with
// its one file.
TEST_P(BigReceiveWindow, WindowReadsSettingsWhileTheRunHoldsABigPackage)
{
    const QString big = BigTransitPackage(m_env->Pki());
    ASSERT_FALSE(big.isEmpty());
    Deliver(big);
    Deliver(m_kit->Package(u"b-small.cry"_s, u"good-small.xml"_s, "<doc/>"));

    TfrmMain window(nullptr, std::make_unique<TWindowReceive>(m_receivers));
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(window.StatusBarManager(), nullptr);
    ASSERT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();

    // The window's own refresh of the status bar, on the GUI thread while the run works;
    // what fails goes where the program's handler takes what escapes an event.
    std::atomic<bool> holding = false;
    QSemaphore readsDuringHold;
    QStringList readFailures;
    QTimer reads;
    reads.setInterval(10);
    QObject::connect(&reads, &QTimer::timeout, &reads, [&] {
        if (!holding.load())
            return;
        try {
            window.StatusBarManager()->UpdateModePanel();
            GetOwnCode();
        } catch (const Exception &e) {
            readFailures << e.Message();
            aeEventHandlerException(e);
        }
        readsDuringHold.release();
    });
    reads.start();

    // The small package comes after the big one in the same transaction: its import waits for
    // the GUI thread's reads.
    std::atomic<bool> readsSeen = false;
    m_importer->OnImport = [&](TFileList &) {
        EXPECT_NE(QThread::currentThread(), qApp->thread());
        holding = true;
        readsSeen = readsDuringHold.tryAcquire(2, 60000);
        holding = false;
    };

    window.findChild<QAction *>(u"acReceiveDocs"_s)->trigger();
    reads.stop();

    EXPECT_TRUE(readsSeen.load()) << "the window did not read during the run";
    EXPECT_EQ(readFailures, QStringList());
    QStringList errorBoxes;
    for (qsizetype i = 0; i < m_messages->Shown().size(); ++i) {
        if (m_messages->ShownFlags()[i] & MB_ICONERROR)
            errorBoxes << m_messages->Shown()[i];
    }
    EXPECT_EQ(errorBoxes, QStringList());
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), 2);
    EXPECT_EQ(Count(u"documents"_s), 1);
    EXPECT_EQ(Count(u"doc_file df join files f on f.file_id = df.file_id "
                    "where f.file_name = 'transit-big.dat'"_s),
              1);
    EXPECT_EQ(Count(u"doc_file"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, BigReceiveWindow,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
