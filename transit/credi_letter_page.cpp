/*
 * Edits the request for a settlement REPO deal, a rc_credi_letter row found by the transit
 * document's id from the shared parameters. Open loads the row or fills a new one with defaults.
 * The lookups form a chain: the debtor narrows the accounts, and debtor and account together
 * narrow the sections, so these lists are set again in Open and whenever their edit gets the
 * focus. Required fields are declared in PrepareChecks, and SyntaxCheck adds an error for a code
 * its lookup did not find.
 */
#include "credi_letter_page.h"

#include "ui_credi_letter_page.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFrameCrediLetter::TFrameCrediLetter(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TFrameCrediLetter>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"rc_credi_letter"_s);
    SetupCodeLookup(*ui->edtDebtorCode, u"select * from q_persons"_s, u"PERSON_CODE"_s,
                    u"SHORT_NAME"_s, u"Депоненты"_s, ui->edtDebtorName);
    ui->edtDebtorCode->SetNameNotFoundStr(u"Депонент не найден"_s);
    // The list has a single row, so '5' is the one code that can be found. Open writes the same
    // '5' into a new row; changing one means changing the other.
    SetupCodeLookup(*ui->edtType,
                    u"select '5' as code, 'индивидуальные заявки Покупателей' as name from dual"_s,
                    u"code"_s, u"name"_s, u"Вид заявки"_s, ui->edtTypeName);
    ui->edtType->SetNameNotFoundStr(u"Код не найден"_s);
    // No debtor is known before a row is open, so the account and section lists start with empty
    // codes and get real ones in Open.
    SetupAccountsOf(*ui->edtAccount, QString(), u"Счета депо"_s);
    ui->edtAccount->SetNameNotFoundStr(u"Счет не найден"_s);
    SetupSectionsOf(*ui->edtSections, QString(), QString(), u"Разделы счета депо"_s);
    ui->edtSections->SetNameNotFoundStr(u"Раздел не найден"_s);
    ui->edtSecurityCode->SetNameEdit(ui->edtSecurityName);
    ui->edtQuantity->SetPrecision(32);
    ui->edtQuantity->SetScale(0);
    ds->Bind(ui->edtReference, u"reference"_s);
    ds->BindControl(ui->edtDebtorCode, u"debtor_code"_s);
    ds->BindControl(ui->edtType, u"type"_s);
    ds->BindControl(ui->edtAccount, u"account_code"_s);
    ds->BindControl(ui->edtSections, u"section_code"_s);
    ds->BindControl(ui->edtSecurityCode, u"security_c"_s);
    ds->BindControl(ui->edtQuantity, u"quantity"_s);
    // The page watches these three edits for focus, see eventFilter. The casts give the braced
    // list one common type.
    for (QWidget *edit : {static_cast<QWidget *>(ui->edtAccount),
                          static_cast<QWidget *>(ui->edtSections),
                          static_cast<QWidget *>(ui->edtSecurityCode)})
        edit->installEventFilter(this);
}

TFrameCrediLetter::~TFrameCrediLetter() = default;

bool TFrameCrediLetter::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

void TFrameCrediLetter::Open(int docId)
{
    // Missing parameters, or a text that is not a number, give 0.
    const int tranzitDocId = Params() ? Params()->GetStr(u"TranzitDocId"_s).toInt() : 0;
    // Set before the base class opens the table, since the row is chosen by this key and not by
    // docId.
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, tranzitDocId);
    TfrmBaseOrderView::Open(docId);
    // Insert state means that no row was found for this transit document. An existing row skips
    // the block and keeps its saved values.
    if (tblOrder->State() == TDataSetState::Insert) {
        tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(tranzitDocId);
        tblOrder->FieldByName(u"reference"_s).SetValue(MakeOperationReference(docId));
        // The debtor of a new request is the originator of the transit document.
        tblOrder->FieldByName(u"debtor_code"_s)
            .SetValue(GetSQLValueFmt(u"select originator_code from tranzit_docs "
                                     "where tranzit_doc_id = :t"_s,
                                     {{u"t"_s, tranzitDocId}}));
        tblOrder->FieldByName(u"type"_s).SetValue(u"5"_s);
        // The defaults written above are not the user's changes and must not count as such.
        ClearModified();
    }
    SetCaption(u"Заявка на сделку расчетного РЕПО"_s);
    // Accounts go before sections, because the section list depends on whether the account was
    // found.
    edtAccountEnter();
    edtSectionsEnter();
    SetupSecurityCodeEdit(*ui->edtSecurityCode, false, QString(), 0);
    Checks().MarkControls(this, ParamIsYes(u"ReadOnly"_s));
    // Both were filled when the row was created and stay locked even in an editable document.
    // Coming after MarkControls, this call has the last word on them.
    SetControlsReadOnly({ui->edtReference, ui->edtDebtorCode}, true);
}

