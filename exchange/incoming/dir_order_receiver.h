#pragma once

#include "order_receiver.h"

#include <QDateTime>

namespace tarn {

// Packages from the exchange folder (setting COMMFOLDERS_IMPORTDIR): every file is a message
// of one attachment. A handled file is deleted once the run has committed, and only when its
// size and time are still those listed, so a file that was being copied in stays for the next
// run. One instance for the program; one run at a time.
class TDirOrderReceiver : public TOrderReceiver
{
public:
    TDirOrderReceiver();

    void LoadParams() override;
    bool Initialize() override;
    void ListMessages() override;
    int GetMessageCount() override { return int(m_files.size()); }
    int GetAttachmentCount(int) override { return 1; }
    QString GetAttachmentName(int index, int attachment) override;
    qint64 GetAttachmentSize(int index, int attachment) override;
    void SaveAttachment(int index, int attachment, const QString &fileName) override;
    // Moves the file itself (no copy is read or written).
    QString ParkAttachment(int index, int attachment, const QString &target) override;
    void MarkMessageRead(int index) override;
    // Deletes the marked files; throws EFileError naming those that could not be deleted (a
    // read-only folder), after trying every one.
    void CommitMarks() override;
    void RollbackMarks() override;
    void CloseMessages() override { m_files.clear(); }
    // Writes the folder, with a trailing "/", as COMMFOLDERS_IMPORTDIR.
    void SaveParams();

    QString Folder;

protected:
    struct TListedFile
    {
        QString Path;
        qint64 Size = 0;
        QDateTime Modified;
        bool Marked = false;
    };
    void AddListedFile(const QString &path);
    std::vector<TListedFile> m_files;
};

// One package the user picked by hand (one parked in the bad-files folder, say): decrypted and
// its files' signatures checked as a received package's. The user's file stays where it is,
// except one taken from the bad-files folder (setting BadDocumentsDir) and imported: it has
// left that folder once the run has committed. Made for one run by the caller.
class TFileReceiver final : public TDirOrderReceiver
{
public:
    explicit TFileReceiver(const QString &fileName);

    bool Initialize() override;
    void ListMessages() override;
    // A refused one is copied, unless it lies in target's folder already.
    QString ParkAttachment(int index, int attachment, const QString &target) override;
    void MarkMessageImported(int index) override;
    // Removes an imported package from the bad-files folder; throws EFileError when it cannot.
    void CommitMarks() override;
    void RollbackMarks() override;

private:
    QString m_fileName;
    bool m_imported = false;
};

} // namespace tarn
