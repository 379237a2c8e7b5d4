/*
 * Runs units of background exchange and reports how they went. SetActive prepares a unit. Execute
 * then makes one run between DoBegin and DoEnd and turns a std::exception into DoError with a
 * numeric code. The sending and receiving units pass their work through TRepeatedRefusal, which
 * can swallow a lock refusal before Execute sees it. Events take two ways: straight to the handler
 * on the reporting thread, and as a queued call to the waiter, whose own handlers then run for the
 * same event.
 */
#include "exchanger.h"

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <documents/store/doc_rows.h>
#include <documents/store/document_collection.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/webservice/ws_errors.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QList>
#include <QScopeGuard>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int ExchangeErrorCode(const std::exception_ptr &error)
{
    // Rethrowing lets the catch clauses pick the code by exception type. A null pointer throws
    // nothing and ends as 0.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const WSException &e) {
        return e.ErrorCode();
    } catch (const ELockException &) {
        return kExchangeLockRefused;
    } catch (const EDatabaseError &e) {
        // The order matters: IsAccessLost asks on the calling thread's connection, so a dropped
        // connection is ruled out first. A refusal that leaves the access standing is what remains
        // for the last test.
        if (e.ConnectionLost())
            return kExchangeConnectionLost;
        if (IsAccessLost(e))
            return kExchangeAccessLost;
        if (IsAccessRefusal(e))
            return kExchangeRightRefused;
    } catch (...) {
    }
    // Reached by database errors that matched no test above and by exceptions of other types. If
    // this thread's connection is gone, the loss is taken as the cause, so call this on the thread
    // where the failure happened.
    return error && ThreadConnectionLost() ? kExchangeConnectionLost : 0;
}

// ---- TExchangerEvents

void TExchangerEvents::DoBegin(const QString &exchanger)
{
    if (OnBegin)
        OnBegin(exchanger);
    // The window is also the context object of the call, so Qt drops the queued call if the window
    // is destroyed before it runs.
    if (TExchangerEventsWaiter *window = m_window)
        QMetaObject::invokeMethod(
            window, [window, exchanger] { window->DoBegin(exchanger); }, Qt::QueuedConnection);
}

void TExchangerEvents::DoEnd(const QString &exchanger)
{
    if (OnEnd)
        OnEnd(exchanger);
    if (TExchangerEventsWaiter *window = m_window)
        QMetaObject::invokeMethod(
            window, [window, exchanger] { window->DoEnd(exchanger); }, Qt::QueuedConnection);
}

void TExchangerEvents::DoError(const QString &exchanger, const QString &text, int errorCode)
{
    DoText(exchanger, text);
    if (OnError)
        OnError(exchanger, text, errorCode);
    if (TExchangerEventsWaiter *window = m_window)
        QMetaObject::invokeMethod(
            window,
            [window, exchanger, text, errorCode] { window->DoError(exchanger, text, errorCode); },
            Qt::QueuedConnection);
}

void TExchangerEvents::DoCount(const QString &exchanger, int count)
{
    if (OnCount)
        OnCount(exchanger, count);
    if (TExchangerEventsWaiter *window = m_window)
        QMetaObject::invokeMethod(
            window, [window, exchanger, count] { window->DoCount(exchanger, count); },
            Qt::QueuedConnection);
}

void TExchangerEvents::DoText(const QString &exchanger, const QString &text)
{
    if (OnText)
        OnText(exchanger, text);
    if (TExchangerEventsWaiter *window = m_window)
        QMetaObject::invokeMethod(
            window, [window, exchanger, text] { window->DoText(exchanger, text); },
            Qt::QueuedConnection);
}

TExchangerEventsWaiter::TExchangerEventsWaiter(QObject *parent)
    : QObject(parent)
{}

TExchangerEventsWaiter::~TExchangerEventsWaiter() = default;

// ---- TCustomExchanger

TCustomExchanger::TCustomExchanger()
    : m_events(std::make_unique<TExchangerEvents>())
{}

TCustomExchanger::TCustomExchanger(TExchangerEventsWaiter *window)
    : TCustomExchanger()
{
    m_events->SetWindow(window);
}

TCustomExchanger::~TCustomExchanger() = default;

void TCustomExchanger::SetActive(bool value)
{
    if (value == m_active)
        return;
    if (value)
        Activate();
    else
        Deactivate();
    // Set last, so a throw above skips it; during Activate or Deactivate, Active() still gives the
    // old value.
    m_active = value;
}

