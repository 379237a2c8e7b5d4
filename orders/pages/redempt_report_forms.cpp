/*
 * Fills two modal dialogs, one for a payment and one for a securities owner, from a plain item and
 * reads the typed values back into it. Both edit functions go through one template that builds the
 * dialog, shows the item, runs it and, when the item may be edited, reads it back on OK. The
 * constructors attach validators and digit limits before any value is shown. Text that does not
 * convert is read as zero, so reading reports no error.
 */
#include "redempt_report_forms.h"

#include "ui_rd_owners_form.h"
#include "ui_rd_payments_form.h"

#include "redempt_report_items.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/number_text.h>
#include <ui/controls/component_state.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/numeric_limit.h>

#include <QRegularExpressionValidator>

namespace tarn::redempt {

using namespace Qt::Literals::StringLiterals;

// An amount is typed as digits and one program decimal separator, at most 13 digits before it
// and 2 after it.
static void redemptAmountEdit(QLineEdit *edit)
{
    // Escaped because a separator such as "." would otherwise match any character in the pattern.
    const QString separator = QRegularExpression::escape(QString(ProgramFormat().DecimalSeparator));
    // The pattern also lets through unfinished input: an empty text, a lone separator, or digits
    // ending in one. ReadItem therefore has to cope with texts that are no number.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"^[0-9]*("_s + separator + u"[0-9]*)?$"_s), edit));
    // The validator sets no length, so the digit limits are applied after each edit. textEdited is
    // not emitted by setText, so amounts put in by ShowItem are not cut.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit] { LimitNumericEditDigits(edit, 13, 2); });
}

// Up to maxDigits digits, an empty text included; 9 gives the pattern "^[0-9]{0,9}$".
static void redemptDigitsEdit(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"^[0-9]{0,%1}$"_s.arg(maxDigits)), edit));
}

// The amount typed; nothing for a text that is no number (an empty one included).
static std::optional<TBcd> redemptTypedAmount(const QString &text)
{
    const QChar separator = ProgramFormat().DecimalSeparator;
    return TBcd::FromText(NormalizeNumberText(text, separator), separator);
}

// Zero is shown as an empty edit, which ReadItem turns back into zero.
static QString redemptAmountShown(const TBcd &amount)
{
    return amount.IsZero() ? QString() : AmountText(amount);
}

// The item index of a code "1" .. count in a combo box; -1 (none) for any other text.
static int redemptCodeIndex(const QString &code, int count)
{
    // With three entries, "2" gives index 1, while "0", "4" and an empty text give -1.
    bool ok = false;
    const int number = code.toInt(&ok);
    return ok && number >= 1 && number <= count ? number - 1 : -1;
}

// The inverse of redemptCodeIndex: index 1 gives "2", and no selection gives an empty code.
static QString redemptIndexCode(int index)
{
    return index < 0 ? QString() : QString::number(index + 1);
}

// ---------------------------------------------------------------------------------------------

Trd_PaymentsF::Trd_PaymentsF(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::Trd_PaymentsF>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Информация о выплате"_s);
    redemptAmountEdit(ui->edPaymentPerBond);
    // Nine digits: every such number is an integer of the column.
    redemptDigitsEdit(ui->edCouponNumber, 9);
    FormCreate();
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
Trd_PaymentsF::~Trd_PaymentsF() = default;

void Trd_PaymentsF::ShowItem(const TPaymentItem &item, bool readOnly)
{
    ui->edCbDocDate->SetDate(item.CbDocDate);
    ui->edPaymentDate->SetDate(item.PaymentDate);
    ui->cbPaymentType->setCurrentIndex(
        redemptCodeIndex(item.PaymentType, ui->cbPaymentType->count()));
    ui->edStateRegNum->setText(item.StateRegNum);
    ui->edPaymentPerBond->setText(redemptAmountShown(item.PaymentPerBond));
    // A coupon number of 0 stands for none: it is shown as an empty edit, and ReadItem reads the
    // empty edit as 0 again.
    ui->edCouponNumber->setText(item.CouponNumber == 0 ? QString()
                                                       : QString::number(item.CouponNumber));
    ui->edDealerName->setText(item.DealerName);
    ui->edDealerCode->setText(item.DealerCode);
    if (readOnly) {
        SetReadOnlyRecursive(pnBody(), true);
        // QComboBox has no read-only state of its own, so it is disabled instead.
        ui->cbPaymentType->setEnabled(false);
    } else {
        SetComponentsRequired({ui->edPaymentDate, ui->edCbDocDate, ui->edStateRegNum,
                               ui->edPaymentPerBond, ui->edDealerName, ui->edDealerCode},
                              true);
    }
}

// Overwrites just the fields the dialog shows. Owners and PnonpaymentAmount stay as they are, so
// item must be the one being edited and not a fresh one.
void Trd_PaymentsF::ReadItem(TPaymentItem &item) const
{
    item.CbDocDate = ui->edCbDocDate->Date();
    item.PaymentDate = ui->edPaymentDate->Date();
    item.PaymentType = redemptIndexCode(ui->cbPaymentType->currentIndex());
    item.StateRegNum = ui->edStateRegNum->text();
    item.PaymentPerBond = redemptTypedAmount(ui->edPaymentPerBond->text()).value_or(TBcd());
    bool ok = false;
    const int coupon = ui->edCouponNumber->text().toInt(&ok);
    item.CouponNumber = ok ? coupon : 0;
    item.DealerName = ui->edDealerName->text();
    item.DealerCode = ui->edDealerCode->text();
}

// ---------------------------------------------------------------------------------------------

Trd_OwnersF::Trd_OwnersF(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::Trd_OwnersF>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Информация по владельцу ценных бумаг"_s);
    redemptAmountEdit(ui->edPaymentAmount);
    redemptDigitsEdit(ui->edInn, 12);
    // Digits of any length pass here; edSecQuantityChange keeps the number within the range of
    // int.
    ui->edSecQuantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"^[0-9]*$"_s), ui->edSecQuantity));
    connect(ui->edSecQuantity, &QLineEdit::textEdited, this, &Trd_OwnersF::edSecQuantityChange);
    FormCreate();
}

