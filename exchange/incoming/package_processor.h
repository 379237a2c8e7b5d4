#pragma once

#include "depository_sign.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarn {

class TFileList;
class TOrderReceiver;
class TReceiveContext;

// The pipeline of one message's packages inside the receive run: duplicate check, journal,
// decryption, unpacking into a folder of the package's own, the depository's signature check,
// storing and the hand-over to the importers. Each package runs under a savepoint of its own,
// so no package holds back the ones behind it: a package that fails a step is refused (moved to
// BadDocumentsDir as it came, with its journal action and log line: an empty file, one that
// does not decrypt, unpack, holds nothing or a file without the depository's valid signature),
// a file that is no package by its name is put aside in UnknownFilesDir unopened, and any other
// failure of the package (an importer that raises, a file that cannot be stored) parks it: its
// savepoint rolled back and its file moves undone, then journaled and moved to BadDocumentsDir.
// A package refused or parked is kept there once (one already there as it is is not parked
// again) and nothing of it is stored in the database; a package taken is stored with its
// files. Lives for one message, on the run's thread.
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
    // Every package of the message was taken by an importer (none skipped, refused or parked).
    bool TookEveryPackage() const { return m_packages > 0 && m_taken == m_packages; }

private:
    // A file of the package and, when its signature was checked, the verdict.
    struct TCheckedFile
    {
        int Index = 0;
        std::optional<TDepositorySignVerdict> Verdict;
    };

    void runPackage(const QString &saved, const QString &receivedPath, bool onlyOnce);
    void RegisterPackage(const QString &receivedName);
    void StorePackage();
    // Whether an importer took the package.
    bool ProcessPackage(const QString &saved);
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
    // The unpacked files in the receive order: checked, then, when every file passed, the
    // package and its files stored and journaled; false when the package is refused (moved to
    // BadDocumentsDir as it came, nothing stored).
    bool CheckFiles(TFileList &entries);
    void RefuseForSignature(const std::vector<TCheckedFile> &files, bool signedByOwn);
    void StoreFiles(TFileList &entries, const std::vector<TCheckedFile> &files);
    // Hands the package over: true, or the importer's refusal thrown (EPackageRefused).
    bool Import(TFileList &entries);
    void MoveToBad(const QString &file, const QString &targetName);
    // Moves the file into folder under targetName (made unique), recorded to be put back.
    void MoveTo(const QString &file, const QString &folder, const QString &targetName);
    void RefusePackage(const QString &file, const QString &targetName, const QString &action,
                       const QString &reason, const QString &logText);
    // action: the journal's name of the step that failed.
    void ParkPackage(const QString &saved, const QString &receivedName, const QString &error,
                     const QString &action);

    TReceiveContext &m_context;
    TOrderReceiver &m_receiver;
    QString m_saved;
    QString m_receivedName;
    QString m_hash;
    bool m_decrypted = false;
    bool m_refusedForSignature = false;
    int m_packages = 0;
    int m_taken = 0;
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
