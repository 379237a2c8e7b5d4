#pragma once

#include "doc_exporters.h"

#include <exchange/mail/transport_type.h>

#include <documents/store/document_collection.h>
#include <foundation/services/oper_mode.h>
#include <platform/core/exceptions.h>

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarn {

class TCryptoManager;
class TLock;
class TSavepointScope;
class TTransactionScope;
class TWorkControl;
enum class TDocTransition : quint8;

// A failure of a transport or of the sender's preparation; code 0 is the failed key check,
// which is a refusal when what it met was one (a wrong password, a key missing).
class ESenderError : public Exception
{
public:
    ESenderError(QString message, int code, bool refusal = false,
                 std::source_location where = std::source_location::current());
    int Code() const { return m_code; }
    QString ClassName() const override;
    bool IsRefusal() const override { return m_refusal; }

private:
    int m_code;
    bool m_refusal;
};

[[noreturn]] void RaiseSenderError(const QString &message, int code);

// The move of a document in SEND once its package has left through a transport.
TDocTransition SentDocTransition(TTransportType transport, TDocType docType);

// One transport of outgoing packages (mail, exchange folders, web service), as the workflow's
// sending part names it.
class IOrderSender
{
public:
    virtual ~IOrderSender() = default;
    virtual QString TransportName() const = 0;
};

// The base of every transport of outgoing packages: the send run's documents become packages
// (the exporters), the transport hands them over (TransmitFiles), and the documents move on.
// One instance per transport for the program; a run uses it on the calling thread.
class TOrderSender : public IOrderSender
{
public:
    explicit TOrderSender(TTransportType transport);
    ~TOrderSender() override;
    Q_DISABLE_COPY_MOVE(TOrderSender)

    QString TransportName() const override;
    TTransportType TransportKind() const { return m_transport; }

    // The transport's parameters into the send log; the base writes nothing.
    virtual void WriteParams();
    // One send of documents: prepare, filter and export, then in one transaction store the
    // packages, transmit and move the documents on. When the transmission fails after some
    // packages left, those stay stored and their documents moved (committed) and the rest is
    // undone before the failure is passed on.
    // The run's work is named "Отправка документов № <the send's number>" (TWorkNameScope) for
    // the words of a COMMIT lost on the way.
    virtual void SendDocs(TDocumentCollection &docs);
    // Hands the files to the transport, inside the run's transaction. The base refuses an empty
    // or missing file; a transport calls it first and then PackageLeft for each package it has
    // handed over (a transport that sends all in one message, once for each after that message
    // went). A transport that keeps what it handed over invisible until the packages are stored
    // shows it, or drops it, once the server has said whether the transaction was stored
    // (AfterTransactionSettles), which may be after the run's end when its COMMIT's answer was
    // lost.
    virtual void TransmitFiles(const QStringList &files);
    // The key check (ESenderError with code 0 when it fails) and the report folder.
    virtual void Initialize();
    // The settings, the transport's own last; missing depository keys end the run silently
    // after their warning.
    virtual void LoadParams();
    // Only the transport's own settings: what the settings dialog edits, read without the
    // run's key check. Nothing here.
    virtual void LoadTransportParams() {}
    virtual void SaveParams() = 0;

    // A line of the send log, also to the program log and the action log window.
    void AddLogLine(const QString &line);
    void ClearSendLog() { m_sendLog.clear(); }
    const QStringList &SendLog() const { return m_sendLog; }
    const QString &SendLogFile() const { return m_sendLogFile; }

    // The crypto manager the exports use; unset, the program's.
    void SetCryptoManager(TCryptoManager *crypto) { m_crypto = crypto; }
    // The cancel and progress of the run under way (TSendRun sets it for the run); null: none.
    void SetWorkControl(const TWorkControl *control) { m_control = control; }

    bool TestMessage = false;
    bool ShowResult = true;
    bool PackagesSent() const { return m_packagesSent; }
    // Documents of the last send left out once claimed: no longer kept in work (deleted,
    // archived) or no longer in a status a send carries; NotSendable names each and why.
    const QList<int> &SkippedDocuments() const { return m_skipped; }
    const QStringList &NotSendable() const { return m_notSendable; }
    // Whether one of them was deleted or archived rather than moved on or back.
    bool SkippedOutOfWork() const { return m_skippedOutOfWork; }
    // Documents of the last send left out because another workstation held them: one line
    // each, naming the document and the holder.
    const QStringList &HeldElsewhere() const { return m_heldElsewhere; }
    // The documents the last send was given, and those of them whose packages left.
    int OfferedCount() const { return m_offered; }
    int SentCount() const { return m_sentCount; }
    // Documents whose package left in the last send but which had been changed meanwhile and
    // kept their status: one line each.
    const QStringList &ChangedInFlight() const { return m_changedInFlight; }
    int SendNumber() const { return m_sendNumber; }

protected:
    void PackageLeft(const QString &file);
    // A transport that hands packages over one by one looks here before each: a cancel the
    // user asked for stops the run there (EAbort), the packages that left are kept.
    void StopIfCancelled() const;
    TCryptoManager &Crypto() const;

    QString DepositoryKeys;
    QString ReportFolder;
    bool ShowLogWindow = true;
    QString DepositoryAddress;
    QString AdditionalAddress;
    bool UseAdditionalAddress = false;

private:
    void PrepareSend();
    void WriteHeader();
    // Claims each document of docs for the run (DOC_SEND), each its own row committed at once,
    // so that nobody, this workstation's own windows and background turns included, changes,
    // deletes or sends a document while its package is made and travels; the claims are held
    // until the run's writes are committed or undone. A document held elsewhere is left out of
    // docs and noted (HeldElsewhere).
    void ClaimDocuments(TDocumentCollection &docs, std::vector<std::unique_ptr<TLock>> &claims);
    // Once the claims stand: leaves out (and names, SkippedDocuments, NotSendable) every claimed
    // document no longer kept in work or no longer in a status a send carries.
    void FilterDocuments(TDocumentCollection &docs);
    // In the run's transaction, before any package is handed over: every claim still stands
    // (on the server its row stays locked until the commit, so a removal waits for it), else
    // the run stops with ERefusal naming the documents and nothing leaves.
    void ConfirmClaims(const std::vector<std::unique_ptr<TLock>> &claims) const;
    void StoreAndTransmit(const TExportContext &context,
                          const std::vector<std::unique_ptr<TLock>> &claims);
    // Undoes the writes of the packages from the first that did not leave; the moved
    // documents are those of the packages before it. Keeps the rest.
    QSet<int> SettlePackages(bool failed);
    // Finish, then the commit when commit is set (the transaction opened).
    void Conclude(std::optional<TTransactionScope> &transaction, const QSet<int> &sent,
                  bool commit);
    void Finish(const QSet<int> &sentDocs);
    void SaveSendLog() const;

    TTransportType m_transport;
    TCryptoManager *m_crypto = nullptr;
    const TWorkControl *m_control = nullptr; // not owned
    bool m_keysChecked = false;
    bool m_packagesSent = false;
    QList<int> m_skipped;
    QStringList m_notSendable;
    bool m_skippedOutOfWork = false;
    int m_offered = 0;
    int m_sentCount = 0;
    QStringList m_heldElsewhere;
    QStringList m_changedInFlight;
    TDocumentCollection m_own;
    QSet<int> m_moving; // of m_own, those the send moves on (in SEND); receipts stay as they are
    std::vector<TOutgoingPackage> m_packages;
    std::vector<std::unique_ptr<TSavepointScope>> m_savepoints;
    QSet<QString> m_left;
    int m_sendNumber = 0;
    QStringList m_sendLog;
    QString m_sendLogFile;
};

// The transports in their fixed order; filled by the exchange's registration.
class TSenderCollection final
{
public:
    TSenderCollection();
    ~TSenderCollection();
    Q_DISABLE_COPY_MOVE(TSenderCollection)

    TOrderSender &Add(std::unique_ptr<TOrderSender> sender);
    int Count() const { return int(m_senders.size()); }
    TOrderSender &Items(int index) const { return *m_senders.at(index); }

private:
    std::vector<std::unique_ptr<TOrderSender>> m_senders;
};

// The program's registry.
TSenderCollection &SenderCollection();

// The first sender whose transport name equals setting ExchangeMethod (default "MAPI")
// without regard to case; null when none does.
TOrderSender *GetActiveSender(const TSenderCollection &senders = SenderCollection());

// The documents in SEND that are kept in work, in the order they were made (by id).
void GetDocumentsToSend(TDocumentCollection &docs);

// True when the exchange mode is mode; otherwise the user is told which mode the command
// needs, and false.
bool CheckOperMode(TOperMode mode);

// What a send run leaves for the user: the result's sentence, the send log, and whether the
// user stopped it.
struct TSendResult
{
    QString Text;
    QStringList Log;
    bool Cancelled = false;
};

// One send run in steps, so that whatever asks the user runs on the GUI thread and the work on
// a worker. Prepare, on the thread that made the run: the sender's settings and its key check,
// which opens the crypto session (the personal store's password is asked there), and the lock
// RECEIVE_SEND (on the GUI thread taken after the password, so a box left open holds nobody's
// exchange; elsewhere first). Run, on any thread with a data module of its own: the documents of docs, or with
// filesOnly the ready files as they are, in one transaction. Report, on Prepare's thread: frees
// the lock, then on the GUI thread in the user's mode the result box. Made and freed on
// Prepare's thread (the lock is released there at the latest).
class TSendRun final
{
public:
    TSendRun(TOrderSender *sender, TDocumentCollection &docs, QStringList files, bool filesOnly);
    ~TSendRun();
    Q_DISABLE_COPY_MOVE(TSendRun)

    // False when the run does not start (the lock refused: the user was told). A null sender (no
    // transport matches ExchangeMethod) is refused with ERefusal naming the setting's value; the
    // key check throws its ESenderError.
    bool Prepare();
    // control: looked at before each package is made (a cancel then undoes the whole run:
    // nothing was written or sent yet) and before each package a transport hands over on its
    // own (a cancel keeps the packages that left, committed, and the rest waits in SEND); null:
    // not cancellable. Throws what the transport or the database raised, after settling.
    void Run(const TWorkControl *control = nullptr);
    void Report();
    const TSendResult &Result() const { return m_result; }
    // For a caller that sends again and again (the background mode's turns): cause keeps what
    // the last run left out while sending nothing, and a run that again sends nothing and
    // leaves out the same documents for the same reasons writes no second system message.
    // cause must outlive Run.
    void SetRepeatedCause(QString *cause) { m_repeatedCause = cause; }

private:
    // Updates the repeated cause; true when this run's is the same as the last one's.
    bool repeatsLastCause();

    TOrderSender *m_sender; // not owned
    TDocumentCollection &m_docs;
    QStringList m_files;
    bool m_filesOnly;
    std::unique_ptr<TLock> m_lock;
    TSendResult m_result;
    QString *m_repeatedCause = nullptr; // not owned
    bool m_ran = false;
};

// One send run on the calling thread: Prepare, Run and Report of TSendRun.
void SendDocuments(TOrderSender *sender, TDocumentCollection &docs, const QStringList &files,
                   bool filesOnly);

} // namespace tarn
