#include <shell/app_flasher.h>

#include <foundation/services/exchange_services.h>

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
    ExchangeServices().StartAppFlasher = {};
    ExchangeServices().StopAppFlasher = {};
    RegisterAppFlasher();
    ASSERT_TRUE(ExchangeServices().StartAppFlasher);
    ASSERT_TRUE(ExchangeServices().StopAppFlasher);
    auto *flasher = qApp->findChild<TAppFlasher *>(u"AppFlasher"_s);
    ASSERT_NE(flasher, nullptr);
    QSignalSpy flashed(flasher, &TAppFlasher::Flashed);

    ExchangeServices().StartAppFlasher(true);
    EXPECT_TRUE(flasher->Flashing());
    EXPECT_TRUE(flasher->Beeping());
    EXPECT_EQ(flashed.count(), 1) << "the first flash comes at once";
    EXPECT_TRUE(flashed.wait()) << "and the flashing goes on";
    ExchangeServices().StopAppFlasher();
    EXPECT_FALSE(flasher->Flashing());
    EXPECT_FALSE(flasher->Beeping());

    flashed.clear();
    std::thread worker([] { ExchangeServices().StartAppFlasher(false); });
    worker.join();
    EXPECT_TRUE(flashed.isEmpty()) << "the GUI thread takes the call, not the worker";
    QCoreApplication::sendPostedEvents(flasher, QEvent::MetaCall);
    EXPECT_EQ(flashed.count(), 1);
    EXPECT_TRUE(flasher->Flashing());
    EXPECT_FALSE(flasher->Beeping());
    std::thread stopper([] { ExchangeServices().StopAppFlasher(); });
    stopper.join();
    EXPECT_TRUE(flasher->Flashing());
    QCoreApplication::sendPostedEvents(flasher, QEvent::MetaCall);
    EXPECT_FALSE(flasher->Flashing());

    ExchangeServices().StartAppFlasher = {};
    ExchangeServices().StopAppFlasher = {};
}

} // namespace tarn
