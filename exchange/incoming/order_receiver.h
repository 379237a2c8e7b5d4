#pragma once

#include <exchange/mail/transport_type.h>

#include <QString>

#include <memory>
#include <vector>

namespace tarn {

class TCryptoManager;
class TDocImporters;
class TReceiveContext;

// The base of every transport of incoming packages (mail store, POP3, exchange folder, web
// service, one file picked by hand): the message operations and the transport's settings. The
// transports fill the operations; a receive run (TReceiveRun) drives them and keeps its own
// state in a TReceiveContext, whose log the transport writes to while the run lasts.
//
// The registered receivers live from start-up to exit and are reused by every run. One run at
// a time per process (the run holds a mutex). Initialize runs on the thread that prepares the
// run (the GUI thread for the user's receive: it may ask for the crypto password); the message
// operations on the run's thread, which may be a worker.
class TOrderReceiver
{
public:
    explicit TOrderReceiver(TTransportType transport);
    virtual ~TOrderReceiver();
    TOrderReceiver(const TOrderReceiver &) = delete;
    TOrderReceiver &operator=(const TOrderReceiver &) = delete;

    TTransportType TransportKind() const { return m_transport; }

    // The closing boxes of the run (in the user's mode on the GUI thread).
    bool ShowResults = true;
    // The depository's signature is checked on every received file (not for files by hand).
    bool CheckSigns = true;
    // What the runs import is also queued for the automatic export (pg_exports).
    bool AutoExport = false;
    // Received lines also go to the action log window.
    bool ShowLogWindow() const { return m_showLogWindow; }

    // The crypto manager of the run; unset, the program's.
    void SetCryptoManager(TCryptoManager *crypto) { m_crypto = crypto; }
    TCryptoManager &Crypto() const;
    // The importers the run asks; unset, the program's.
    void SetImporters(TDocImporters *importers) { m_importers = importers; }
    TDocImporters &Importers() const;
    // The run whose log the transport writes to; null between runs.
    void SetContext(TReceiveContext *context) { m_context = context; }

    // ---- what the transports fill ---------------------------------------------------------
    virtual void ListMessages() = 0;
    virtual int GetMessageCount() = 0;
    // Base: an empty line in the run's log.
    virtual void OpenMessage(int index);
    virtual int GetAttachmentCount(int index) = 0;
    // The name as the transport has it; the run reduces it to a plain file name.
    virtual QString GetAttachmentName(int index, int attachment) = 0;
    // The attachment's size in bytes before it is saved; -1 (the base) when the transport
    // cannot tell without reading it.
    virtual qint64 GetAttachmentSize(int index, int attachment);
    virtual void SaveAttachment(int index, int attachment, const QString &fileName) = 0;
    // Puts the attachment, unread by the run, at target (a refused package parked): the base
    // saves it there; a transport whose attachment is a file moves it. Returns the path it was
    // moved from (the run puts it back there if the run is undone), empty for a copy.
    virtual QString ParkAttachment(int index, int attachment, const QString &target);
    // Marks a message handled; final only at CommitMarks.
    virtual void MarkMessageRead(int index) = 0;
    // After MarkMessageRead: every package of the message was taken by an importer. Base:
    // nothing more than the mark.
    virtual void MarkMessageImported(int index);
    // Makes the marks final; throws when some could not be (the run reports it, and the
    // import journal keeps the run's packages from being taken twice).
    virtual void CommitMarks() = 0;
    virtual void RollbackMarks() = 0;
    virtual void CloseMessages() = 0;
    // The receive settings (addresses, the log window); the transports add theirs.
    virtual void LoadParams();
    // LoadParams and the crypto session; false after its own message when the run cannot go on.
    virtual bool Initialize();

protected:
    // A line of the current run's log (the program log between runs).
    void LogLine(const QString &text);

    QString m_depositoryAddress;
    QString m_additionalAddress;

private:
    TTransportType m_transport;
    TCryptoManager *m_crypto = nullptr;   // not owned
    TDocImporters *m_importers = nullptr; // not owned
    TReceiveContext *m_context = nullptr; // not owned
    bool m_showLogWindow = true;
    bool m_keysChecked = false;
};

// The receivers in their fixed order (mail store, folder, POP3, web); owns them.
class TReceiverCollection final
{
public:
    TReceiverCollection();
    ~TReceiverCollection();
    TReceiverCollection(const TReceiverCollection &) = delete;
    TReceiverCollection &operator=(const TReceiverCollection &) = delete;

    TOrderReceiver &Add(std::unique_ptr<TOrderReceiver> receiver);
    int Count() const { return int(m_receivers.size()); }
    TOrderReceiver &Items(int index) const { return *m_receivers.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TOrderReceiver>> m_receivers;
};

// The program's registry.
TReceiverCollection &ReceiverCollection();

// The first receiver whose transport name equals setting ExchangeMethod, case ignored; null
// when none does.
TOrderReceiver *GetActiveReceiver(const TReceiverCollection &receivers = ReceiverCollection());

// The receiver of the first transport of kind in receivers; null when none is registered.
TOrderReceiver *FindReceiver(TTransportType kind,
                             const TReceiverCollection &receivers = ReceiverCollection());

// The receivers the user's receive runs, in order: with setting ImportViaMailAndFolders the mail
// store's and then the exchange folder's; otherwise the active receiver, when there is one.
std::vector<TOrderReceiver *>
ConfiguredReceivers(const TReceiverCollection &receivers = ReceiverCollection());

// The user's receive on the calling thread: one run (ReceiveDocuments) of each configured
// receiver.
void ReceiveFromConfiguredTransports(const TReceiverCollection &receivers = ReceiverCollection());

} // namespace tarn
