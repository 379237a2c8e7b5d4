/*
 * Connects the document workflow to the program's real crypto, export, transit and transport
 * subsystems through four small adapters. They look up the installed services anew on each call
 * instead of caching them, so a part made early works with whatever is installed when it is used.
 * The one thing kept between calls is the send function, which the caller passes to the factory
 * and the sending adapter then holds.
 */
#include "workstation_parts.h"

#include <crypto/crypto_registration.h>
#include <crypto/verba_library.h>
#include <exchange/outgoing/doc_exporters.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/tranzit_processor.h>
#include <platform/core/exceptions.h>
#include <xml/templates/doc_to_xml_file.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

class TInstalledCrypto final : public IWorkflowCrypto
{
public:
    // The pointer is borrowed: CryptoServices() keeps ownership, so callers must not delete it.
    ICryptoManager *Manager() override { return CryptoServices().CryptoManager.get(); }
    IOrderSigner *OrderSigner() override { return CryptoServices().OrderSigner.get(); }
    int LibraryErrorCode() override { return LastVerbaResult(); }
    QString LibraryErrorText() override { return GetVerbaErrorText(); }
};

class TTemplateXmlExport final : public IDocXmlExport
{
public:
    QString ExportFileName(int docId) override
    {
        return GetDocExporters().GetExportFileName(docId);
    }
    void WriteXml(int docId, const QString &fileName) override
    {
        DocToXMLFile(docId, fileName, false);
    }
};

class TProcessorTranzitFiles final : public ITranzitFiles
{
public:
    std::function<void()> Prepare(int docId, bool keepSignature) override
    {
        TCryptoManager *crypto = CryptoManager();
        // PrepareFiles takes the manager by reference, so a null one has to be stopped here,
        // before any file is touched.
        if (!crypto)
            throw Exception(u"Криптографическая подсистема не подключена"_s);
        // The processor is a temporary destroyed when this statement ends, while the step it
        // returns is run later, so that step must not refer back to it.
        return TTranzitProcessor(docId).PrepareFiles(*crypto, keepSignature);
    }
    void DeletePrepared(int docId) override { TTranzitProcessor(docId).DeletePreparedFiles(); }
};

class TActiveTransportSending final : public IPackageSending
{
public:
    explicit TActiveTransportSending(TSendFilesRun sendFiles)
        : m_sendFiles(std::move(sendFiles))
    {}
    IOrderSender *ActiveSender() override { return GetActiveSender(); }
    void SendFiles(IOrderSender &sender, const QStringList &files) override
    {
        // The send function needs a TOrderSender, but the interface hands over any IOrderSender;
        // one of another class gives null here and ends in an exception naming the transport, with
        // nothing sent.
        auto *orderSender = dynamic_cast<TOrderSender *>(&sender);
        if (!orderSender)
            throw Exception(u"Способ отправки «%1» не умеет отправлять пакеты"_s.arg(
                sender.TransportName()));
        m_sendFiles(*orderSender, files);
    }

private:
    TSendFilesRun m_sendFiles;
};

} // namespace

TDocWorkflowParts MakeWorkstationWorkflowParts(TSendFilesRun sendFiles)
{
    TDocWorkflowParts parts;
    parts.Crypto = std::make_unique<TInstalledCrypto>();
    parts.XmlExport = std::make_unique<TTemplateXmlExport>();
    parts.TranzitFiles = std::make_unique<TProcessorTranzitFiles>();
    parts.Sending = std::make_unique<TActiveTransportSending>(std::move(sendFiles));
    return parts;
}

} // namespace tarn
