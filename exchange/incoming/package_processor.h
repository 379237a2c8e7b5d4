#pragma once

#include <QString>

namespace tarn {

class TFileList;
class TOrderReceiver;
class TReceiveContext;

// The pipeline of one message's packages inside the receive run: duplicate check, journal,
// decryption, unpacking into a folder of the package's own, storing, the depository's
// signature check and the hand-over to the importers. Each package runs under a savepoint of
// its own, so no package holds back the ones behind it: a package that fails a step is refused
// (moved to BadDocumentsDir as it came, with its journal action and log line: an empty file, one
// that does not decrypt, unpack or holds nothing), a file that is no package by its name is put
// aside in UnknownFilesDir unopened, and any other failure of
// the package (an importer that raises, a file that cannot be stored) parks it: its savepoint
// rolled back and its file moves undone, then journaled and moved to BadDocumentsDir. Lives
// for one message, on the run's thread.
class TPackageProcessor final
{
public:
    TPackageProcessor(TReceiveContext &context, TOrderReceiver &receiver);

    // files: (saved name, received name) pairs. Throws only what leaves the run unable to go
    // on (a package that cannot even be parked).
    void ProcessPackages(const TFileList &files);
    // A file of the message was refused for want of the depository's valid signature (not
    // for the own one of a returned package).
    bool RefusedForSignature() const { return m_refusedForSignature; }

private:
    void runPackage(const QString &saved, const QString &receivedPath, bool onlyOnce);
    void RegisterPackage(const QString &saved, const QString &receivedName, const QString &hash);
    void ProcessPackage(const QString &saved);
    // Why a decryption failed: the message for the protocol, and for the journal the crypto
    // library's own text for its result code (a failure without a code keeps the message).
    struct TDecryptFailure
    {
        QString Message;
        QString LibraryText;
    };
    // Into zipName; false (nothing there) when the package is not decrypted.
    bool Decrypt(const QString &saved, const QString &zipName, TDecryptFailure &failure);
    // Decrypted into zipName (or a plain zip as saved) and listed; false when refused as
    // undecryptable, unreadable or empty.
    bool OpenArchive(const QString &saved, const QString &zipName);
    void PutAsideUnknownFile(const QString &saved);
    // Unpacks into folder; the reason on failure, empty on success.
    QString Unpack(const QString &zipName, const QString &folder, TFileList &entries);
    // The unpacked files in the receive order: stored, journaled and checked; false when the
    // package is refused (the package moved to BadDocumentsDir as it came).
    bool CheckFiles(TFileList &entries);
    void Import(TFileList &entries);
    void MoveToBad(const QString &file, const QString &targetName);
    // Moves the file into folder under targetName (made unique), recorded to be put back.
    void MoveTo(const QString &file, const QString &folder, const QString &targetName);
    void RefusePackage(const QString &file, const QString &targetName, const QString &action,
                       const QString &reason, const QString &logText);
    void ParkPackage(const QString &saved, const QString &receivedName, const QString &error);

    TReceiveContext &m_context;
    TOrderReceiver &m_receiver;
    QString m_saved;
    QString m_receivedName;
    QString m_hash;
    qint64 m_fileId = 0;
    bool m_decrypted = false;
    bool m_refusedForSignature = false;
};

// Whether a received file's name is a package's: an encrypted package ".CRY" or a plain one
// ".ZIP", as every transport brings them (case ignored). Other files are not opened.
bool IsIncomingPackageName(const QString &name);

// The caps on what a package may be: settings RECEIVE_MAX_PACKAGE_BYTES (the received file
// itself, default 512 MiB, well under the largest value a database field takes),
// RECEIVE_MAX_UNPACKED_BYTES (default 1 GiB) and RECEIVE_MAX_UNPACKED_FILES (default 10,000).
qint64 MaxPackageBytes();
qint64 MaxUnpackedBytes();
qint64 MaxUnpackedFiles();

} // namespace tarn