void TCustomExchanger::Execute()
{
    if (!m_active)
        return;
    const QString name = Name();
    m_events->DoBegin(name);
    try {
        ExecuteEx();
    } catch (const std::exception &e) {
        // The code is worked out inside the handler, where std::current_exception still refers to
        // this failure, and on the thread that made the run.
        m_events->DoError(name, QString::fromUtf8(e.what()),
                          ExchangeErrorCode(std::current_exception()));
    }
    // Sent after a failure too: the monitor clears its failure mark at begin, sets it on an error
    // and reads it at end, so the three must keep this order.
    m_events->DoEnd(name);
}

void TCustomExchanger::Activate()
{
    TCryptoManager *crypto = CryptoManager();
    if (!crypto)
        throw Exception(u"Криптографическая подсистема не подключена"_s);
    crypto->CheckKeys(true);
}

// ---- the online sender and receiver

void TRepeatedRefusal::Run(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ELockException &e) {
        // The exchange stores the new message and yields the previous one for the comparison. With
        // refusals A, A, B, A in successive runs, the first A, B and the last A are passed on, and
        // only the second A is swallowed. Execute then sees a normal return and reports no error.
        if (e.Message() == std::exchange(m_last, e.Message())) {
            WriteLog(u"online: та же блокировка, сообщение не повторяется: "_s + e.Message());
            return;
        }
        throw;
    } catch (...) {
        // Any other failure also breaks the series, so the same lock refusal after it is told
        // again.
        m_last.clear();
        throw;
    }
    m_last.clear();
}

QString TOnlineSender::Name() const
{
    return u"TOnlineSender"_s;
}

TOrderSender *TOnlineSender::ActiveSender() const
{
    return m_sender ? m_sender : GetActiveSender();
}

void TOnlineSender::ExecuteEx()
{
    m_refusal.Run([this] { send(); });
}

void TOnlineSender::send()
{
    TOrderSender *sender = ActiveSender();
    TDocumentCollection docs;
    GetDocumentsToSend(docs);
    // With nothing to send, the turn ends without a text or a count event.
    if (docs.Count() == 0)
        return;
    QList<int> docIds;
    for (int i = 0; i < docs.Count(); ++i)
        docIds << docs.Items(i).DocId();
    TSendRun run(sender, docs, {}, false);
    // A document that stays out turn after turn (held elsewhere, say) is told once.
    run.SetRepeatedCause(&m_lastLeftOut);
    if (run.Prepare()) {
        run.Run();
        run.Report();
    }
    // The run takes the documents out of the collection as it goes, so the count is read from
    // the store: the documents that left SEND were handed over.
    int handedOver = 0;
    for (const int docId : docIds) {
        // Any status other than SEND counts. If three documents were waiting and one is still in
        // SEND after the run, the count is 2.
        if (GetDocStatusName(docId) != u"SEND"_s)
            ++handedOver;
    }
    Events().DoText(Name(), u"PrepareSenderAndSend: ProcessedPackagesCount=%1"_s.arg(handedOver));
    Events().DoCount(Name(), handedOver);
}

QString TOnlineReceiver::Name() const
{
    return u"TOnlineReceiver"_s;
}

TOrderReceiver &TOnlineReceiver::ActiveReceiver() const
{
    TOrderReceiver *receiver = m_receiver ? m_receiver : GetActiveReceiver();
    if (!receiver)
        throw ERefusal(u"Не найден способ получения «%1» (параметр ExchangeMethod)."_s.arg(
            ExchangeMethod()));
    return *receiver;
}

void TOnlineReceiver::ExecuteEx()
{
    m_refusal.Run([this] { receive(); });
}

void TOnlineReceiver::receive()
{
    TOrderReceiver &receiver = ActiveReceiver();
    // The receiver is the program's: the flag holds for this run only.
    const bool autoExport = std::exchange(receiver.AutoExport, AutoExport);
    // Restores the receiver's former flag even when ReceiveDocuments throws.
    const auto restore = qScopeGuard([&receiver, autoExport] { receiver.AutoExport = autoExport; });
    const TReceiveResult result = ReceiveDocuments(receiver);
    Events().DoText(Name(),
                    u"ReceiveDocs: ProcessedPackagesCount=%1"_s.arg(result.HandedOverPackages()));
    Events().DoCount(Name(), result.HandedOverPackages());
}

} // namespace tarn
