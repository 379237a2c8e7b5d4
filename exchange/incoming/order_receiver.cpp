/*
 * Supplies the behaviour shared by the transports of incoming packages and the registry that
 * decides which of them a receive runs. Initialize reloads the settings through the virtual
 * LoadParams, then prepares crypto, and its result says whether the run can go on. Settings pick
 * receivers from the registry by transport kind, and ReceiveFromConfiguredTransports passes them
 * to ReceiveDocuments one after another.
 */
#include "order_receiver.h"

#include "receive_context.h"
#include "receive_run.h"

#include <exchange/importers/doc_importers.h>

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderReceiver::TOrderReceiver(TTransportType transport)
    : m_transport(transport)
{}

TOrderReceiver::~TOrderReceiver() = default;

TCryptoManager &TOrderReceiver::Crypto() const
{
    // Looked up on each call, so a manager set later takes effect at once. With neither manager
    // present this throws, which Initialize turns into a warning and false.
    TCryptoManager *crypto = m_crypto ? m_crypto : CryptoManager();
    if (!crypto)
        throw Exception(u"Криптографическая подсистема не подключена"_s);
    return *crypto;
}

TDocImporters &TOrderReceiver::Importers() const
{
    return m_importers ? *m_importers : DocImporters();
}

void TOrderReceiver::LogLine(const QString &text)
{
    if (m_context)
        m_context->LogLine(text);
    else
        WriteLog(text);
}

void TOrderReceiver::OpenMessage(int)
{
    LogLine(QString());
}

qint64 TOrderReceiver::GetAttachmentSize(int, int)
{
    return -1;
}

void TOrderReceiver::MarkMessageImported(int) {}

QString TOrderReceiver::ParkAttachment(int index, int attachment, const QString &target)
{
    SaveAttachment(index, attachment, target);
    return {};
}

void TOrderReceiver::LoadParams()
{
    WriteLog(u"TOrderReceiver.LoadParams"_s);
    const TParamStore &settings = *SettingsStore();
    // A setting never stored reads as empty and counts as on; only a stored value that reads as
    // false hides the window.
    m_showLogWindow =
        settings.GetStr(u"ShowLogWindow"_s).isEmpty() || settings.GetBool(u"ShowLogWindow"_s);
    m_depositoryAddress = settings.GetStr(u"MAILER_QVTADDRESS"_s);
    // With the switch off the address becomes empty even if one is stored, so a reload also drops
    // the one used before.
    m_additionalAddress = settings.GetBool(u"MAILER_USEADDITIONALADDRESS"_s)
                              ? settings.GetStr(u"MAILER_ADDQVTADDR"_s)
                              : QString();
}

bool TOrderReceiver::Initialize()
{
    WriteLog(u"TOrderReceiver.Initialize"_s);
    LoadParams();
    try {
        TCryptoManager &crypto = Crypto();
        crypto.Initialize(IsGuiThread(), false);
        // Set only after CheckKeys returns: a check that throws is repeated at the next
        // Initialize, a passed one is not repeated for this receiver.
        if (!m_keysChecked) {
            crypto.CheckKeys(true);
            m_keysChecked = true;
        }
    } catch (const EAbort &) {
        // An abort ends the preparation without a warning, unlike the other errors below.
        return false;
    } catch (const EDatabaseError &) {
        // The database's own failure (a connection lost, a refusal that may be the end of the
        // user's access) is said by the window as what it is.
        throw;
    } catch (const Exception &e) {
        LogWarningMsg(e.Message());
        return false;
    }
    // Outside the try block, so an exception from the update reaches the caller instead of
    // becoming a warning.
    if (Crypto().CrlUpdateMode() == 2 && !Crypto().UpdateCRLs(true))
        return false;
    return true;
}

// ---- the registry -------------------------------------------------------------------------

TReceiverCollection::TReceiverCollection() = default;

TReceiverCollection::~TReceiverCollection()
{
    // Destroys the receivers in reverse order of their adding.
    while (!m_receivers.empty())
        m_receivers.pop_back();
}

TOrderReceiver &TReceiverCollection::Add(std::unique_ptr<TOrderReceiver> receiver)
{
    Q_ASSERT(receiver);
    m_receivers.push_back(std::move(receiver));
    // The reference survives later additions: the vector may move its pointers, but the receivers
    // stay in place.
    return *m_receivers.back();
}

TReceiverCollection &ReceiverCollection()
{
    static TReceiverCollection receivers;
    return receivers;
}

TOrderReceiver *GetActiveReceiver(const TReceiverCollection &receivers)
{
    const std::optional<TTransportType> kind = TransportTypeByName(ExchangeMethod());
    // Null both for an unknown transport name and for a known one with no registered receiver.
    return kind ? FindReceiver(*kind, receivers) : nullptr;
}

TOrderReceiver *FindReceiver(TTransportType kind, const TReceiverCollection &receivers)
{
    for (int i = 0; i < receivers.Count(); ++i) {
        if (receivers.Items(i).TransportKind() == kind)
            return &receivers.Items(i);
    }
    return nullptr;
}

std::vector<TOrderReceiver *> ConfiguredReceivers(const TReceiverCollection &receivers)
{
    std::vector<TOrderReceiver *> found;
    // In this mode ExchangeMethod is not consulted: an unregistered transport is skipped, and the
    // list may be empty.
    if (SettingsStore()->GetBool(u"ImportViaMailAndFolders"_s)) {
        for (TTransportType kind : {TTransportType::MAPI, TTransportType::CommFolders}) {
            if (TOrderReceiver *receiver = FindReceiver(kind, receivers))
                found.push_back(receiver);
        }
    } else if (TOrderReceiver *receiver = GetActiveReceiver(receivers)) {
        found.push_back(receiver);
    }
    return found;
}

void ReceiveFromConfiguredTransports(const TReceiverCollection &receivers)
{
    // An exception leaving one run keeps the receivers after it from running.
    for (TOrderReceiver *receiver : ConfiguredReceivers(receivers))
        ReceiveDocuments(*receiver);
}

} // namespace tarn
