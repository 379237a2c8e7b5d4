#pragma once

#include <exchange/incoming/order_receiver.h>

namespace tarn {

// The user's "Получить документы": for each configured receiver (ConfiguredReceivers) one
// receive run (TReceiveRun), prepared on the GUI thread (the lock, the transport's settings, the
// crypto session with its password prompt), worked on a worker behind the progress window with
// its "Отмена" while the program keeps painting and answering, and reported afterwards (its
// warnings, then its closing box). A cancel stops before the next message and leaves the next
// receivers unread. GUI thread; throws what a run raised, and ERefusal naming setting
// ExchangeMethod when no receiver is configured.
void ReceiveWithProgress(const TReceiverCollection &receivers = ReceiverCollection());

} // namespace tarn
