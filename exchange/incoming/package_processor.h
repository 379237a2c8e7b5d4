#pragma once

#include <QString>

namespace tarn {

class TFileList;
class TOrderReceiver;

// The pipeline of one message's packages inside the receive run: duplicate check, journal,
// decryption, unpacking into a folder of the package's own, storing, the depository's
// signature check and the hand-over to the importers. A package that fails a step is moved to
// BadDocumentsDir with its journal action and log line, and the run goes on. Lives for one
// message, on the run's thread.
class TPackageProcessor final
{
public:
    explicit TPackageProcessor(TOrderReceiver &receiver);

    // files: (saved name, received name) pairs.
    void ProcessPackages(const TFileList &files);

private:
    void RegisterPackage(const QString &saved, const QString &receivedName, const QString &hash);
    void ProcessPackage(const QString &saved);
    // Why a decryption failed: the message for the protocol, and for the journal the crypto
    // library's own text for its result code (a failure without a code keeps the message).
    struct TDecryptFailure
    {
        QString Message;
        QString LibraryText;
    };
    bool Decrypt(const QString &saved, const QString &zipName, TDecryptFailure &failure);
    // Decrypted (or plain) into zipName and listed; false when refused as undecryptable,
    // unreadable or empty.
    bool OpenArchive(const QString &saved, const QString &zipName, const QString &receivedName);
    // Unpacks into folder; the reason on failure, empty on success.
    QString Unpack(const QString &zipName, const QString &folder, TFileList &entries);
    // The unpacked files in the receive order: stored, journaled and checked; false when the
    // package is refused (its files moved to BadDocumentsDir).
    bool CheckFiles(TFileList &entries);
    void RefuseFile(const QString &file);
    void Import(TFileList &entries);
    void MoveToBad(const QString &file, const QString &targetName);
    void RefusePackage(const QString &file, const QString &targetName, const QString &action,
                       const QString &reason, const QString &logText);

    TOrderReceiver &m_receiver;
    QString m_saved;
    QString m_hash;
    bool m_decrypted = false;
};

// The caps on what a package may unpack to: settings RECEIVE_MAX_UNPACKED_BYTES (default
// 1 GiB) and RECEIVE_MAX_UNPACKED_FILES (default 10,000).
qint64 MaxUnpackedBytes();
qint64 MaxUnpackedFiles();

} // namespace tarn
