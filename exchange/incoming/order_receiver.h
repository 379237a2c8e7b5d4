#pragma once

#include "file_list.h"

#include <exchange/mail/transport_type.h>

#include <documents/store/document_collection.h>
#include <foundation/log/log_file.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarn {

class TCryptoManager;
class TDocImporters;
struct TSignCheck;

// The base of every transport of incoming packages (mail store, POP3, exchange folder, web
// service, one file picked by hand) and the receive run's state: the run's log, its import
// journal ids, its working folders and the files it made. The transports fill the message
// operations; ReceiveDocuments drives them. The importers report through the public log and
// journal operations below.
//
// The registered receivers live from start-up to exit and are reused by every run; a run
// resets what it uses. One run at a time per process (ReceiveDocuments holds a mutex), on the
// calling thread and its data module.
class TOrderReceiver
{
public:
    explicit TOrderReceiver(TTransportType transport);
    virtual ~TOrderReceiver();
    TOrderReceiver(const TOrderReceiver &) = delete;
    TOrderReceiver &operator=(const TOrderReceiver &) = delete;

    TTransportType TransportKind() const { return m_transport; }

    // ---- what importers use ----------------------------------------------------------------
    // A line of the run's log, the action log window and the program log.
    void LogLine(const QString &text);
    // "[Ошибка] " + text; the run's message type becomes an error.
    void LogError(const QString &text);
    // "[Предупреждение] " + text; the run's message type becomes a warning.
    void LogWarning(const QString &text);
    // The same with the text formatted first (LogFormat: %1, %2 ... replaced in one pass).
    template <class... A> void LogLineFmt(const QString &fmt, const A &...args)
    {
        LogLine(LogFormat(fmt, args...));
    }
    template <class... A> void LogErrorFmt(const QString &fmt, const A &...args)
    {
        LogError(LogFormat(fmt, args...));
    }
    template <class... A> void LogWarningFmt(const QString &fmt, const A &...args)
    {
        LogWarning(LogFormat(fmt, args...));
    }
    // One imp_actions row of the run: objectId a package id (isPackage) or an imp_file_id;
    // the name upper-cased (at most 12 characters), a blank text as null (at most 255).
    void AddImportAction(qint64 objectId, bool isPackage, const QString &errorText, bool success,
                         const QString &actionName);
    void AddImportedDocId(int docId) { m_importedDocIds.append(docId); }
    // A file an importer moved out of the run's folders: moved back when the run rolls back,
    // so a package whose import is undone keeps its files for the next run.
    void RecordMovedFile(const QString &source, const QString &target);
    // Documents (transit receipts) to send once the run has committed.
    TDocumentCollection &QueuedDocuments() { return m_queued; }

    // The run's own working folder (inside setting TempDir, made per run), with a trailing "/".
    const QString &TempDir() const { return m_runDir; }
    const QString &BadDocumentsDir() const { return m_badDocumentsDir; }
    const QString &UnknownFilesDir() const { return m_unknownFilesDir; }
    bool AutoExport = false;

    // ---- the run ----------------------------------------------------------------------------
    bool ShowResults = true;
    bool CheckSigns = true;
    const QList<int> &ImportedDocIds() const { return m_importedDocIds; }
    int ProcessedPackagesCount() const { return m_processedPackages; }
    const QStringList &LogLines() const { return m_logLines; }
    // 0 error, 1 warning, 2 plain: the last error or warning logged decides.
    int MessageType() const { return m_messageType; }
    qint64 ImportId() const { return m_importId; }
    int BadMessageCount() const { return m_badMessages; }

    // The crypto manager of the run; unset, the program's.
    void SetCryptoManager(TCryptoManager *crypto) { m_crypto = crypto; }
    // The importers the run asks; unset, the program's.
    void SetImporters(TDocImporters *importers) { m_importers = importers; }

    // ---- what the transports fill ---------------------------------------------------------
    virtual void ListMessages() = 0;
    virtual int GetMessageCount() = 0;
    // Base: an empty line in the run's log.
    virtual void OpenMessage(int index);
    virtual int GetAttachmentCount(int index) = 0;
    // The name as the transport has it; the run reduces it to a plain file name.
    virtual QString GetAttachmentName(int index, int attachment) = 0;
    virtual void SaveAttachment(int index, int attachment, const QString &fileName) = 0;
    // Marks a message handled; final only at CommitMarks.
    virtual void MarkMessageRead(int index) = 0;
    virtual void CommitMarks() = 0;
    virtual void RollbackMarks() = 0;
    virtual void CloseMessages() = 0;
    // The receive settings (folders, addresses); the transports add theirs.
    virtual void LoadParams();
    // LoadParams and the crypto session; false after its own message when the run cannot go on.
    virtual bool Initialize();

    // Runs the package pipeline on one message's (saved, received) pairs.
    virtual void ProcessPackages(TFileList &files);
    // The depository's detached signature of fileName; errorText and signedByOwn as found.
    virtual bool CheckDepositorySign(const QString &fileName, QString &errorText,
                                     bool &signedByOwn);

protected:
    TCryptoManager &Crypto() const;
    bool ShowLogWindow = true;
    QString DepositoryAddress;
    QString AdditionalAddress;
    bool KeysChecked = false;

    // The receive settings' folders without the crypto session (the file receiver's start).
    void LoadFolders();

private:
    friend class TReceiveRun;
    friend class TPackageProcessor;

    // A package whose importer raised: parked after the run rolled back.
    struct TPoisonPackage
    {
        int Message = -1;
        QString SavedFile;
        QString ReceivedName;
        QString Hash;
        QString Error;
    };

    TTransportType m_transport;
    TCryptoManager *m_crypto = nullptr;     // not owned
    TDocImporters *m_importers = nullptr;   // not owned
    QString m_runDir;
    QString m_tempRoot;
    QString m_badDocumentsDir;
    QString m_unknownFilesDir;
    QStringList m_logLines;
    QList<int> m_importedDocIds;
    TDocumentCollection m_queued;
    std::vector<std::pair<QString, QString>> m_movedFiles;
    int m_messageType = 2;
    int m_processedPackages = 0;
    int m_badMessages = 0;
    bool m_keepUnread = false;
    qint64 m_importId = 0;
    qint64 m_packageId = 0;
    qint64 m_fileId = 0;
    qint64 m_impFileId = 0;
    int m_currentMessage = -1;
    int m_packageCount = 0;
    QString m_packageName;
    std::unique_ptr<TPoisonPackage> m_poison;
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

// The user's receive: with setting ImportViaMailAndFolders the mail store's and then the
// exchange folder's receiver each run; otherwise the active receiver, when there is one.
void ReceiveFromConfiguredTransports(const TReceiverCollection &receivers = ReceiverCollection());

// Called by every run right after its commit, before the marks are made final; for tests that
// stop the process there. Empty by default.
void SetReceiveRunCommittedHook(std::function<void()> hook);

// One receive run under the lock RECEIVE_SEND in one transaction. Raises what a step raised,
// after rolling back (a package whose importer raised is then parked; see the .cpp).
void ReceiveDocuments(TOrderReceiver &receiver);

} // namespace tarn
