#pragma once

#include "order_sender.h"

#include <memory>

namespace tarn {

class TWebService;

// The web-service transport: each package is uploaded to the depository's service in turn.
// The client is made with the sender and bound anew to setting WS_URL by every Initialize.
// Held by the sender registry; a run uses it on its thread.
class TWSOrderSender final : public TOrderSender
{
public:
    TWSOrderSender();
    ~TWSOrderSender() override;

    // Failures raise the client's WSException or EWSTransportError; the packages uploaded
    // before the failure have left.
    void TransmitFiles(const QStringList &files) override;
    // Binds the client: the URL, the own participant code, signing by the crypto manager and
    // the program log.
    void Initialize() override;
    void SaveParams() override;

    TWebService &WebService() const { return *m_webService; }

private:
    std::unique_ptr<TWebService> m_webService;
};

} // namespace tarn
