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

    // Turns the window into a picker of keys of kind ("S" or "E"): OK and Cancel instead of the
    // managing buttons, the other kind's page hidden.
    void SetPickingForm(const QString &caption, const QString &kind);
    // Selects, in every visible list, each row whose key number (first 4 characters) is that of
    // one of keys (";"-separated): a key re-issued under a new series stays chosen.
    void SelectKeys(const QString &keys);
    // The identifiers of the selected rows of kind joined by ";".
    QString SelectedKeys(const QString &kind) const;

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
    bool IsPageVisible(const QString &kind) const;
    void UpdateSaveAs();
    void SignDirectoryAgain(const QString &kind);

    std::unique_ptr<Ui::TfrmOpenKeyList> ui;
};

// The managing form, modal.
void ShowOpenKeyList();

// Picking forms, modal. True on OK, with keys the chosen identifiers joined by ";" (empty when
// nothing was selected); false on Cancel.
// Encryption keys of recipients; keys is emptied first and the choice kept as LastCryptoKeys.
bool SelectRecipientKeys(QString &keys);
// Signature keys; the incoming keys are preselected and LastCryptoKeys is left as it was.
bool SelectSignatureKeys(const QString &caption, QString &keys);
// The depository's signature keys.
bool SelectDepositorySignatureKeys(QString &keys);

} // namespace tarn
