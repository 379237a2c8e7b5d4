/*
 * Edits one securities line through controls bound to the table's current row. Setup must run
 * before the dialog is shown: it makes the binder, records the starting texts of the pledge edits
 * and shows the panels of the mode. While the user types, the discount and cost handlers either
 * record the new text in m_accepted or bring back the last one recorded there. BitBtn1Click then
 * moves the controls into the row, checks the visible panels and closes the dialog only when all
 * of them pass.
 */
#include "edit_sec_line.h"

#include "ui_edit_sec_line.h"

#include "edit_order_ruler.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field_binder.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/bcd.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/forms/title_width.h>

#include <QRegularExpressionValidator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Orders whose lines may name any security; the others only those of the groups the
// depository settles.
static constexpr char16_t kSecLineAnySecurityTypes[] = u"11|12|13|13/0|13/1";

QString SecQuantityText(const QString &typed)
{
    // A comma is taken as the decimal separator, never as a thousands one: " 12,5 " gives "12.5",
    // and "1,000" is read as one, not a thousand.
    QString text = typed.trimmed();
    text.replace(u',', u'.');
    const std::optional<TBcd> value = TBcd::FromText(text);
    return value ? value->Normalized().ToText() : QString();
}

// The securities the line may name: limited to the settled groups unless the order is not one
// of the types above and goes to the depository.
static bool secLineLimitedToGroup07()
{
    // Without an open editor both texts are empty, so the receiver comparison answers true and the
    // line is limited.
    const TParamStore *params = GetEditedOrderParams();
    const QString orderType = params ? params->GetStr(u"OrderType"_s) : QString();
    const QString receiver = params ? params->GetStr(u"Receiver"_s) : QString();
    // The empty check is needed because contains() is true for an empty string, which would make
    // an order without a type count as listed.
    const bool listed =
        !orderType.isEmpty() && QStringView(kSecLineAnySecurityTypes).contains(orderType);
    return listed || receiver != u"QVT000000000"_s;
}

TfrmEditSecLine::TfrmEditSecLine(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmEditSecLine>())
{
    ui->setupUi(this);
    // The layout fixes the dialog's size to its inputs, which are narrower than the title.
    KeepTitleWidth(*this);
    ui->edSecCode->SetNameEdit(ui->Edit1);
    ui->edSection->setMaxLength(17);
    ui->edSection->SetCaptionDialog(u"Разделы"_s);
    TCodeEditColumns &columns = ui->edSection->Columns();
    columns.Clear();
    columns.Add({u"section_code"_s, u"Раздел"_s, -50});
    columns.Add({u"section_type"_s, u"Тип раздела"_s, -50});
    SetComponentsRequired(
        {ui->edSecCode, ui->edDiscount_i, ui->edDiscount_o, ui->edMax_cost, ui->edSecQuantity},
        true);
    // Percentages with at most three decimals.
    const auto *percent =
        new QRegularExpressionValidator(QRegularExpression(u"^\\d*([.,]\\d{0,3})?$"_s), this);
    for (QLineEdit *edit : {ui->edDiscount_i, ui->edDiscount_o}) {
        edit->setValidator(percent);
        // textEdited fires for the user's typing but not for setText, so neither loading a row nor
        // undoing a change comes back into these handlers.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { discountChanged(edit); });
    }
    connect(ui->edMax_cost, &QLineEdit::textEdited, this, &TfrmEditSecLine::maxCostChanged);
    connect(ui->edSecCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                // isHidden() tells whether Setup hid the panel itself, whatever the state of the
                // dialog around it.
                if (circumstances == TChangeCircumstances::ccAfterDialog &&
                    !ui->pnQuantity->isHidden())
                    ui->edSecQuantity->setFocus();
                if (circumstances == TChangeCircumstances::ccOnExit &&
                    !ui->edSecCode->text().isEmpty() && !ui->edSecCode->Found())
                    ShowWarning(u"Код бумаги не найден в справочнике"_s, ui->edSecCode);
            });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfrmEditSecLine::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TfrmEditSecLine::~TfrmEditSecLine() = default;

