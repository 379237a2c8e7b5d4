#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarn {

// What the foundation and the document store need of the exchange subsystem, which installs
// the hooks at start-up. An unset hook means the exchange is not there.

// One transport of outgoing packages (mail, exchange folders, web service).
class IOrderSender
{
public:
    virtual ~IOrderSender() = default;
    virtual QString TransportName() const = 0;
};

struct TExchangeServices
{
    // Stays: the shell's action and the settings dialog open the exchange's window.
    // Shows the automatic export/import window modally.
    std::function<void()> ShowAutoExportImportForm;
    // A hook: the document manager and the workflow (below the shell) flash the shell's window.
    // Starts (making it once) the flashing of the application window, or stops it.
    std::function<void(bool beep)> StartAppFlasher;
    std::function<void()> StopAppFlasher;
    // Stays: the document store's transit rows (documents, below the exchange) name files so.
    // A file name from the template of a file type (counters, day, code, order type, ext).
    std::function<QString(const QString &fileType, const QString &code, const QString &ext,
                          const QString &orderType)>
        GetTypedFileName;
    // The four below are hooks: the foundation's start and end (below the exchange) run the
    // exchange's background mode.
    // At start-up, in exchange mode ONLINE with autostart set for this user and computer: asks
    // and starts the background mode.
    std::function<void()> AutoStartOnlineMode;
    // Whether the background mode's monitor runs a background thread, and stopping it.
    std::function<bool()> OnlineMonitorRunning;
    std::function<void()> StopOnlineMonitor;
    // Starts the background mode, asking first when this computer or user is not the one
    // configured for its automatic start; true when it started.
    std::function<bool()> StartOnlineMode;
    // Stays: the directories (below the exchange's windows) send the transit participants'
    // certificate request. Kind 1 prepares that request as a document and hands it to the
    // workflow for sending (telling the user when they may not prepare it); kind 0 asks the
    // state of the accepted orders. Installed by the requests (exchange/online/requests).
    // Unset: the directory's button stands disabled.
    std::function<void(int kind)> SendRequest;
};

// The exchange modes, numbered as system parameter OPERMODE's values are listed.
enum class TOperMode { USER, AUTOIE, ONLINE };

// The exchange mode from system parameter OPERMODE of group "SYS" ("USER", "AUTOIE",
// "ONLINE"; created as "USER" when missing, an empty value counts as "USER"). Any other value
// throws Exception "Не определен режим обмена. ...". Calling thread's data module.
TOperMode GetOperMode();
// Stores the mode in OPERMODE.
void SetOperMode(TOperMode mode);
// "Пользовательский", "Авто экспорт-импорт", "Фоновый".
QString OperModeName(TOperMode mode);

// Runs the hook when it is set (the exchange is there); nothing otherwise.
void AutoStartOnlineMode();
// Stops the background mode when its monitor runs; nothing without the exchange.
void StopRunningOnlineMode();

// The process's exchange hooks; written on the GUI thread at start-up, read afterwards.
TExchangeServices &ExchangeServices();

} // namespace tarn