Trd_OwnersF::~Trd_OwnersF() = default;

void Trd_OwnersF::edSecQuantityChange()
{
    // toInt serves purely as a range test. After "2147483647" one more digit no longer fits an
    // int, so the last accepted text is put back. That setText does not emit textEdited, so the
    // handler is not entered again.
    const QString text = ui->edSecQuantity->text();
    bool ok = text.isEmpty() || text == u"-"_s;
    if (!ok)
        text.toInt(&ok);
    if (ok)
        m_lastQuantity = text;
    else
        ui->edSecQuantity->setText(m_lastQuantity);
}

void Trd_OwnersF::ShowItem(const TOwnerItem &item, bool readOnly)
{
    ui->edOwnerName->setText(item.OwnerName);
    ui->edOwnerCode->setText(item.OwnerCode);
    ui->edInn->setText(item.Inn);
    ui->edDepoAccount->setText(item.DepoAccount);
    ui->edSecQuantity->setText(QString::number(item.SecQuantity));
    // Must follow the setText above, which does not run edSecQuantityChange. Otherwise the first
    // rejected edit would bring back a text from before this item.
    m_lastQuantity = ui->edSecQuantity->text();
    ui->edPaymentAmount->setText(redemptAmountShown(item.PaymentAmount));
    ui->cbRemark->setCurrentIndex(redemptCodeIndex(item.Remark, ui->cbRemark->count()));
    if (readOnly) {
        SetReadOnlyRecursive(pnBody(), true);
        ui->cbRemark->setEnabled(false);
    } else {
        SetComponentsRequired({ui->edOwnerName, ui->edDepoAccount, ui->edSecQuantity,
                               ui->edOwnerCode, ui->edPaymentAmount},
                              true);
    }
}

// AccountNumber is not in the dialog and keeps its value in item.
void Trd_OwnersF::ReadItem(TOwnerItem &item) const
{
    item.OwnerName = ui->edOwnerName->text();
    item.OwnerCode = ui->edOwnerCode->text();
    item.Inn = ui->edInn->text();
    item.DepoAccount = ui->edDepoAccount->text();
    bool ok = false;
    const int quantity = ui->edSecQuantity->text().toInt(&ok);
    item.SecQuantity = ok ? quantity : 0;
    item.PaymentAmount = redemptTypedAmount(ui->edPaymentAmount->text()).value_or(TBcd());
    item.Remark = redemptIndexCode(ui->cbRemark->currentIndex());
}

// ---------------------------------------------------------------------------------------------

// The item in a dialog of its kind, shown modally and read back on OK.
template <class TDialog, class TItem>
static bool redemptEditItem(TItem &item, bool readOnly, QWidget *parent)
{
    TDialog dialog(parent);
    dialog.ShowItem(item, readOnly);
    if (!dialog.Execute())
        return false;
    if (!readOnly)
        dialog.ReadItem(item);
    // For a read-only item true means no more than that the dialog was accepted, so callers must
    // not take it for a change.
    return true;
}

bool EditPayment(TPaymentItem &item, bool readOnly, QWidget *parent)
{
    return redemptEditItem<Trd_PaymentsF>(item, readOnly, parent);
}

bool EditOwner(TOwnerItem &item, bool readOnly, QWidget *parent)
{
    return redemptEditItem<Trd_OwnersF>(item, readOnly, parent);
}

} // namespace tarn::redempt