QLineEdit *TfrmEditSecLine::Edit(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

// Meant for one call per dialog: each call makes another binder over the same controls.
void TfrmEditSecLine::Setup(TDataSet &table, int mode, int quantitySign)
{
    m_table = &table;
    m_quantitySign = quantitySign;
    SetupSecurityCodeEdit(*ui->edSecCode, secLineLimitedToGroup07(), {}, 0);
    dsSecLine = new TFieldBinder(&table, this);
    dsSecLine->setObjectName(u"dsSecLine"_s);
    dsSecLine->BindControl(ui->edSecCode, u"sec_code"_s);
    dsSecLine->Bind(ui->edDepoAcc, u"depo_acc_c"_s);
    dsSecLine->Bind(ui->edDiscount_i, u"discount_i"_s);
    dsSecLine->Bind(ui->edDiscount_o, u"discount_o"_s);
    dsSecLine->Bind(ui->edMax_cost, u"max_cost"_s);
    dsSecLine->Bind(ui->edSecQuantity, u"quantity"_s);
    dsSecLine->BindControl(ui->edSection, u"section_code"_s);
    dsSecLine->Bind(ui->edCertificate, u"certificate"_s);
    // Done after the binding, so that the first undo returns to the row's value; an edit with no
    // entry would be undone to an empty text.
    for (const QLineEdit *edit : {ui->edDiscount_i, ui->edDiscount_o, ui->edMax_cost})
        m_accepted.insert(edit, edit->text());

    // Mode 1 shows code, depo account and quantity; 2 adds the pledge values; 3 shows code and
    // pledge values; 4 only the section; 5 only the certificate. Mode 0 leaves code and quantity.
    const bool quantity = mode <= 2;
    ui->pnlSecurityCode->setVisible(mode <= 3);
    ui->pnDepo->setVisible(mode == 1 || mode == 2);
    ui->pnZalog->setVisible(mode == 2 || mode == 3);
    ui->pnQuantity->setVisible(quantity);
    ui->pnlSection->setVisible(mode == 4);
    ui->pnlCertificate->setVisible(mode == 5);
    if (mode == 4)
        setWindowTitle(u"Задайте код раздела"_s);
    else if (mode == 5)
        setWindowTitle(u"Введите сертификат"_s);
}

void TfrmEditSecLine::undoChange(QLineEdit *edit, const QString &warning)
{
    edit->setText(m_accepted.value(edit));
    ShowWarning(warning, edit);
}

// Runs at each keystroke, so text that does not yet read as a number is accepted as half typed.
// After "100," typing 5 makes 100.5, which is over the limit, and the edit goes back to "100,".
void TfrmEditSecLine::discountChanged(QLineEdit *edit)
{
    const QString text = edit->text();
    if (!text.isEmpty()) {
        // The comma is replaced in a copy; m_accepted keeps the text as the user typed it.
        const std::optional<TBcd> value = TBcd::FromText(QString(text).replace(u',', u'.'));
        static const TBcd hundred = TBcd::FromText(u"100").value();
        if (value && (*value > hundred || value->IsNegative())) {
            undoChange(edit, u"Значение должно быть > 0 и <= 100%"_s);
            return;
        }
    }
    m_accepted.insert(edit, text);
}

void TfrmEditSecLine::maxCostChanged()
{
    const QString text = ui->edMax_cost->text();
    bool isInteger = true;
    // A lone minus is let through as the start of a negative number. The limit is that of int:
    // 2147483647 is accepted, while an 8 typed after 214748364 is undone.
    if (!text.isEmpty() && text != u"-"_s)
        text.toInt(&isInteger);
    if (!isInteger) {
        undoChange(ui->edMax_cost, u"Неверное или слишком большое число"_s);
        return;
    }
    m_accepted.insert(ui->edMax_cost, text);
}

void TfrmEditSecLine::refuse(const QString &warning, QWidget *control)
{
    ShowWarning(warning, control);
    control->setFocus();
}

void TfrmEditSecLine::BitBtn1Click()
{
    // Comes first so that the row holds what the controls show; when it fails, the dialog stays
    // open with no further check.
    if (!dsSecLine->UpdateRecord())
        return;
    if (!ui->pnlSecurityCode->isHidden() && ui->edSecCode->text().trimmed().isEmpty()) {
        refuse(u"Заполните поле \"Код ценной бумаги\"!"_s, ui->edSecCode);
        return;
    }
    QString quantity;
    if (!ui->pnQuantity->isHidden()) {
        const QString typed = ui->edSecQuantity->text();
        if (typed.trimmed().isEmpty()) {
            refuse(u"Заполните поле количество!"_s, ui->edSecQuantity);
            return;
        }
        quantity = SecQuantityText(typed);
        if (quantity.isEmpty()) {
            refuse(u"Неверно заполнено поле «Количество»"_s, ui->edSecQuantity);
            return;
        }
        const TBcd value = TBcd::FromText(quantity).value();
        // Only a sign of 0 demands a positive quantity; with any other value zero and negative
        // numbers pass.
        if (m_quantitySign == 0 && (value.IsZero() || value.IsNegative())) {
            refuse(u"Количество ценных бумаг должно быть больше нуля"_s, ui->edSecQuantity);
            return;
        }
    }
    if (!ui->pnlSection->isHidden() && ui->edSection->text().trimmed().isEmpty()) {
        refuse(u"Заполните поле Раздел!"_s, ui->edSection);
        return;
    }
    // Written last, over what the binder stored, so the row gets "12.5" for a typed "12,5". With
    // the quantity panel hidden the text is empty and the field is left alone.
    if (!quantity.isEmpty() && m_table)
        m_table->FieldByName(u"quantity"_s).SetValue(quantity);
    accept();
}

} // namespace tarn
