#pragma once

#include <ui/forms/frame_base.h>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TfrmRubleRequisitions;
class TfrmCurrencyReq;
class TfrmAddInfo;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;

// The frames the version-1 requisite dialog of order 07 embeds: only controls bound to the
// requisite row (o07_payment_req), no behaviour of their own. Owned by their parent; GUI thread.

// Rouble requisites: the payee's bank and the payee; all but the city and the addition required.
class TfrmRubleRequisitions final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRubleRequisitions)

public:
    explicit TfrmRubleRequisitions(QWidget *parent = nullptr);
    ~TfrmRubleRequisitions() override;

    QLineEdit *edBankName() const;
    QLineEdit *edBankBIC() const;
    QLineEdit *edBankCorr() const;
    QLineEdit *edINN() const;
    QLineEdit *edPayName() const;
    QLineEdit *edPayAccoun() const;

private:
    std::unique_ptr<Ui::TfrmRubleRequisitions> ui;
};

// Currency requisites: the currency (looked up in currencies) and the owner's, the owner's
// bank's and the intermediary bank's columns.
class TfrmCurrencyReq final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCurrencyReq)

public:
    explicit TfrmCurrencyReq(QWidget *parent = nullptr);
    ~TfrmCurrencyReq() override;

    TDBCodeEdit *ceCurrencyCode() const;
    QLineEdit *edOwAcc() const;
    QLineEdit *edOwnerInn() const;
    QLineEdit *edOwnerIin() const;
    QLineEdit *edOwBBic() const;
    QLineEdit *edMdBBic() const;

private:
    std::unique_ptr<Ui::TfrmCurrencyReq> ui;
};

// The additional information (memo on add_info) and the code of the requisites in deals; the
// fixing date and the KPP that destination "05" keeps in add_info, hidden at first.
class TfrmAddInfo final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAddInfo)

public:
    explicit TfrmAddInfo(QWidget *parent = nullptr);
    ~TfrmAddInfo() override;

    QLabel *lbAddInfo() const;
    QPlainTextEdit *mmAddInfo() const;
    QDateEdit *edFixDate() const;
    QLabel *lbKPP() const;
    QLineEdit *edKPP() const;
    QLineEdit *edProperCod() const;

private:
    std::unique_ptr<Ui::TfrmAddInfo> ui;
};

} // namespace tarn
