#pragma once

#include <ui/forms/frame_base.h>

#include <QString>

#include <memory>

class QLineEdit;
class QWidget;

namespace Ui {
class TfrmRubleRequisitions2;
class TfrmCurrencyReq2;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;

// The frames of one row of payment requisites, to which income on securities is paid: roubles
// (bank, BIK, accounts, recipient, INN, KPP) and foreign currency (the SWIFT-style blocks of
// beneficiary, its bank and an intermediary bank). Directory editors, order pages and
// owner-list pages embed them over their own row; the frames find their fields by name, in any
// case. Owned by their parent; GUI thread.

// The common base: fields an owner marks as required in the block (ckRequiredInBlock) are
// required exactly while any field of the block is filled.
class TframeCustomBankRequisition : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeCustomBankRequisition)

public:
    explicit TframeCustomBankRequisition(QWidget *parent = nullptr);
    ~TframeCustomBankRequisition() override;

    // Drops the required checks left from the last run for the fields required in the block,
    // and adds them again while the block is not empty.
    void ResetChecks() override;
};

// The columns the rouble frame's edits show: those of bank_props unless the row keeps them under
// other names.
struct TRubleRequisiteFields
{
    QString BankName = QStringLiteral("bank_name");
    QString BankCity = QStringLiteral("bank_city");
    QString Bic = QStringLiteral("bank_bic");
    QString Corr = QStringLiteral("bank_corr");
    QString Account = QStringLiteral("pay_accoun");
    QString Inn = QStringLiteral("inn");
    QString PayName = QStringLiteral("pay_name");
    QString Kpp = QStringLiteral("kpp");
    QString Addition = QStringLiteral("addition");

    // An owner-list shareholder's row, which holds its payer's rouble requisites itself.
    static TRubleRequisiteFields OwnerListShareholder();
};

// Rouble requisites.
class TfrmRubleRequisitions2 final : public TframeCustomBankRequisition
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRubleRequisitions2)

public:
    explicit TfrmRubleRequisitions2(QWidget *parent = nullptr);
    ~TfrmRubleRequisitions2() override;

    QLineEdit *edBankName() const;
    QLineEdit *edBankCity() const;
    QLineEdit *edBankBIC() const;
    QLineEdit *edBankCorr() const;
    QLineEdit *edPayAccoun() const;
    QLineEdit *edINN() const;
    QLineEdit *edPayName() const;
    QLineEdit *edKPP() const;
    QLineEdit *edAddition() const;

    // Whether the INN is required (true at creation); the checks follow at the next SetupChecks.
    bool InnRequired = true;
    // Hides the KPP, which then is neither shown, written nor checked (requisites whose KPP
    // another form keeps).
    void HideKpp();
    // Binds the edits to other columns; before SetDataSet.
    void SetFields(const TRubleRequisiteFields &fields);

    void SetupChecks(TDataSet *dataSet) override;
    // The BIK and both accounts with their keys, the field checks, the "810" rouble code of
    // both accounts and the INN's length.
    bool CheckData() override;
    // The bank, city, INN, recipient, BIK, both accounts and the addition are all empty.
    bool IsBlockEmpty() const override;

private:
    bool checkRoubleCode(QLineEdit *edit);

    void bindFields();

    bool m_kppHidden = false;
    TRubleRequisiteFields m_fields;

    std::unique_ptr<Ui::TfrmRubleRequisitions2> ui;
};

// Currency requisites.
class TfrmCurrencyReq2 final : public TframeCustomBankRequisition
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCurrencyReq2)

public:
    explicit TfrmCurrencyReq2(QWidget *parent = nullptr);
    ~TfrmCurrencyReq2() override;

    TDBCodeEdit *ceCurrencyCode() const;
    QLineEdit *edOwAcc() const;
    QLineEdit *edOwSwift() const;
    QLineEdit *edOwAccN1() const;
    QLineEdit *edOwAddr1() const;
    QLineEdit *edBankAccC() const;
    QLineEdit *edOwBSwift() const;
    QLineEdit *edOwBnN1() const;
    QLineEdit *edOwBnA1() const;
    QLineEdit *edMdBSwift() const;
    QLineEdit *edMdBnN1() const;
    QLineEdit *edMdBnA1() const;
    QWidget *pnAddInfo() const;
    QLineEdit *edAddInfo() const;

    // Shows the additional information when the dataset has its field, then binds.
    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    // The field checks, the three SWIFT codes, a SWIFT code or a name for the beneficiary and
    // its bank, an address with every name, and the intermediary for an account at the bank.
    bool CheckData() override;
    // The currency and the seventeen fields of the three blocks are all empty.
    bool IsBlockEmpty() const override;

    // A SWIFT code or an account edit changed: while the row is being edited the checks are
    // built again (a party with a SWIFT code carries no name and address).
    void edOwSwiftChange();

private:
    bool checkSwiftOrName(QLineEdit *swift, QLineEdit *name);
    bool checkNameHasAddress(QLineEdit *name, QLineEdit *address);

    std::unique_ptr<Ui::TfrmCurrencyReq2> ui;
};

} // namespace tarn
