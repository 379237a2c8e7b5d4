/*
 * Sets up the controls that receive and deliver pages have in common and keeps linked values on
 * them consistent: code lookups, the amount with its currency, the operation mode, and check boxes
 * that stand for text columns. Free functions act on the edits or row they are given;
 * TRegistrarVersion2Parts ties some of them to one page's controls and events. A page constructs
 * it, calls Open with the body row, arms it when the amount rule is to apply, and forwards
 * filtered events to Filter. The check boxes work apart from that: Add first, then Show from a row
 * and Write back to it.
 */
#include "registrar_page_parts.h"

#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <orders/base_order_view.h>

#include <documents/codes/doc_codes.h>
#include <foundation/services/message_service.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>

#include <foundation/settings/param_store.h>
#include <ui/qvt_lookup_combo.h>

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A section code is longer than the 12 characters of a code edit.
static constexpr int kRegistrarSectionLength = 17;

// Every code edit in the struct must be set, as each is dereferenced. Section gets no query here,
// only its length and width.
void SetupRegistrarLookups(const TRegistrarLookups &edits)
{
    SetupCodeLookup(*edits.Deponent, u"select person_code, short_name from q_contrag"_s,
                    u"person_code"_s, u"short_name"_s, u"Депоненты"_s, edits.DeponentName);
    SetupCodeLookup(*edits.Client, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Клиенты"_s, edits.ClientName);
    SetupCodeLookup(*edits.Registrar, u"select person_code, short_name from q_deponents"_s,
                    u"person_code"_s, u"short_name"_s, u"Реестродержатели/Депозитарии"_s,
                    edits.RegistrarName);
    // Only active securities are offered, so this query does not find the code of an inactive one.
    SetupCodeLookup(*edits.Security,
                    u"select SECURITY_C, SHORT_NAME from securities where isactive = 'Y'"_s,
                    u"SECURITY_C"_s, u"SHORT_NAME"_s, u"Ценные бумаги"_s, edits.SecurityName);
    SetupCodeLookup(*edits.Currency, u"select currency_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s, edits.CurrencyName);
    edits.Section->setMaxLength(kRegistrarSectionLength);
    // Wide enough for the whole section code beside the button.
    edits.Section->setMinimumWidth(
        edits.Section->fontMetrics().horizontalAdvance(QString(kRegistrarSectionLength, u'0')) +
        48);
}

QString ValueAdjustedMessage(const QString &caption)
{
    return u"Значение поля \"%1\" было приведено\rв соответствие с действующим порядком"_s.arg(
        caption);
}

// An emptied field is what stops a repeat: after Clear a second call returns false, so the message
// appears once per stored value. A page that is not editable keeps its old mode.
bool ClearOperationMode(const TfrmBaseOrderView &page, TDataSet &row)
{
    TField &mode = row.FieldByName(u"oper_mode"_s);
    if (!page.IsEditable() || mode.AsString().isEmpty())
        return false;
    mode.Clear();
    ShowInfo(ValueAdjustedMessage(u"Режим исполнения операции"_s));
    return true;
}

void PaintAmountAndCurrency(QLineEdit *amount, QLineEdit *currency)
{
    // Judged from both texts at once, so clearing the last filled edit lifts the requirement from
    // both: "100" and empty requires both, empty and empty requires neither.
    const bool either = !amount->text().isEmpty() || !currency->text().isEmpty();
    SetComponentsRequired({amount, currency}, either);
}

void CheckAmountAndCurrency(QLineEdit *amount, QLineEdit *currency, int pageIndex)
{
    const bool hasAmount = !amount->text().isEmpty();
    // Equal flags mean both filled or both empty, and neither is an error. With "100" and no
    // currency, true meets false and the error goes to the currency edit.
    if (hasAmount == !currency->text().isEmpty())
        return;
    SyntaxChecker().AddError(
        lvError, u"\"Сумма (цена) сделки\" и \"Валюта сделки\" должны заполняться одновременно"_s,
        hasAmount ? currency : amount, pageIndex);
}

void SetupRegistrarSecurities(TCustomCodeEdit &edit, const QString &receiver)
{
    SetupSecurityCodeEdit(edit, receiver != QString::fromUtf16(kDepositoryParticipantCode),
                          QString(), 0);
}

void WarnUnknownSecurity(TCustomCodeEdit &edit)
{
    if (!edit.text().isEmpty() && !edit.Found())
        ShowWarning(u"Код бумаги не найден в справочнике"_s, &edit);
}

TRegistrarVersion2Parts::TRegistrarVersion2Parts(TfrmBaseOrderView &page,
                                                 const TControls &controls)
    : m_page(page)
    , m_controls(controls)
{
    controls.OperMode->SetLookupSQL(u"select oper_mode, description from o_oper_mode"_s);
    controls.OperMode->SetLookupField(u"oper_mode"_s);
    controls.OperMode->SetLookupDisplay(u"description"_s);
    // The page is the filter object, so these events reach Filter only if the page's eventFilter
    // passes them on.
    controls.Security->installEventFilter(&page);
    controls.Quantity->installEventFilter(&page);
    // The lambda captures this while the connection is tied to the page, so this object must stay
    // alive as long as the edit can emit. Only leaving the edit triggers the warning, not other
    // code changes.
    QObject::connect(controls.Security, &TCustomCodeEdit::codeChanged, &page,
                     [this](TChangeCircumstances circumstances) {
                         if (circumstances == TChangeCircumstances::ccOnExit)
                             SecurityLeft();
                     });
    for (QLineEdit *edit : {controls.Amount, controls.Currency})
        QObject::connect(edit, &QLineEdit::textChanged, &page, [this] { AmountChanged(); });
}

void TRegistrarVersion2Parts::Open(TDataSet &row)
{
    m_controls.OperMode->SetDataSource(&row);
    m_controls.OperMode->SetDataField(u"oper_mode"_s);
    m_controls.OperMode->OpenLookup();
    // The operation mode is no longer given: a stored one goes, and the user is told once.
    ClearOperationMode(m_page, row);
    // Each open starts disarmed: the pair is neither painted nor checked until SetArmed(true).
    m_armed = false;
}

void TRegistrarVersion2Parts::Close()
{
    m_controls.OperMode->LookupQuery().Close();
}

void TRegistrarVersion2Parts::SecurityEntered()
{
    // The receiver is read at every entry, so a receiver changed since the last one gives the
    // matching list.
    SetupRegistrarSecurities(*m_controls.Security, m_page.Receiver());
}

void TRegistrarVersion2Parts::SecurityLeft()
{
    WarnUnknownSecurity(*m_controls.Security);
}

void TRegistrarVersion2Parts::AmountChanged()
{
    if (m_armed)
        PaintAmountAndCurrency(m_controls.Amount, m_controls.Currency);
}

void TRegistrarVersion2Parts::CheckAmount(int pageIndex) const
{
    if (m_armed)
        CheckAmountAndCurrency(m_controls.Amount, m_controls.Currency, pageIndex);
}

bool TRegistrarVersion2Parts::Filter(QObject *watched, QEvent *event)
{
    // The focus event is only observed: the result stays false for it, so the edit still receives
    // it. True is returned for the minus key alone.
    if (event->type() == QEvent::FocusIn && watched == m_controls.Security)
        SecurityEntered();
    // A quantity is never negative.
    return event->type() == QEvent::KeyPress && watched == m_controls.Quantity &&
           static_cast<QKeyEvent *>(event)->key() == Qt::Key_Minus;
}

QString YesNo(bool ticked)
{
    return ticked ? u"Y"_s : u"N"_s;
}

void TYesNoBoxes::Add(TfrmBaseOrderView &page, QCheckBox *box, const QString &fieldName)
{
    m_boxes.append({box, fieldName});
    // Qt emits clicked for a user's click but not for setChecked, so Show can tick boxes without
    // marking the page modified.
    QObject::connect(box, &QCheckBox::clicked, &page, &TfrmBaseOrderView::SetModified);
}

void TYesNoBoxes::Show(const TDataSet &row) const
{
    for (const TBox &box : m_boxes) {
        // A row without the column is tolerated here and shows the box unticked.
        const TField *field = row.FindField(box.Field);
        box.Box->setChecked(field && field->AsString() == u"Y"_s);
    }
}

void TYesNoBoxes::Write(TDataSet &row) const
{
    for (const TBox &box : m_boxes) {
        // A disabled box only shows its column: what the page sets there stays.
        if (!box.Box->isEnabled())
            continue;
        TField &field = row.FieldByName(box.Field);
        const QString value = YesNo(box.Box->isChecked());
        // Equal text is not written again. An empty field differs from "N", so an unticked enabled
        // box stores "N" there.
        if (field.AsString() != value)
            field.SetValue(value);
    }
}

} // namespace tarn
