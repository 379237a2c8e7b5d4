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
    // "Получить документы": the configured receivers' runs behind the progress window.
    virtual void ReceiveDocuments() = 0;
    // "Отправить": the send dialog, modal.
    virtual void ShowSendForm(QWidget *parent) = 0;
    // "Обновление справочников": the directory-update window, which stays open when this
    // returns; onApplied runs each time it has applied updates.
    virtual void ShowApplyUpdateForm(std::function<void()> onApplied) = 0;
};

// The program's: ReceiveWithProgress, the exchange's send dialog and directory-update window.
std::unique_ptr<IExchangeCommands> MakeWorkstationExchangeCommands();

} // namespace tarn
