/*
 * Uploads outgoing packages one after another through a web-service client that the sender owns.
 * Initialize gives the client its URL, participant code, signing and log callbacks, so it has to
 * run before TransmitFiles.
 */
#include "ws_order_sender.h"

#include <exchange/webservice/web_service.h>

#include <crypto/crypto_manager.h>
#include <documents/lookups/system_params.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TWSOrderSender::TWSOrderSender()
    : TOrderSender(TTransportType::Web)
    , m_webService(std::make_unique<TWebService>())
{}

TWSOrderSender::~TWSOrderSender() = default;

void TWSOrderSender::SaveParams() {}

void TWSOrderSender::Initialize()
{
    TOrderSender::Initialize();
    m_webService->Initialize(SettingsStore()->GetStr(u"WS_URL"_s));
    m_webService->SetPersonCode(GetOwnCode());
    // The crypto manager serialises its callers, so the exchange thread may sign while the
    // GUI thread does.
    m_webService->SetOnSign(
        [&crypto = Crypto()](const QByteArray &text) { return crypto.SignText(text); });
    m_webService->SetOnLog([](const QString &line) { WriteLog(line); });
}

void TWSOrderSender::TransmitFiles(const QStringList &files)
{
    TOrderSender::TransmitFiles(files);
    for (const QString &file : files) {
        // Asked before each upload, so a cancel takes effect between packages.
        StopIfCancelled();
        m_webService->SendPackage(file);
        // Reached only when SendPackage did not throw, so a failed package and those after it are
        // not reported as gone.
        PackageLeft(file);
    }
}

} // namespace tarn
