#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarn {

// One message file of a Maildir folder.
struct TMaildirEntry
{
    QString Folder; // "" for the inbox (the root), else the Maildir++ folder name
    QString Key;    // the unique part of the file name, the same in new/ and cur/
    QString Path;   // the file
    QString Flags;  // the letters after ":2,", sorted; empty in new/
    // Seen ("S") is what read means; a message without it is unread.
    bool Unread() const { return !Flags.contains(u'S'); }
};

// A Maildir with Maildir++ folders: the inbox is the root itself, folder "Outbox" lives in
// root/.Outbox, each with cur/, new/ and tmp/. Messages are written in tmp/ and renamed into
// place, so a reader (this program, a mail server, another client) never sees half a file.
// Holds only the root; any thread, as far as the file system is. Failures throw EFileError
// naming the file or folder.
class TMaildir final
{
public:
    explicit TMaildir(QString root);

    const QString &Root() const { return m_root; }
    // The folder's directory; "" names the root.
    QString FolderPath(const QString &folder) const;
    // Whether the folder has its three subdirectories.
    bool FolderExists(const QString &folder) const;
    void CreateFolder(const QString &folder) const;

    // The messages of new/ and cur/, oldest delivery first.
    QList<TMaildirEntry> List(const QString &folder) const;
    // The entry with the key, wherever its flags put it now.
    std::optional<TMaildirEntry> Find(const QString &folder, const QString &key) const;

    // Delivers bytes: without flags into new/, with flags into cur/.
    TMaildirEntry Add(const QString &folder, const QByteArray &bytes,
                      const QString &flags = {}) const;
    // Replaces the content of the entry (written in tmp/, renamed over it).
    TMaildirEntry Replace(const TMaildirEntry &entry, const QByteArray &bytes) const;
    // Moves the entry to cur/ with the flags.
    TMaildirEntry SetFlags(const TMaildirEntry &entry, const QString &flags) const;
    // Moves the entry into another folder (cur/ with the flags).
    TMaildirEntry Move(const TMaildirEntry &entry, const QString &folder,
                       const QString &flags) const;
    void Remove(const TMaildirEntry &entry) const;

    // When the entry was delivered: the time its unique name begins with, else its file's
    // modification time; local time.
    static QDateTime DeliveryTime(const TMaildirEntry &entry);

private:
    QString uniqueKey() const;
    TMaildirEntry placeIn(const QString &folder, const QString &key, const QString &flags) const;

    QString m_root;
};

} // namespace tarn
