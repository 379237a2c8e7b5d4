#pragma once

#include <ui/forms/directory_item_base.h>

#include <QString>

#include <memory>

namespace Ui {
class TfrmDirectoryItemBankProp;
}

namespace tarn {

class TframeCustomBankRequisition;
class TfrmCurrencyReq2;
class TfrmRubleRequisitions2;

// One row of the settlement participants' payment requisites (bank_props rows of person type
// "DO" whose person_id is the participant's trzt_contragent_id), shown in the rouble or the
// currency frame: a new row by the add button that started it, an existing one by prop_curr.
// Owned by the directory window; GUI thread.
class TfrmDirectoryItemBankProp : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemBankProp)

public:
    explicit TfrmDirectoryItemBankProp(QWidget *parent = nullptr);
    ~TfrmDirectoryItemBankProp() override;

    // The statement of the directory's rows: the requisites with the participant's code and
    // name, and the bank, account, BIC and currency shown whichever kind a row is.
    static QString ConstructDataSet();

    bool IsRouble() const { return m_rouble; }
    TfrmRubleRequisitions2 *frmRubleRequisitions() const { return m_roubleFrame; }
    TfrmCurrencyReq2 *frmCurrencyRequisitions() const { return m_currencyFrame; }
    // The frame of the mode (the visible one).
    TframeCustomBankRequisition &Requisites() const;

    void SetDataSet(TDataSet *dataSet) override;
    // The requisites' code is painted required (its check is CheckBeforeSave's).
    void SetupChecks(TDataSet *dataSet) override;
    bool ExecuteFrom(const QObject *sender) override;
    // The joined rows' changes written into bank_props, matched by the rows' original
    // bank_prop_id and proper_cod.
    void ApplyUpdates(TDataSet &dataSet) override;

protected:
    explicit TfrmDirectoryItemBankProp(const QString &caption, QWidget *parent);

    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    // The help page of the mode.
    virtual void SetupHelp();
    // What the participant's code edit shows for the current row.
    virtual QString ShownPersonCode() const;
    // Prepares the current row before it is shown (a new row's identifier here).
    virtual void PrepareRow(TDataSet &rows);

private:
    void showMode(bool rouble);

    std::unique_ptr<Ui::TfrmDirectoryItemBankProp> ui;
    TfrmRubleRequisitions2 *m_roubleFrame;     // child of the body
    TfrmCurrencyReq2 *m_currencyFrame;         // child of the body
    bool m_rouble = true;
};

// The depository's own payment requisites (clearing_organizations, keyed by proper_cod): every
// row belongs to the depository's code.
class TfrmDirectoryItemBankPropQVT final : public TfrmDirectoryItemBankProp
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemBankPropQVT)

public:
    explicit TfrmDirectoryItemBankPropQVT(QWidget *parent = nullptr);
    ~TfrmDirectoryItemBankPropQVT() override;

    // The depository's own code.
    static QString DepositoryCode() { return QStringLiteral("QVT000000000"); }

    void SetDataSet(TDataSet *dataSet) override;
    void ApplyUpdates(TDataSet &dataSet) override;

protected:
    void SetupHelp() override;
    QString ShownPersonCode() const override;
    void PrepareRow(TDataSet &rows) override;
};

} // namespace tarn
