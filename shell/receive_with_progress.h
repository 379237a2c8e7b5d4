#pragma once

#include <exchange/incoming/order_receiver.h>

#include <functional>

namespace tarn {

// The user's "Получить документы": for each configured receiver (ConfiguredReceivers) one
// receive run (TReceiveRun), prepared on the GUI thread (the lock, the transport's settings, the
// crypto session with its password prompt), worked on a worker behind the progress window with
// its "Отмена" while the program keeps painting and answering, and reported afterwards (its
// warnings, then its closing box). received, when given, runs after each run and before its
// report, so that the window behind the box already shows what the run took in. A cancel stops
// before the next message and leaves the next receivers unread. GUI thread; throws what a run
// raised, and ERefusal naming setting ExchangeMethod when no receiver is configured.
void ReceiveWithProgress(const std::function<void()> &received = {},
                         const TReceiverCollection &receivers = ReceiverCollection());

} // namespace tarn
