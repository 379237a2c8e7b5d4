#pragma once

#include <ui/code_edit/code_edit_columns.h>
#include <ui/forms/directory_item_base.h>

#include <QMap>
#include <QString>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TfrmDirectoryItemContragentForm;
class TfrmDirectoryItemContrAccounts;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDbReestrContragents;
class TfrmCustomList;
class TfrmPersonRegDocs;

// The editor of one account of a contragent (a row of contragentaccounts): number, type (the
// association's dictionary "ACCT"), comment, and the security it is for, by code or by state
// registration number. Which documents use the account (schema_type) and the unit-fund
// identifier's fields are kept but not offered. Made by the contragent's accounts list; GUI
// thread.
class TfrmDirectoryItemContrAccounts final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemContrAccounts)

public:
    explicit TfrmDirectoryItemContrAccounts(QWidget *parent = nullptr);
    ~TfrmDirectoryItemContrAccounts() override;

    QLineEdit *edAccountNum() const;
    TDBCodeEdit *edAccountType() const;
    TDBCodeEdit *edSecurityCode() const;
    TDBCodeEdit *edStateRegi() const;
    QComboBox *cbSchemaType() const;
    QWidget *pnlRCIExtension() const;

    void SetupChecks(TDataSet *dataSet) override;
    // Also shows schema_type in the box: "PARTAD", "PARTAD_RCI", "FORALL" in any case.
    void SetDataSet(TDataSet *dataSet) override;

    // A security picked in the dialog brings its registration number; a number picked there
    // leaves the account without a security code.
    void edSecurityCodeCodeChange(TChangeCircumstances circumstances);
    void edStateRegiCodeChange(TChangeCircumstances circumstances);
    void edIdTypeChange();

protected:
    // OK writes the box's choice back into schema_type (null for none).
    void SaveData() override;

private:
    void removeExtensionChecks();
    void setRowField(const QString &fieldName, const QVariant &value);

    std::unique_ptr<Ui::TfrmDirectoryItemContrAccounts> ui;
};

// The editor of one contragent of the open contragents directory (OpenReestrContragents):
// code, names, country and address, kind (legal entity "LEGL" or individual "INDV") with its
// codes, its identity or registration documents (person_type "DR") and its accounts. Made by
// the contragents plug-in for each edit; GUI thread.
class TfrmDirectoryItemContragentForm final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemContragentForm)

public:
    explicit TfrmDirectoryItemContragentForm(QWidget *parent = nullptr);
    ~TfrmDirectoryItemContragentForm() override;

    QLineEdit *edContragentCode() const;
    QPlainTextEdit *mmFullName() const;
    TDBCodeEdit *edCountryCode() const;
    QLineEdit *edPostalIndex() const;
    QLineEdit *edOGRN() const;
    QAbstractButton *rbLegal() const;
    QAbstractButton *rbIndividual() const;
    TfrmPersonRegDocs *frmPersonRegDocs() const;
    TfrmCustomList *frmContragentAccounts() const;
    QWidget *pnContragentId() const;

    // A row without a kind becomes a legal entity; the kind is then applied.
    void SetDataSet(TDataSet *dataSet) override;
    // The user chose kind ("LEGL" / "INDV"): the documents list may refuse (its documents
    // would go), and the former choice comes back.
    void rgContragentTypeClick(const QString &kind);
    void rgContragentTypeChange();
    // Whether a typed character may enter the postal index: control characters, blanks,
    // digits and Latin capitals.
    static bool edPostalIndexKeyPress(QChar key);
    // After OK: the contragent, its documents or its accounts were changed.
    bool IsChanged() const { return m_changed; }

protected:
    void InitData() override;
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    bool IsDataModified() const override;
    void SaveData() override;
    void CancelData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString kind() const;
    void showKind();
    void setRowField(const QString &fieldName, const QVariant &value);

    std::unique_ptr<Ui::TfrmDirectoryItemContragentForm> ui;
    QButtonGroup *m_kinds = nullptr; // child
    TDbReestrContragents *m_data = nullptr;
    // Account type names by the association's code.
    QMap<QString, QString> m_accountTypes;
    bool m_changed = false;
};

} // namespace tarn
