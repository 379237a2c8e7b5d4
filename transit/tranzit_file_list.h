#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QTemporaryDir;

namespace Ui {
class TTranzitFileList;
}

namespace tarn {

// The list of files of a transit or plain file document, as its registration form edits it:
// a grid "Имя файла" with "Добавить файл", "Удалить файл (только из списка)", "Открыть
// файл" and "Сохранить файл на диске". Nothing is written until SaveList: an added file is
// copied at once under its listed name into a private folder of the list, so that the file
// the user picked may change or vanish meanwhile; a deleted stored file is only remembered.
// Names are unique in the list whatever their case. Owned by its page; GUI thread.
class TTranzitFileList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTranzitFileList)

public:
    // One row: a stored file (FileId > 0) or one added since the list was loaded.
    struct TRow
    {
        qint64 FileId = 0;
        QString Name;
        QString FileType;
        QString Source; // the private copy of an added file
    };

    explicit TTranzitFileList(QWidget *parent = nullptr);
    ~TTranzitFileList() override;

    // The stored files of the document: those linked with relation (a code constant), and
    // with tranzitDocId > 0 also those registered for sending with that version. Forgets
    // every pending change.
    void Load(int docId, const QString &relation, int tranzitDocId = 0);

    // The name the file gets in a list already holding names: on each match, ignoring case,
    // a counter 1, 2, ... is put before the last "." of the name found so far (at the end
    // without one), and the search starts again.
    static QString UniqueName(const QStringList &names, const QString &name);

    // Adds the file under a unique name, asking first when it had to be renamed; false when
    // the user declined or the file cannot be read (the user is told).
    bool AddFile(const QString &path, const QString &fileType, const QString &listedName = {});
    // Removes the current row after the user's Yes; a stored file is removed from the
    // document on SaveList. False when nothing was removed.
    bool DeleteCurrent();
    // Shows the current file in the program's viewer, from a private temporary folder.
    void OpenCurrent();
    // Writes the current file as target, with its signature beside it (".SGN") when stored
    // with one.
    void SaveCurrentAs(const QString &target);

    // Inside the caller's transaction: stores the added files (their ids from the file
    // store) and links them to the document with relation, and removes the links of the
    // deleted ones (also from the send list of the document's versions). The ids stored now.
    // The list stays pending until SaveCommitted; a rolled back save can be repeated.
    std::vector<qint64> SaveList(int docId, const QString &relation);
    // After the transaction committed: the ids stored by the last SaveList are the rows'.
    void SaveCommitted();

    const std::vector<TRow> &Rows() const { return m_rows; }
    QStringList Names() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    bool IsModified() const { return m_modified; }
    void SetReadOnly(bool readOnly);
    // Whether adding is allowed besides being editable (a page allows one file only).
    void SetAddAllowed(bool allowed);
    void SetTitle(const QString &title);
    // The plain file (no folder) of the current row written into folder; for checks.
    QString ExtractCurrent(const QString &folder) const;

Q_SIGNALS:
    void addRequested();
    void changed();

private:
    static void deleteUnlinkedFile(qint64 fileId);
    void showRows();
    void updateButtons();
    void askSaveTarget();
    QString privateFolder();

    std::unique_ptr<Ui::TTranzitFileList> ui;
    std::unique_ptr<QTemporaryDir> m_work;
    std::vector<TRow> m_rows;
    std::vector<qint64> m_deleted;
    std::vector<qint64> m_stored; // by the last SaveList, in the order of the added rows
    bool m_readOnly = false;
    bool m_addAllowed = true;
    bool m_modified = false;
};

} // namespace tarn
