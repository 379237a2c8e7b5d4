#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tarn {

// What the main window's exchange commands start. The program's are the exchange's own runs
// and windows, called directly (MakeWorkstationExchangeCommands); a test hands the window its
// own. GUI thread.
class IExchangeCommands
{
public:
    virtual ~IExchangeCommands() = default;
    // "Получить документы": the configured receivers' runs behind the progress window;
    // received runs after each run, before its results are shown.
    virtual void ReceiveDocuments(const std::function<void()> &received) = 0;
    // "Отправить": the send dialog, modal.
    virtual void ShowSendForm(QWidget *parent) = 0;
    // "Обновление справочников": the directory-update window, which stays open when this
    // returns; refresh runs each time it has applied updates and once when it has closed.
    virtual void ShowApplyUpdateForm(std::function<void()> refresh) = 0;
    // "Отправить запрос о состоянии поручений": the request about the orders sent.
    virtual void SendOrderStateRequest() = 0;
    // "Запустить/остановить фоновый режим обмена".
    virtual void ToggleOnlineMode() = 0;
    // Whether the background mode runs: its user may then always stop it.
    virtual bool OnlineModeRunning() const = 0;
    // "Просмотр остатков": the securities remains window of the web exchange.
    virtual void ShowSecurityRemains() = 0;
};

// The program's: ReceiveWithProgress, the exchange's send dialog, directory-update window,
// requests, background mode and remains window.
std::unique_ptr<IExchangeCommands> MakeWorkstationExchangeCommands();

} // namespace tarn
