// The user's long runs on a worker: a receive of a 100 MB package and a send of 50 orders,
// each behind the progress window while the GUI thread's loop turns, each stopped by the
// window's "Отмена" between packages with nothing lost.

#include "../receive_test_kit.h"
#include "order_road_fixture.h"
#include "road_orders.h"

#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>

#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <shell/receive_with_progress.h>
#include <tests/support/progress_turns.h>
#include <ui/progress/gauge_form.h>
#include <ui/progress/progress.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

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

INSTANTIATE_TEST_SUITE_P(Db, LongReceiveRun,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

constexpr int kSendRunOrders = 50;

using LongSendRun = OrderRoadTest;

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
    // Each order's file in exactly one stored package.
    EXPECT_EQ(Count(u"(select df.doc_id from file_file ff join files p on p.file_id = ff.file1_id "
                    "join doc_file df on df.file_id = ff.file2_id "
                    "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                    "and df.relation_type = 'ORDER_XML' group by df.doc_id "
                    "having count(*) = 1) once"_s),
              kSendRunOrders);
}

INSTANTIATE_TEST_SUITE_P(Db, LongSendRun,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
