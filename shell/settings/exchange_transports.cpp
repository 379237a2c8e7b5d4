/*
 * Picks the transports that the settings windows edit out of the sender and receiver registries,
 * by class. Each field is searched for separately, and one without a match stays null, so callers
 * have to test it before use.
 */
#include "exchange_transports.h"

#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/mapi_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/smtp_order_sender.h>
#include <exchange/outgoing/ws_order_sender.h>

namespace tarn {

// Goes by registration order and returns the first match: in a registry holding a folder sender
// and then an SMTP sender, a search for TSMTPOrderSender fails at index 0 and returns the item at
// index 1. The cast also accepts classes derived from T.
template <class T, class Registry> static T *firstTransportOf(const Registry &registry)
{
    for (int i = 0; i < registry.Count(); ++i) {
        if (auto *found = dynamic_cast<T *>(&registry.Items(i)))
            return found;
    }
    return nullptr;
}

TExchangeTransports FindExchangeTransports(const TSenderCollection &senders,
                                           const TReceiverCollection &receivers)
{
    TExchangeTransports found;
    found.ProfileSender = firstTransportOf<TMapiOrderSender>(senders);
    found.FolderSender = firstTransportOf<TDirOrderSender>(senders);
    found.SmtpSender = firstTransportOf<TSMTPOrderSender>(senders);
    found.WebSender = firstTransportOf<TWSOrderSender>(senders);
    found.FolderReceiver = firstTransportOf<TDirOrderReceiver>(receivers);
    found.Pop3Receiver = firstTransportOf<TPOP3OrderReceiver>(receivers);
    return found;
}

TExchangeTransports FindExchangeTransports()
{
    // Nothing is cached: each call searches the registries as they stand at that moment.
    return FindExchangeTransports(SenderCollection(), ReceiverCollection());
}

} // namespace tarn
