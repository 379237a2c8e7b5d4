#include <shell/app_flasher.h>

#include <documents/services/flasher_services.h>

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The program's flasher is installed by its registration and driven through the exchange
// hooks, also by a document operation failing on a worker thread: the call reaches it on the
// GUI thread, it flashes at once and goes on until stopped.
TEST(AppFlasher, InstalledAndDrivenThroughTheHooksFromAnyThread)
{
    FlasherServices().StartAppFlasher = {};
    FlasherServices().StopAppFlasher = {};
    RegisterAppFlasher();
    ASSERT_TRUE(FlasherServices().StartAppFlasher);
    ASSERT_TRUE(FlasherServices().StopAppFlasher);
    auto *flasher = qApp->findChild<TAppFlasher *>(u"AppFlasher"_s);
    ASSERT_NE(flasher, nullptr);
    QSignalSpy flashed(flasher, &TAppFlasher::Flashed);

    FlasherServices().StartAppFlasher(true);
    EXPECT_TRUE(flasher->Flashing());
    EXPECT_TRUE(flasher->Beeping());
    EXPECT_EQ(flashed.count(), 1) << "the first flash comes at once";
    EXPECT_TRUE(flashed.wait()) << "and the flashing goes on";
    FlasherServices().StopAppFlasher();
    EXPECT_FALSE(flasher->Flashing());
    EXPECT_FALSE(flasher->Beeping());

    flashed.clear();
    std::thread worker([] { FlasherServices().StartAppFlasher(false); });
    worker.join();
    EXPECT_TRUE(flashed.isEmpty()) << "the GUI thread takes the call, not the worker";
    QCoreApplication::sendPostedEvents(flasher, QEvent::MetaCall);
    EXPECT_EQ(flashed.count(), 1);
    EXPECT_TRUE(flasher->Flashing());
    EXPECT_FALSE(flasher->Beeping());
    std::thread stopper([] { FlasherServices().StopAppFlasher(); });
    stopper.join();
    EXPECT_TRUE(flasher->Flashing());
    QCoreApplication::sendPostedEvents(flasher, QEvent::MetaCall);
    EXPECT_FALSE(flasher->Flashing());

    FlasherServices().StartAppFlasher = {};
    FlasherServices().StopAppFlasher = {};
}

} // namespace tarn
