/*
 * Fills the registries through which the rest of the program reaches the exchange's transports,
 * importers and file naming. The three functions are independent of one another, and the order of
 * the Add calls becomes the order of the transports.
 */
#include "exchange_registration.h"

#include "outgoing/dir_order_sender.h"
#include "importers/corp_action_reports.h"
#include "importers/doc_importers.h"
#include "incoming/dir_order_receiver.h"
#include "incoming/mail_order_receivers.h"
#include "incoming/order_receiver.h"
#include "incoming/receive_run.h"
#include "incoming/ws_receiver.h"
#include "outgoing/file_name_provider.h"
#include "outgoing/mapi_order_sender.h"
#include "outgoing/order_reader_writer.h"
#include "outgoing/order_sender.h"
#include "outgoing/smtp_order_sender.h"
#include "outgoing/ws_order_sender.h"

#include <documents/services/exchange_services.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void RegisterExchangeServices()
{
    // The lambda captures nothing and builds a fresh provider per call, so it may be called at any
    // later time without keeping an object alive.
    ExchangeServices().GetTypedFileName = [](const QString &fileType, const QString &code,
                                             const QString &ext, const QString &orderType) {
        return TypedFileNameProvider().GetFileName(fileType, code, ext, orderType);
    };
}

void RegisterReceivers()
{
    // A process that runs the workstation more than once (its tests) fills each registry once:
    // a second transport of one name would be asked for nothing, a second importer never.
    TReceiverCollection &receivers = ReceiverCollection();
    if (receivers.Count() == 0) {
        receivers.Add(std::make_unique<TMailOrderReceiver>());
        receivers.Add(std::make_unique<TDirOrderReceiver>());
        receivers.Add(std::make_unique<TPOP3OrderReceiver>());
        receivers.Add(std::make_unique<TWSReceiver>());
    }
    // The importers have their own guard: receivers filled earlier, by a test for instance, do not
    // keep the importers from being registered.
    if (DocImporters().Count() == 0)
        RegisterDocImporters();
    // This stands outside both guards and so runs on each call, after the importers are in place.
    RegisterCorpActionReportForms();
}

void RegisterOrderSenders(TSenderCollection &senders)
{
    // One sender is enough to leave the collection untouched; a partly filled one is not
    // completed.
    if (senders.Count() > 0)
        return;
    senders.Add(std::make_unique<TMapiOrderSender>());
    senders.Add(std::make_unique<TDirOrderSender>());
    senders.Add(std::make_unique<TSMTPOrderSender>());
    senders.Add(std::make_unique<TWSOrderSender>());
}

} // namespace tarn
