#include "app_flasher.h"

#include "main_window.h"

#include <documents/services/flasher_services.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace tarn {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A flash every second, lit for half of it: a blinking entry, not a steady one.
static constexpr auto kFlashPeriod = 1000ms;
static constexpr int kFlashLitMs = 500;

TAppFlasher::TAppFlasher(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(u"AppFlasher"_s);
    m_timer->setInterval(kFlashPeriod);
    connect(m_timer, &QTimer::timeout, this, &TAppFlasher::flash);
}

TAppFlasher::~TAppFlasher() = default;

void TAppFlasher::Start(bool beep)
{
    m_beep = beep;
    if (m_timer->isActive())
        return;
    flash();
    m_timer->start();
}

void TAppFlasher::Stop()
{
    m_timer->stop();
    m_beep = false;
}

bool TAppFlasher::Flashing() const
{
    return m_timer->isActive();
}

void TAppFlasher::flash()
{
    if (QWidget *window = MainForm())
        QApplication::alert(window, kFlashLitMs);
    if (m_beep)
        QApplication::beep();
    Q_EMIT Flashed();
}

void RegisterAppFlasher()
{
    // Made once: a second registration (tests) finds the first.
    static QPointer<TAppFlasher> flasher;
    if (!flasher)
        flasher = new TAppFlasher(qApp);
    // A document operation may fail on a worker: the call is handed to the flasher's thread.
    FlasherServices().StartAppFlasher = [](bool beep) {
        if (flasher)
            QMetaObject::invokeMethod(flasher, [beep] {
                if (flasher)
                    flasher->Start(beep);
            });
    };
    FlasherServices().StopAppFlasher = [] {
        if (flasher)
            QMetaObject::invokeMethod(flasher, [] {
                if (flasher)
                    flasher->Stop();
            });
    };
}

} // namespace tarn
