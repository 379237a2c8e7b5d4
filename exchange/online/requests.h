#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tarn {

class TSenderCollection;
class TXMLDocHelper;

// The two questions the workstation asks the depository: the execution state of its accepted
// orders and the certificates of the transit participants. The order-state question goes
// online through the web service when that is the active transport; otherwise a question is a
// small XML file filed as a document of type FILES and prepared for sending, so the next send
// run carries it.
enum class TRequestKind { OrderState = 0, Certificates = 1 };

// One request file: an XML document with its root (Windows-1251 header, no DOCTYPE), filled
// and saved by Prepare into a private folder of its own under the name the depository expects
// ("request.xml", "cert_request.xml"), so two threads filing at once never share a file.
class TRequestFile
{
public:
    virtual ~TRequestFile();
    TRequestFile(const TRequestFile &) = delete;
    TRequestFile &operator=(const TRequestFile &) = delete;

    // The file object of kind (0 or 1); any other throws Exception
    // "TRequestFile.CreateRequestFile: ambiguous RequestType".
    static std::unique_ptr<TRequestFile> CreateRequestFile(int kind);

    // Fills the document and saves it; the saved file's path, or empty when nothing is to be
    // sent (no rows, or the user declined). The file lives until the object goes.
    virtual QString Prepare() = 0;
    // The order descriptor of the request document.
    virtual int OrderDescId() const = 0;

protected:
    explicit TRequestFile(const QString &rootName);
    TXMLDocHelper &Doc() const { return *m_doc; }
    // Saves the document as fileName in the object's private folder; its path.
    QString Save(const QString &fileName);

private:
    std::unique_ptr<TXMLDocHelper> m_doc;
    struct TFolder;
    std::unique_ptr<TFolder> m_folder;
};

// request.xml: one doc per accepted order (registration number and date-time, depositor and
// counterparty codes).
class TOrderStateRequestFile final : public TRequestFile
{
public:
    TOrderStateRequestFile();
    QString Prepare() override;
    int OrderDescId() const override { return 208; }
};

// cert_request.xml: one contrag_c per transit participant. Asks in every mode, since only a
// window starts it.
class TCertificateRequestFile final : public TRequestFile
{
public:
    TCertificateRequestFile();
    QString Prepare() override;
    int OrderDescId() const override { return 209; }
};

// What a request needs of the workflow above the exchange: input done, checking and signing of
// the filed document as the user's rights allow (the workflow's PrepareToSend).
struct TRequestParts
{
    std::function<bool(int docId)> PrepareToSend;
};

// One request of a kind, run once. Calling thread's data module; boxes only in the exchange
// mode USER, system messages in the background modes.
class TTarnRequest
{
public:
    // senders: where the active transport is looked up.
    TTarnRequest(int kind, TRequestParts parts, const TSenderCollection &senders);
    ~TTarnRequest();
    TTarnRequest(const TTarnRequest &) = delete;
    TTarnRequest &operator=(const TTarnRequest &) = delete;

    // The order state through the web service when it is the active transport; otherwise the
    // request file prepared and filed as a document.
    void Execute();
    // Files the prepared file as a FILES document in EDIT of the kind's descriptor, in one
    // transaction, then prepares it for sending; a refusal keeps the document and reports the
    // missing rights. The new document's id.
    int SendAsDocument(const QString &fileName);

private:
    void onlineOrderState();

    int m_kind;
    TRequestParts m_parts;
    const TSenderCollection &m_senders;
    std::unique_ptr<TRequestFile> m_file;
};

// Runs one request of the kind with the parts installed by RegisterRequests; exceptions
// propagate. Without installed parts it refuses with Exception.
void SendRequest(int kind);

// Installs the requests with the workflow's preparation, for SendRequest and the background
// mode's order-state request. Called by the composition root.
void RegisterRequests(TRequestParts parts);

} // namespace tarn
