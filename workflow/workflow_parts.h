#pragma once

#include <crypto/crypto_services.h>
#include <exchange/outgoing/order_sender.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarn {

// What the document workflow needs of the crypto, XML and exchange subsystems below it, handed
// to TDocWorkflow when it is made: the program's parts are those of workstation_parts.h, a
// test's are fakes. Each may be called on any thread the workflow runs on.

// The crypto session documents are signed with.
class IWorkflowCrypto
{
public:
    virtual ~IWorkflowCrypto() = default;
    // The installed crypto manager and order signer; null when the crypto subsystem has none.
    virtual ICryptoManager *Manager() = 0;
    virtual IOrderSigner *OrderSigner() = 0;
    // The code and text of the second crypto library's last result, for a failed start.
    virtual int LibraryErrorCode() = 0;
    virtual QString LibraryErrorText() = 0;
};

// An order written as XML under the name the exchange exports it with.
class IDocXmlExport
{
public:
    virtual ~IDocXmlExport() = default;
    // The exporter's file name of the document (may carry folders); empty when none exports it.
    virtual QString ExportFileName(int docId) = 0;
    virtual void WriteXml(int docId, const QString &fileName) = 0;
};

// The files of transit documents, which the exchange's transit processor makes.
class ITranzitFiles
{
public:
    virtual ~ITranzitFiles() = default;
    // Signs the document's files and draws their send names, writing nothing to the database;
    // keepSignature keeps a signature its DOC.XML has. The step returned stores and registers
    // the files inside the signing transaction.
    virtual std::function<void()> Prepare(int docId, bool keepSignature) = 0;
    // Deletes the prepared files of a document that returns to editing.
    virtual void DeletePrepared(int docId) = 0;
};

// Ready packages sent again through the active transport.
class IPackageSending
{
public:
    virtual ~IPackageSending() = default;
    // The transport named by setting ExchangeMethod; null when none is registered under it.
    virtual IOrderSender *ActiveSender() = 0;
    // Sends the files as they are through sender under the send/receive lock.
    virtual void SendFiles(IOrderSender &sender, const QStringList &files) = 0;
};

struct TDocWorkflowParts
{
    std::unique_ptr<IWorkflowCrypto> Crypto;
    std::unique_ptr<IDocXmlExport> XmlExport;
    std::unique_ptr<ITranzitFiles> TranzitFiles;
    std::unique_ptr<IPackageSending> Sending;
};

} // namespace tarn
