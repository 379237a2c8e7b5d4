#pragma once

#include <foundation/services/bank_prop_type.h>
#include <ui/forms/base_dialog.h>
#include <ui/forms/frame_base.h>

#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace Ui {
class TfrmOlBank;
class TfrmOlAccount;
class TfrmO62BaseClientDialog;
} // namespace Ui

namespace tarn {

class TDataSet;
class TDBCodeEdit;
class TDBOrder62;
class TframeCustomBankRequisition;
class TfrmCurrencyReq2;
class TFrameTolMirAddInfoF;
class TXMLOrder62FormatCheck;
class TfrmOLAnketa;
class TfrmOlTaxExempt;
class TfrmRubleRequisitions2;
class TIndexList;

// The bank requisites of an owner-list shareholder: "Основание для получения дохода" and either
// its rouble requisites, kept in the shareholder's own row, or the currency requisites of the
// list's bank-requisites row. Owned by its parent; GUI thread.
class TfrmOlBank final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlBank)

public:
    explicit TfrmOlBank(QWidget *parent = nullptr);
    ~TfrmOlBank() override;

    QLineEdit *edAuthorizationInfo() const;
    TfrmRubleRequisitions2 *frmRuble() const;
    TfrmCurrencyReq2 *frmCurrency() const;
    // The requisites frame Bind showed.
    TframeCustomBankRequisition *Requisites() const;

    // Shows the frame of kind over its row (the shareholder's for roubles, the requisites' for
    // currency) and hides the other; the shown frame's checks are made again.
    void Bind(TDataSet *shareholders, TDataSet *requisites, TBankPropType kind);
    void EnableData();
    void DisableData();
    // Its own checks and the shown requisites'.
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TfrmOlBank> m_ui;
    QPointer<TDataSet> m_shareholders;
    QPointer<TDataSet> m_requisites;
    TBankPropType m_kind = TBankPropType::Rouble;
};

// The depo account of an owner-list shareholder (" Счет депо ": type, number, trust object,
// income through the depository's settlement account) and its tax exemptions with the
// additional information. Only the income choice, the exemptions and the information are
// edited here. Owned by its parent; GUI thread.
class TfrmOlAccount final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlAccount)

public:
    explicit TfrmOlAccount(QWidget *parent = nullptr);
    ~TfrmOlAccount() override;

    TDBCodeEdit *edAccountType() const;
    QComboBox *cbPaymentFromNominee() const;
    QLineEdit *edPaymentFromNominee() const;
    TfrmOlTaxExempt *frmTaxExempt() const;

    // Binds the frame to the shareholders and its view-only exemption list to their rows, and
    // follows the shareholder's changes.
    void Bind(TDataSet *shareholders, TDataSet *taxExempts);
    // View only: the income choice as read-only text; otherwise the combo box, enabled.
    void SetViewMode(bool viewOnly);
    void SetIndexList(TIndexList *indexList);
    // payment_from_nominee "Y" / "N" as "Да" / "Нет" in both controls.
    void ShowPaymentFromNominee();
    void EnableData();
    void DisableData();

    void SetupChecks(TDataSet *dataSet) override;
    // The format's rule of the income choice goes to whichever of its two controls shows.
    void AddUnboundCheck(const TCustomCheckItem &item) override;
    // The exemptions', its own, then an individual's account type while a list is open.
    bool CheckData() override;

private:
    void paymentChosen(int index);

    std::unique_ptr<Ui::TfrmOlAccount> m_ui;
    QPointer<TDataSet> m_shareholders;
    QPointer<TDataSet> m_taxExempts;
    TIndexList *m_indexList = nullptr; // not owned
    std::vector<QMetaObject::Connection> m_connections;
};

// "Включение клинета в список": one client of an owner list on three pages, its questionnaire
// with the issuer's extra data, its account with the tax exemptions, and its bank requisites,
// over the model given to Bind. The base of the owner-list editor's client dialogs. Owned by
// its caller; GUI thread.
class TfrmO62BaseClientDialog : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmO62BaseClientDialog)

public:
    explicit TfrmO62BaseClientDialog(QWidget *parent = nullptr);
    ~TfrmO62BaseClientDialog() override;

    QTabWidget *pcMain() const;
    TfrmOLAnketa *frmAnketa() const;
    TFrameTolMirAddInfoF *frmAddInfo() const;
    TfrmOlAccount *frmAccount() const;
    TfrmOlBank *frmBank() const;
    TDBOrder62 *Order() const { return m_order; }

    // Remembers the model and, unless skipFrames, binds every frame to its datasets; then
    // ApplyFormatRules.
    void Bind(TDBOrder62 *order, bool skipFrames);
    // The format rules of the model's notice for the client's kind of person go to every frame;
    // then every page after the first becomes read-only.
    virtual void ApplyFormatRules();
    // Runs frame's checks; what they found points at the page holding the frame.
    bool CheckFrame(TFrameBaseTypeF *frame);
    void ShowPage(int pageIndex) override;

private:
    std::unique_ptr<Ui::TfrmO62BaseClientDialog> m_ui;
    TDBOrder62 *m_order = nullptr; // not owned
    std::unique_ptr<TXMLOrder62FormatCheck> m_formatCheck;
};

} // namespace tarn
