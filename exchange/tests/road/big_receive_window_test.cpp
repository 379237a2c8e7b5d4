// A big transit document received from the main window while the window keeps refreshing its
// status bar on its own connection: the receive run's transaction (the whole run, the package's
// body in it) must not shut those reads out, nor end in an internal error.

#include "../receive_test_kit.h"

#include <exchange/importers/tranzit_importer.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <foundation/services/message_service.h>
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

// A transit document of another participant with one attachment of 30 MB, the size of the
// package that showed the fault: its body is far past SQLite's page cache (2 MB). The bytes do
// not compress, so the stored body is as large. Its covering letter as the depository hands it
// on, ASCII only.
QString BigTransitPackage(const TestPki &pki)
{
    static QTemporaryDir dir;
    static const QString package = [&pki] {
        QByteArray body(30 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240611);
        random.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
        const QByteArray letter =
            "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
            "<COVERING_LETTER PROCESSING_MODE=\"LIVE\" STATE=\"QVT_TO_RECIP\" TRANSIT=\"YES\">\r\n"
            "<ORIGINATOR><CONTRAGENT><CONTRAGENT_CODE>MC0001200000</CONTRAGENT_CODE>"
            "</CONTRAGENT></ORIGINATOR>\r\n"
            "<RECIPIENT><CONTRAGENT><CONTRAGENT_CODE>MC0002300000</CONTRAGENT_CODE>"
            "</CONTRAGENT></RECIPIENT>\r\n"
            "<SERVICE_MARKS><LETTER_ID>{B16B16B1-0000-4000-8000-000000000030}</LETTER_ID>"
            "<CONTR_LETTER_ID>BIG-30</CONTR_LETTER_ID><LETTER_TYPE>QVT0STND</LETTER_TYPE>"
            "<CONVERSATION_ID>{B16B16B1-0000-4000-8000-000000000031}</CONVERSATION_ID>"
            "<CREATE_TIME><DATETIME><DATE>04.03.2026</DATE><TIME>16:45:10</TIME></DATETIME>"
            "</CREATE_TIME><QVT_RECEPT_TIME><DATETIME><DATE>04.03.2026</DATE>"
            "<TIME>16:50:00</TIME></DATETIME></QVT_RECEPT_TIME>"
            "<QVT_LETTER_ID>2026-0304-009030</QVT_LETTER_ID><QVT_CHECKING></QVT_CHECKING>"
            "</SERVICE_MARKS>\r\n"
            "<DOC CONTR_DOC_ID=\"30\" STORE_IN_QVT=\"NO\" ENCRYPTED=\"NO\" "
            "DELIVERY_TIMED_OUT=\"NO\"><FILE_NAME>BIG.DAT</FILE_NAME><DOC_TYPE>TRZT</DOC_TYPE>"
            "<ORIGINAL_FILE_NAME>transit-big.dat</ORIGINAL_FILE_NAME></DOC>\r\n"
            "</COVERING_LETTER>\r\n";
        const TPackageKit kit(pki, dir.path());
        QStringList files;
        for (const auto &[name, content] : {std::pair{u"a-big/WINF.XML"_s, letter},
                                            std::pair{u"a-big/BIG.DAT"_s, body}}) {
            const QString file = kit.Write(name, content);
            files << file << kit.Sign(file, u"depo"_s);
        }
        return kit.Encrypt(kit.Zip(u"a-big.zip"_s, files), u"a-big.cry"_s);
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
    void ReceiveDocuments(const std::function<void()> &received) override
    {
        ReceiveWithProgress(received, m_receivers);
    }
    void ShowSendForm(QWidget *) override {}
    void ShowApplyUpdateForm(std::function<void()>) override {}
    void SendOrderStateRequest() override {}
    void ToggleOnlineMode() override {}
    bool OnlineModeRunning() const override { return false; }
    void ShowSecurityRemains() override {}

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
        ExecSQL(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) "
                "values ('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ')"_s);
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (85, 'QVT0STND', 'Y')"_s);
        Prepare(m_receivers.Add(std::make_unique<TDirOrderReceiver>()));
    }

    // The recording importer for the small package, then the program's transit importer.
    void FillImporters(TDocImporters &importers) override
    {
        ReceiveTestBase::FillImporters(importers);
        importers.AddImporter(std::make_unique<TTranzitImporter>());
    }

    TReceiverCollection m_receivers;
};

// A big transit document and a small package after it, in one run and so in one transaction:
// while the small one is imported, the big body written and not yet committed, the main window
// runs its own periodic refresh of the status bar on the GUI thread (the exchange mode from the
// settings, the automatic modes' locks from the database) on its own connection. Each refresh
// gets the committed values at once, no error box is shown, and the run stores the one transit
// document with its one attachment.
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

    // The status bar's own timer, brought from its 5 seconds to a few milliseconds so that it
    // fires while the run waits; each of its refreshes is counted after it is done.
    auto *refresh = window.StatusBarManager()->findChild<QTimer *>();
    ASSERT_NE(refresh, nullptr);
    std::atomic<bool> holding = false;
    QSemaphore refreshesDuringHold;
    QObject::connect(refresh, &QTimer::timeout, &window, [&] {
        if (holding.load())
            refreshesDuringHold.release();
    });
    refresh->setInterval(10);

    // The small package comes after the big one in the same transaction: its import waits for
    // the window's refreshes.
    std::atomic<bool> refreshesSeen = false;
    m_importer->OnImport = [&](TFileList &) {
        EXPECT_NE(QThread::currentThread(), qApp->thread());
        holding = true;
        refreshesSeen = refreshesDuringHold.tryAcquire(2, 60000);
        holding = false;
    };

    window.findChild<QAction *>(u"acReceiveDocs"_s)->trigger();
    refresh->stop();

    EXPECT_TRUE(refreshesSeen.load()) << "the window did not refresh during the run";
    QStringList errorBoxes;
    for (qsizetype i = 0; i < m_messages->Shown().size(); ++i) {
        if (m_messages->ShownFlags()[i] & MB_ICONERROR)
            errorBoxes << m_messages->Shown()[i];
    }
    EXPECT_EQ(errorBoxes, QStringList());
    EXPECT_EQ(Folder(u"in"_s), QStringList());
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), 2);
    EXPECT_EQ(Count(u"documents where doc_type = 'TRANZIT' and doc_num = 'BIG-30'"_s), 1);
    EXPECT_EQ(Count(u"documents"_s), 1);
    EXPECT_EQ(Count(u"tranzit_files_dtl t join files f on f.file_id = t.file_id "
                    "where f.file_name = 'transit-big.dat'"_s),
              1);
    EXPECT_EQ(Count(u"tranzit_files_dtl"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, BigReceiveWindow,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
