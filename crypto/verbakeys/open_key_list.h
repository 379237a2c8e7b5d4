#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TfrmOpenKeyList;
}

class QTreeWidget;

namespace tarn {

// The second library's public key directory in use: its signature and encryption keys, with
// adding key files, deleting keys and the key card. Owned by its caller; GUI thread only.
class TfrmOpenKeyList final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOpenKeyList)

public:
    explicit TfrmOpenKeyList(QWidget *parent = nullptr);
    ~TfrmOpenKeyList() override;

    // Refills the list of kind ("S" or "E") from the directory; a failure warns and leaves it.
    void FillList(const QString &kind);
    // Adds the key files to the active page's kind; the first wrong-sized or refused file stops
    // the addition, and the directory is signed again only when every file was added.
    void AddKeyFiles(const QStringList &files);
    // The question asked before deleting keyIds.
    static QString DeleteQuestion(const QStringList &keyIds);

    // The name proposed for saving keyId: its number, for a signature key its personal code,
    // and ".lfx" or ".pub".
    static QString SaveFileName(const QString &keyId);
    // Writes the key's record to a new file; when the directory cannot give the record, warns
    // and writes nothing.
    bool SaveKey(const QString &keyId, const QString &fileName);

    void btnAddClick();
    void btnSaveAsClick();
    void btnDeleteClick();
    void btnOpenKeyCardClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString ActiveKind() const;
    QTreeWidget *ActiveList() const;
    QTreeWidget *ListOf(const QString &kind) const;
    void UpdateSaveAs();

    std::unique_ptr<Ui::TfrmOpenKeyList> ui;
};

// The managing form, modal.
void ShowOpenKeyList();

} // namespace tarn
