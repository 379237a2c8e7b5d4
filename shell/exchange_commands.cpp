#include "exchange_commands.h"

#include "receive_with_progress.h"

#include <exchange/online/online_monitor.h>
#include <exchange/online/requests.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>
#include <exchange/widgets/webservice/remains_security_form.h>

namespace tarn {

namespace {

class TWorkstationExchangeCommands final : public IExchangeCommands
{
public:
    void ReceiveDocuments(const std::function<void()> &received) override
    {
        ReceiveWithProgress(received);
    }
    void ShowSendForm(QWidget *parent) override { ShowSendDocsForm(parent); }
    void ShowApplyUpdateForm(std::function<void()> refresh) override
    {
        tarn::ShowApplyUpdateForm(std::move(refresh));
    }
    void SendOrderStateRequest() override { SendRequest(int(TRequestKind::OrderState)); }
    void ToggleOnlineMode() override { tarn::ToggleOnlineMode(); }
    bool OnlineModeRunning() const override { return GetOnlineMonitor().Running(); }
    void ShowSecurityRemains() override { ShowRemainsSecurity(); }
};

} // namespace

std::unique_ptr<IExchangeCommands> MakeWorkstationExchangeCommands()
{
    return std::make_unique<TWorkstationExchangeCommands>();
}

} // namespace tarn
