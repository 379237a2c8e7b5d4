#pragma once

#include <documents/store/document_collection.h>
#include <foundation/log/log_file.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tarn {

class TCryptoManager;

// What a package handed to an importer came to: taken; taken, and what it brings is a receipt
// of a document sent from here (accepted, delivered) or a refusal (refused, not delivered). Said
// by the importer, counted by the run; a package not taken the importer refuses by throwing
// (EPackageRefused).
enum class TPackageOutcome : quint8 { Imported, Receipt, Refused };

// The folders a receive run works with, each with a trailing "/": where refused packages are
// parked, where unknown files are kept, and the run's own working folder (made per run inside
// setting TempDir).
struct TReceiveFolders
{
    QString BadDocuments;
    QString UnknownFiles;
    QString TempRoot;
};

// The receive settings' folders (BadDocumentsDir, UnknownFilesDir, TempDir), below the program
// folder when relative, each made when missing.
TReceiveFolders ReceiveFolders();

// A line of a run's moves journal: the run's import id, the file's place before the move (empty:
// the file was written there) and after it.
struct TJournaledMove
{
    qint64 ImportId = 0;
    QString Source;
    QString Target;
};
// The moves of a journal file in the order made; a line that does not read (the process died
// while writing it) ends the list.
std::vector<TJournaledMove> ReadMovesJournal(const QString &file);

// The state of one receive run, apart from the transport it reads: the run's log, its import
// journal ids, its folders, its counters, the files moved out of its folders, the documents
// queued to be sent after the commit. Owned by the run (TReceiveRun); the package pipeline and
// the importers write to it through the operations below. The run's thread only.
class TReceiveContext final
{
public:
    // showLogWindow: lines also go to the action log window (on the GUI thread only).
    explicit TReceiveContext(TReceiveFolders folders = {}, bool showLogWindow = false);
    TReceiveContext(const TReceiveContext &) = delete;
    TReceiveContext &operator=(const TReceiveContext &) = delete;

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
    // How the current package ends (Imported unless the importer says otherwise).
    void SetPackageOutcome(TPackageOutcome outcome) { m_packageOutcome = outcome; }
    // A file moved out of the run's folders (an empty source: a file written there), put back
    // (removed) when the package or the run is undone, so an undone import keeps its files for
    // the next run.
    void RecordMovedFile(const QString &source, const QString &target);
    // Documents (transit receipts) to send once the run has committed.
    TDocumentCollection &QueuedDocuments() { return m_queued; }
    // The receiver's crypto module, for importers that decrypt or verify a package's files;
    // null outside a run.
    TCryptoManager *Crypto() const { return m_crypto; }
    void SetCrypto(TCryptoManager *crypto) { m_crypto = crypto; }
    // Received documents and answers are also queued for the automatic export (pg_exports).
    bool AutoExport = false;

    // The run's own working folder, with a trailing "/"; empty outside a run.
    const QString &TempDir() const { return m_runDir; }
    const QString &BadDocumentsDir() const { return m_folders.BadDocuments; }
    const QString &UnknownFilesDir() const { return m_folders.UnknownFiles; }

    // ---- what the run and its package pipeline keep ----------------------------------------
    const TReceiveFolders &Folders() const { return m_folders; }
    void SetRunDir(const QString &folder) { m_runDir = folder; }
    qint64 ImportId() const { return m_importId; }
    void SetImportId(qint64 importId) { m_importId = importId; }
    // The package the pipeline works on: its imp_packages row.
    qint64 PackageId() const { return m_packageId; }
    void SetPackageId(qint64 packageId) { m_packageId = packageId; }
    // The number of the next package's folder "pkg-N" of the run.
    int NextPackageNumber() { return ++m_packageNumber; }

    TPackageOutcome PackageOutcome() const { return m_packageOutcome; }
    void CountImportedPackage() { ++m_importedPackages; }
    void CountReceiptPackage() { ++m_receiptPackages; }
    void CountRefusedPackage() { ++m_refusedPackages; }
    void CountFailedPackage() { ++m_failedPackages; }
    void CountBadMessage() { ++m_badMessages; }
    void CountUnknownFile() { ++m_unknownFiles; }
    int ImportedPackages() const { return m_importedPackages; }
    int ReceiptPackages() const { return m_receiptPackages; }
    int RefusedPackages() const { return m_refusedPackages; }
    int FailedPackages() const { return m_failedPackages; }
    int BadMessages() const { return m_badMessages; }
    int UnknownFiles() const { return m_unknownFiles; }

    // The moves are also written to file as they are made, with the run's import id, so that
    // the moves of a run whose process died can be put back (RemoveStaleReceiveFolders).
    void SetMovesJournal(const QString &file) { m_journal = file; }
    // The run has committed: its moves stay, and the journal goes.
    void DropMovesJournal();
    // A mark of the moves so far; UndoMovesSince puts back the later ones, newest first.
    size_t MovesMark() const { return m_movedFiles.size(); }
    void UndoMovesSince(size_t mark);

    const QStringList &LogLines() const { return m_logLines; }
    // 0 error, 1 warning, 2 plain: the last error or warning logged decides.
    int MessageType() const { return m_messageType; }
    const QList<int> &ImportedDocIds() const { return m_importedDocIds; }

private:
    TReceiveFolders m_folders;
    bool m_showLogWindow = false;
    QString m_runDir;
    QStringList m_logLines;
    int m_messageType = 2;
    QList<int> m_importedDocIds;
    TDocumentCollection m_queued;
    TCryptoManager *m_crypto = nullptr; // not owned
    void writeMovesJournal();

    std::vector<std::pair<QString, QString>> m_movedFiles;
    QString m_journal;
    qint64 m_importId = 0;
    qint64 m_packageId = 0;
    int m_packageNumber = 0;
    TPackageOutcome m_packageOutcome = TPackageOutcome::Imported;
    int m_importedPackages = 0;
    int m_receiptPackages = 0;
    int m_refusedPackages = 0;
    int m_failedPackages = 0;
    int m_badMessages = 0;
    int m_unknownFiles = 0;
};

} // namespace tarn
