#pragma once

#include <ui/forms/directory_item_base.h>

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TfrmDirectoryItemTrztContragents;
class TfrmFacialAccounts;
class TfrmEditDoverParam;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBTranzitContragents;
class TfrmCustomList;
class TfrmPersonRegDocs;
class TqvtDateEdit;

// A power of attorney of a participant's certificate: number, issue date and end of validity
// (null dates: not given).
struct TDoverParams
{
    QString Number;
    QDate IssueDate;
    QDate EndDate;
};

// The dialog "Параметры доверенности": OK needs at least one of the three, and asks whether
// to go on without an end date. GUI thread.
class TfrmEditDoverParam final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditDoverParam)

public:
    explicit TfrmEditDoverParam(QWidget *parent = nullptr);
    ~TfrmEditDoverParam() override;

    void SetParams(const TDoverParams &params);
    TDoverParams Params() const;
    QLineEdit *edNumber() const;
    TqvtDateEdit *edIssueDate() const;
    TqvtDateEdit *edEndDate() const;

    // OK's rules; false keeps the dialog open.
    bool FormCloseQuery();
    void done(int result) override;

private:
    std::unique_ptr<Ui::TfrmEditDoverParam> ui;
};

// Edits params in the dialog; true with the edited values on OK.
bool EditDoverParams(TDoverParams &params, QWidget *parent = nullptr);

// The editor of one personal account of a transit participant.
class TfrmFacialAccounts final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmFacialAccounts)

public:
    explicit TfrmFacialAccounts(QWidget *parent = nullptr);
    ~TfrmFacialAccounts() override;

protected:
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmFacialAccounts> ui;
};

// The editor of one transit participant of the open transit participants directory
// (OpenTranzitContragents): code, name and how received documents are checked, its
// registration documents (person_type "DC"), sending method, the certificates of its keys with
// their powers of attorney (kept as XML in the row's certificates), its personal accounts, and
// whether group distributions leave it out. Cancel with changes puts the participant back as
// it was when the form opened. Made by the plug-in for each edit; GUI thread.
class TfrmDirectoryItemTrztContragents final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemTrztContragents)

public:
    explicit TfrmDirectoryItemTrztContragents(QWidget *parent = nullptr);
    ~TfrmDirectoryItemTrztContragents() override;

    // Binds the row, gives it "LEGL" and exclude_group_send "N" when missing, shows its
    // certificates.
    void SetDataSet(TDataSet *dataSet) override;
    // The participant row, its documents or accounts, or its certificates were changed.
    bool IsModified() const { return m_modified; }

    // The certificate tree: the row's XML into the tree and back.
    void ShowCertificates();
    void SaveCertificates();

    // The buttons and the tree's double click.
    void btnAddCertClick();
    void btnAddDoverClick();
    void btnEditClick();
    void btnDeleteClick();

    QTreeWidget *tvCerts() const;
    TDBCodeEdit *edPersonCode() const;
    QLineEdit *edName() const;
    QComboBox *cbEncryptedType() const;
    QCheckBox *cbExcludeGroupSend() const;
    TfrmPersonRegDocs *frmPersonRegDocs() const;
    TfrmCustomList *frmAccounts() const;

    // The certificate chosen by the user; empty when none was. Tests replace it; by default
    // the crypto manager's key selection.
    std::function<QString()> SelectParticipantCertificate;
    // The power-of-attorney dialog; tests replace it.
    std::function<bool(TDoverParams &params)> EditDover;

protected:
    void InitData() override;
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    void SaveData() override;
    void CancelData() override;

private:
    void showCodes();
    void writeField(const QString &fieldName, const QVariant &value);
    QTreeWidgetItem *addDover(QTreeWidgetItem *cert, const TDoverParams &params);
    void changed();

    std::unique_ptr<Ui::TfrmDirectoryItemTrztContragents> ui;
    TDBTranzitContragents *m_data = nullptr;
    bool m_modified = false;
};

// The crypto manager's choice of a participant's certificate ("" when none): initialised
// interactively first; a manager that cannot start gives none.
QString SelectCertificateWithCryptoManager(QWidget *parent);

} // namespace tarn
