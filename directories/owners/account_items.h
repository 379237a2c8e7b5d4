#pragma once

#include <ui/forms/directory_item_base.h>

#include <QMap>

#include <memory>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace Ui {
class TfrmAccountItem;
class TfrmTaxExemptionItem;
} // namespace Ui

namespace tarn {

class TDBOwnerList;
class TfrmCustomList;

// The editor of one document grounding an owner's tax exemption: its type (dictionary "TAXD"),
// its own name where the type asks for one, a comment. The owner directory's columns by
// default; BindToOwnerList binds it to the order-62 list's columns. GUI thread.
class TfrmTaxExemptionItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmTaxExemptionItem)

public:
    explicit TfrmTaxExemptionItem(QWidget *parent = nullptr);
    ~TfrmTaxExemptionItem() override;

    // Set while an order-62 list checks its rows (TBindToOwnerListScope): every editor made
    // then binds to the list's columns as it sets up its checks.
    static bool BindToOwnerListOnSetup;

    // tax_document_type_code, narrative (60 characters) and comment (120).
    void BindToOwnerList();
    void SetupChecks(TDataSet *dataSet) override;
    void edTaxExemptionChange();

private:
    std::unique_ptr<Ui::TfrmTaxExemptionItem> ui;
};

// Sets BindToOwnerListOnSetup for exactly its life, so a check run that throws leaves it off.
class TBindToOwnerListScope final
{
public:
    TBindToOwnerListScope() { TfrmTaxExemptionItem::BindToOwnerListOnSetup = true; }
    ~TBindToOwnerListScope() { TfrmTaxExemptionItem::BindToOwnerListOnSetup = false; }
    TBindToOwnerListScope(const TBindToOwnerListScope &) = delete;
    TBindToOwnerListScope &operator=(const TBindToOwnerListScope &) = delete;
};

// The CheckData of an order-62 list of tax exemption documents, its hidden editors bound to
// the list's columns.
bool CheckOwnerListTaxExemptions(TfrmCustomList &list);

// The editor of one depo account of an owner of the open owner directory, with the documents
// of its tax exemptions. An account number is unique within the owner; an individual's
// accounts are of type "01"; only a trust management account ("03") names its object.
class TfrmAccountItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAccountItem)

public:
    explicit TfrmAccountItem(QWidget *parent = nullptr);
    ~TfrmAccountItem() override;

    TfrmCustomList *frmTaxExemption() const;
    QAbstractButton *cbTaxExemption() const;
    QComboBox *cbTransferIncome() const;
    QLineEdit *edAccountType() const;

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    void GetKeyErrorText(QString &text) const override;
    // The box was clicked: clearing it with documents listed asks first and deletes them.
    void cbTaxExemptionClick();
    void edAccountTypeChange();

protected:
    void InitData() override;
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    bool IsDataModified() const override;
    void CancelData() override;

private:
    void applyObjectNameRule();
    void showCodedValues();
    void writeCodedValue(const QString &field, const QVariant &value);
    void fixIndividualType();
    QString ownerPersonType() const;

    std::unique_ptr<Ui::TfrmAccountItem> ui;
    TDBOwnerList *m_owners = nullptr;
    QMap<QString, QString> m_typeNames;
};

} // namespace tarn
