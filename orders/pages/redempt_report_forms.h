#pragma once

#include <ui/forms/directory_item_base.h>

#include <memory>

class QLineEdit;

namespace Ui {
class Trd_PaymentsF;
class Trd_OwnersF;
} // namespace Ui

namespace tarn::redempt {

struct TOwnerItem;
struct TPaymentItem;

// The dialog of one payment of a dealer's report ("Информация о выплате"): both dates, the type,
// the registration number, the amount per bond, the coupon number and the dealer. Used
// without a data set: EditPayment fills it from an item and writes the values back. Owned by its
// caller; GUI thread.
class Trd_PaymentsF final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Trd_PaymentsF)

public:
    explicit Trd_PaymentsF(QWidget *parent = nullptr);
    ~Trd_PaymentsF() override;

    void ShowItem(const TPaymentItem &item, bool readOnly);
    // The dialog's values into item. The amount and the coupon number are read each on its own:
    // a text that is no number gives 0.
    void ReadItem(TPaymentItem &item) const;

private:
    std::unique_ptr<Ui::Trd_PaymentsF> ui;
};

// The dialog of one owner paid ("Информация по владельцу ценных бумаг"): name, registration
// code, INN, depo account, quantity, amount and the payment code. Used as Trd_PaymentsF.
class Trd_OwnersF final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Trd_OwnersF)

public:
    explicit Trd_OwnersF(QWidget *parent = nullptr);
    ~Trd_OwnersF() override;

    void ShowItem(const TOwnerItem &item, bool readOnly);
    void ReadItem(TOwnerItem &item) const;

private:
    // A quantity that is no longer an integer (too long) is undone.
    void edSecQuantityChange();

    std::unique_ptr<Ui::Trd_OwnersF> ui;
    QString m_lastQuantity;
};

// Shows the item in its dialog modally; on OK writes the values back (unless readOnly, when
// nothing can have changed) and answers true.
bool EditPayment(TPaymentItem &item, bool readOnly, QWidget *parent = nullptr);
bool EditOwner(TOwnerItem &item, bool readOnly, QWidget *parent = nullptr);

} // namespace tarn::redempt