// The checks of the base class come first. Reference and debtor code are not added here: Open
// fills them and the user cannot edit them.
void TFrameCrediLetter::PrepareChecks()
{
    TfrmBaseOrderView::PrepareChecks();
    Checks().AddCheck(u"type"_s, u"Вид заявки"_s, TCheckKind::ckRequired);
    Checks().AddCheck(u"account_code"_s, u"Счет депо"_s, TCheckKind::ckRequired);
    Checks().AddCheck(u"section_code"_s, u"Раздел счета депо"_s, TCheckKind::ckRequired);
    Checks().AddCheck(u"security_c"_s, u"Код ценной бумаги"_s, TCheckKind::ckRequired);
    Checks().AddCheck(u"quantity"_s, u"Количество"_s, TCheckKind::ckRequired);
}

// An empty or unfound debtor code is passed on as an empty string, so a half-typed code does not
// reach the lookup.
void TFrameCrediLetter::edtAccountEnter()
{
    // The recipient's code is bound, never spliced into the lookup.
    const bool known = !ui->edtDebtorCode->text().isEmpty() && ui->edtDebtorCode->Found();
    SetupAccountsOf(*ui->edtAccount, known ? ui->edtDebtorCode->text() : QString(),
                    u"Счета депо"_s);
}

// Both codes are passed or neither. With a debtor found but the account still empty, known is
// false and the debtor is withheld as well.
void TFrameCrediLetter::edtSectionsEnter()
{
    const bool known = ui->edtDebtorCode->Found() && !ui->edtAccount->text().isEmpty() &&
                       ui->edtAccount->Found();
    SetupSectionsOf(*ui->edtSections, known ? ui->edtDebtorCode->text() : QString(),
                    known ? ui->edtAccount->text() : QString(), u"Разделы счета депо"_s);
}

// Refreshes the list before the edit itself handles the focus event, as the debtor or account may
// have changed since the last time. The event is not consumed here; the base class decides about
// that.
bool TFrameCrediLetter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edtAccount)
            edtAccountEnter();
        else if (watched == ui->edtSections)
            edtSectionsEnter();
        else if (watched == ui->edtSecurityCode)
            SetupSecurityCodeEdit(*ui->edtSecurityCode, false, QString(), 0);
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

// Goes through all the lookups instead of stopping at the first failure, so the user sees every
// wrong code at once. If the security and the account are not found, two errors are added and the
// result is 2, whatever the base class returned. If all four are found, the base result passes
// through unchanged.
quint8 TFrameCrediLetter::SyntaxCheck(int docId)
{
    const quint8 inherited = TfrmBaseOrderView::SyntaxCheck(docId);
    // The order of this table is the order in which the errors are added.
    const struct
    {
        TCustomCodeEdit *edit;
        const char16_t *message;
    } lookups[] = {
        {ui->edtType, u"Поле \"Вид заявки\" содержит недопустимое значение!"},
        {ui->edtSecurityCode, u"Значение поля \"Код ценной бумаги\" не найдено в справочнике!"},
        {ui->edtAccount, u"Значение поля \"Счет депо\" не найдено в справочнике!"},
        {ui->edtSections, u"Значение поля \"Раздел счета депо\" не найдено в справочнике!"},
    };
    bool failed = false;
    for (const auto &lookup : lookups) {
        if (lookup.edit->Found())
            continue;
        SyntaxChecker().AddError(2, QString::fromUtf16(lookup.message), lookup.edit, -1);
        failed = true;
    }
    return failed ? 2 : inherited;
}

} // namespace tarn
