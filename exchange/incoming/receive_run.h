#pragma once

#include "receive_context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace tarn {

class TFileList;
class TLock;
class TOrderReceiver;
class TWorkControl;

// What a receive run leaves for the user and its caller.
struct TReceiveResult
{
    // The messages were listed (false: the run did not get that far).
    bool Listed = false;
    int Messages = 0;
    // The user stopped the run; the messages not begun stay at their source.
    bool Cancelled = false;
    // Packages taken by an importer, apart from receipts and refusals.
    int ImportedPackages = 0;
    // Packages taken whose news is a receipt of a document sent from here: accepted by the
    // depository, delivered to its recipient.
    int ReceiptPackages = 0;
    // Packages taken whose news is a refusal: a document sent from here refused by the
    // depository or its recipient, or not delivered; the reasons are in the log.
    int RefusedPackages = 0;
    // Packages not loaded: refused on the way in or parked by their importer, all in
    // BadDocumentsDir.
    int FailedPackages = 0;
    // Messages with a file refused for want of the depository's signature.
    int BadMessages = 0;
    // Received files that are not packages by their name, in UnknownFilesDir.
    int UnknownFiles = 0;
    QStringList LogLines;
    // 0 error, 1 warning, 2 plain.
    int MessageType = 2;
    qint64 ImportId = 0;
    QList<int> ImportedDocIds;

    // The packages an importer took, receipts and refusals included.
    int HandedOverPackages() const { return ImportedPackages + ReceiptPackages + RefusedPackages; }
};

// The closing box's text of a finished run: its counts of packages, with the folders the ones
// not taken were put in.
QString ReceiveClosingText(const TReceiveResult &result, const QString &badDocumentsDir,
                           const QString &unknownFilesDir = {});

// One receive run of a receiver in steps, so that whatever asks the user runs on the GUI
// thread and the work on a worker. Prepare, on the thread that made the run: one run per
// process, the lock RECEIVE_SEND, the transport's Initialize (its settings and the crypto
// session, whose password is asked there). Run, on any thread with a data module of its own:
// the messages in one transaction, each package under a savepoint of its own (see
// TPackageProcessor); then the commit, the marks made final at the source (a stop between the
// two leaves a committed run whose messages are still there, and the import journal lets the
// next run skip them), the queued documents sent. Report, on Prepare's thread: frees the lock,
// then on the GUI thread in the user's mode its warnings and the closing box. Made and freed on Prepare's thread.
class TReceiveRun final
{
public:
    explicit TReceiveRun(TOrderReceiver &receiver);
    ~TReceiveRun();
    TReceiveRun(const TReceiveRun &) = delete;
    TReceiveRun &operator=(const TReceiveRun &) = delete;

    // False when the run does not start (another run of the process under way, the lock or the
    // transport refused: the user was told).
    bool Prepare();
    // control: looked at before each message; a cancel commits the messages done, and those not
    // begun stay at their source for the next run. Null: not cancellable. Throws what a step
    // raised after rolling the run back (its marks reset, its file moves undone).
    void Run(const TWorkControl *control = nullptr);
    void Report();
    const TReceiveResult &Result() const { return m_result; }

private:
    void openRunFolder();
    void processMessages(int count, const TWorkControl *control);
    void processMessage(int index);
    bool saveAttachments(int index, TFileList &list);
    void parkOversizePackage(int index, int attachment, const QString &name, qint64 size,
                             const QString &savedCopy);
    void saveImportLog();
    void finishMarks();
    void sendQueuedDocuments();
    void keepResult();

    TOrderReceiver &m_receiver;
    TReceiveFolders m_folders;
    std::unique_ptr<TReceiveContext> m_context;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TLock> m_lock;
    bool m_runLocked = false; // holds the process's run mutex
    TReceiveResult m_result;
};

// One receive run on the calling thread: Prepare, Run and Report of TReceiveRun; its result.
// Throws what a step raised, after rolling back.
TReceiveResult ReceiveDocuments(TOrderReceiver &receiver);

// Puts right what receive runs of processes that are no longer running left in tempRoot (empty:
// setting TempDir): the files their run folders' journals say were moved are put back, unless
// the run's import is in the journal "imports" (it committed: they stay where they were filed);
// then the folder goes (kept with StoreTempFiles). Each step is written to the program log.
// Done before every run and once at the program's start.
void RemoveStaleReceiveFolders(const QString &tempRoot = {});

// The name of a run's folder in setting TempDir begins with this prefix, "-" and the id of the
// run's process ("recv-<pid>-XXXXXX").
QString ReceiveRunFolderPrefix();

// Called by every run right after its commit, before the marks are made final; for tests that
// stop the process there. Empty by default.
void SetReceiveRunCommittedHook(std::function<void()> hook);

} // namespace tarn
