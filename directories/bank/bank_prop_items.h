#pragma once

#include <directories/lists/custom_list.h>
#include <foundation/widgets/data/field_control.h>
#include <ui/forms/directory_item_base.h>

#include <QComboBox>
#include <QMap>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmBankPropItem;
class TfrmBankPropAccountItem;
} // namespace Ui

namespace tarn {

class TCodeEdit;
class TDBOwnerList;
class TframeCustomBankRequisition;
class TfrmCurrencyReq2;
class TfrmRubleRequisitions2;

// A combo box bound to a code field through TFieldBinder::BindControl: each item shows a text
// for its code (the item's data); picking one writes the code at once. Editable (a check run),
// a stored code no item holds shows as it is. GUI thread; owned by its form.
class TDBCodedComboBox final : public QComboBox, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBCodedComboBox)

public:
    explicit TDBCodedComboBox(QWidget *parent = nullptr);
    ~TDBCodedComboBox() override;

    // The code shown: the current item's, or the typed text of an editable box.
    QString Code() const;

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override { setEnabled(!readOnly); }
};

// The editor of one row of an owner's payment requisites in the open owner directory (income on
// securities is paid to them), with the owner's depo accounts linked to it: requisites serve
// only the accounts linked to them. Its descendants show the rouble or the currency frame.
// Cancel puts back the row and its links as they were when the editor opened. GUI thread.
class TfrmBankPropItem : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBankPropItem)

public:
    ~TfrmBankPropItem() override;

    TfrmCustomList *frmAccountList() const;
    QPushButton *btPastFromDict() const;
    TCodeEdit *ceSelectReqFromDir() const;
    QLineEdit *edAuthorizationInfo() const;
    TframeCustomBankRequisition *Requisites() const { return m_requisites; }
    bool AccountAutoLinked() const { return m_accountAutoLinked; }

    virtual bool IsCurrency() const { return false; }
    // "RUB" for roubles; the row's trimmed currency_c for currency requisites.
    virtual QString GetCurrency() const;

    // Binds the row and the frame; an editable row without links gets the owner's only depo
    // account linked, unless other requisites of its currency serve that account already.
    void SetDataSet(TDataSet *dataSet) override;
    // Lets the user pick requisites of the depositor's own settlement participant (of this
    // kind and currency) and copies them into the row.
    void btPastFromDictClick();
    // Copies the requisites coded code of the participants' directory into the row, asking
    // first when the frame holds data; true when copied.
    bool ChooseFromDictionary(const QString &code);

protected:
    explicit TfrmBankPropItem(QWidget *parent = nullptr);
    // Puts the frame into the body; called by the descendant's constructor.
    void SetRequisites(TframeCustomBankRequisition *frame);
    TDBOwnerList &Owners() const { return *m_owners; }

    void InitData() override;
    bool CheckData() override;
    bool IsDataModified() const override;
    void CancelData() override;
    void showEvent(QShowEvent *event) override;

private:
    void linkOnlyAccount();
    void prepareDictionary();
    void alignBasisWithRequisites();

    std::unique_ptr<Ui::TfrmBankPropItem> ui;
    TframeCustomBankRequisition *m_requisites = nullptr; // child of the body
    TDBOwnerList *m_owners = nullptr;
    QMap<QString, QString> m_typeNames; // account type code = name
    bool m_accountAutoLinked = false;
};

// Rouble requisites; the KPP is not kept here.
class TfrmBankPropRurItem final : public TfrmBankPropItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBankPropRurItem)

public:
    explicit TfrmBankPropRurItem(QWidget *parent = nullptr);
    ~TfrmBankPropRurItem() override;

    TfrmRubleRequisitions2 *frmRubleRequisitions() const { return m_frame; }
    bool InnRequired() const { return m_innRequired; }
    void SetInnRequired(bool value);

private:
    TfrmRubleRequisitions2 *m_frame; // child
    bool m_innRequired = true;
};

// Currency requisites: an account is linked only once the currency is known.
class TfrmBankPropCurItem final : public TfrmBankPropItem
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBankPropCurItem)

public:
    explicit TfrmBankPropCurItem(QWidget *parent = nullptr);
    ~TfrmBankPropCurItem() override;

    TfrmCurrencyReq2 *FrmCurrencyReq() const { return m_frame; }
    bool IsCurrency() const override { return true; }
    QString GetCurrency() const override;

    // The account list's OnCanAdd: refuses (warned, the currency focused) without a currency.
    void CanAddAccount(TfrmCustomList &sender, bool &allow);

private:
    TfrmCurrencyReq2 *m_frame; // child
};

// The editor of one depo account linked to requisites: the type and number chosen among the
// owner's depo accounts that no other requisites of the same currency serve.
class TfrmBankPropAccountItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBankPropAccountItem)

public:
    explicit TfrmBankPropAccountItem(QWidget *parent = nullptr);
    ~TfrmBankPropAccountItem() override;

    TDBCodedComboBox *edAccountType() const;
    QComboBox *edAccountCode() const;

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    // Stored values outside the choices are checked as they are.
    void BeginCheckMode() override;
    // The number's choices follow the owner's accounts each time it is entered.
    void edAccountCodeEnter();
    // The type's choices and the numbers of the chosen type (see the class).
    void FillAccountChoices();

protected:
    void InitData() override;
    bool CheckData() override;

private:
    QString fieldText(const QString &name) const;
    // The currency of the requisites row the link belongs to.
    QString requisitesCurrency() const;
    int linkId() const;

    std::unique_ptr<Ui::TfrmBankPropAccountItem> ui;
    TDBOwnerList *m_owners = nullptr;
    QMap<QString, QString> m_typeNames; // code = name of the owner directory's account types
};

// An owner's list of payment requisites: two add buttons, for rouble and for currency
// requisites, each row edited in the editor of its kind. Deleting a row deletes its links.
class TfrmBankPropList final : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBankPropList)

public:
    explicit TfrmBankPropList(QWidget *parent = nullptr);
    ~TfrmBankPropList() override;

    QToolButton *btAddRubBankProp() const { return m_addRub; }
    QToolButton *btAddCurBankProp() const { return m_addCur; }

    // The kind of the next row added: 0 roubles, 1 currency.
    int NewPropKind = 0;
    // Handed to the rouble editors that check the rows.
    bool InnRequired = true;

    // The caption, columns, rows, key and parents' keys of the owner directory's requisites.
    void SetupForOwnerDirectory(TDBOwnerList &owners);

    void btAddRubBankPropClick();
    void btAddCurBankPropClick();

protected:
    bool EditItem() override;
    void BeforeRowCheck() override;
    void RowDeleting() override;

private:
    bool currentIsCurrency() const;
    void ChooseItemClass();

    QToolButton *m_addRub; // child of Panel5
    QToolButton *m_addCur; // child of Panel5
};

} // namespace tarn
