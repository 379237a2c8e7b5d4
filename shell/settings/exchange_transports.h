#pragma once

namespace tarn {

class TDirOrderReceiver;
class TDirOrderSender;
class TMapiOrderSender;
class TOrderSender;
class TPOP3OrderReceiver;
class TReceiverCollection;
class TSMTPOrderSender;
class TSenderCollection;
class TWSOrderSender;

// The registered transports whose settings the page "Ввод - вывод" and the mail settings
// window edit. Each is the first of its class in the registries; null when none is
// registered. None is owned: the registries keep them for the life of the program.
struct TExchangeTransports
{
    TMapiOrderSender *ProfileSender = nullptr;
    TDirOrderSender *FolderSender = nullptr;
    TSMTPOrderSender *SmtpSender = nullptr;
    TWSOrderSender *WebSender = nullptr;
    TDirOrderReceiver *FolderReceiver = nullptr;
    TPOP3OrderReceiver *Pop3Receiver = nullptr;
};

TExchangeTransports FindExchangeTransports(const TSenderCollection &senders,
                                           const TReceiverCollection &receivers);
// The same in the program's registries.
TExchangeTransports FindExchangeTransports();

} // namespace tarn
