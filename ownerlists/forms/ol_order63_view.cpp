/*
 * Edits one order63 row whose fields are bound to the form's controls in the constructor. A
 * changed reference is looked up in ol_corp_actions, and the result, found or not, overwrites six
 * dependent fields. The account and security lookups are built again when their edit takes the
 * focus, because they depend on the depositor and on the reference at that moment. PrepareChecks
 * adds the rules for single fields; SyntaxCheck compares the stored fields with the corporate
 * action and reports through the checker it gets from the base page.
 */
#include "ol_order63_view.h"

#include "ui_ol_order63_view.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/edits/date_edit.h>

#include <QDateTime>
#include <QEvent>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Must stay without a where clause: edSECURITY_CEnter appends its own to this text.
const QString kSecurities = u"select * from v_qvt_securities"_s;

// "dd.MM.yyyy" of a stored date or time; empty for none.
QString fixingDayText(const QVariant &value)
{
    // A null or unreadable value converts to an invalid QDateTime and gives the empty string. The
    // time of day is dropped, so 05.03.2024 00:00 and 05.03.2024 18:30 both give "05.03.2024" and
    // compare equal.
    const QDateTime at = value.toDateTime();
    return at.isValid() ? at.toString(u"dd.MM.yyyy"_s) : QString();
}

} // namespace

// setupUi has to come first, as the ui pointers used below are set by it. The field names bound
// here are repeated in PrepareChecks, edReferenceKDCodeChange and SyntaxCheck, so a renamed column
// must be changed in each of them.
TfrmOrder63View::TfrmOrder63View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder63View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order63"_s);
    // The corporate actions whose type the association's dictionary knows.
    SetupCodeLookup(*ui->edReferenceKD,
                    u"select ca.doc_id, ca.corp_action_id, ca.reference, ca.corp_action_code, "
                    "ca.fixing_dat, ca.issuer_nam, ca.issuer_cod, ca.r_d_code, ca.finish_dat, "
                    "ca.tfinish_da, ev.display_value, ca.currency_code from ol_corp_actions ca "
                    "inner join v_partad_dicts ev on ev.partad_dict_id = 'EVNT' and ev.qvt_code = "
                    "ca.corp_action_code"_s,
                    u"reference"_s, u"display_value"_s, u"Список КД"_s, ui->edReferenceName);
    SetupCodeLookup(*ui->edSECURITY_C, kSecurities, u"security_c"_s, u"short_name"_s,
                    u"Ценные бумаги"_s, ui->edSecurityName);
    ui->edSECURITY_C->SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    // No depositor is given yet; edDepoAccEnter sets the query for the current one when the edit
    // takes the focus.
    SetupAccountsOf(*ui->edDepoAcc, QString(), QString());
    ds->BindControl(ui->edReferenceKD, u"reference"_s);
    ds->BindControl(ui->edSECURITY_C, u"security_code"_s);
    ds->BindControl(ui->edFIX_DATE, u"fixing_date"_s);
    ds->BindControl(ui->edTypeKD, u"corp_type_code"_s);
    ds->BindControl(ui->edDepoAcc, u"depo_acc_code"_s);
    ds->Bind(ui->EDBASEON, u"base_on"_s);
    ds->Bind(ui->edISSUER_COD, u"issuer_code"_s);
    ds->Bind(ui->edISSUER_NAM, u"issuer_name"_s);
    connect(ui->edReferenceKD, &TCustomCodeEdit::codeChanged, this,
            [this] { edReferenceKDCodeChange(); });
    // These two edits have lookups that depend on other data of the order; eventFilter rebuilds
    // them on focus.
    ui->edDepoAcc->installEventFilter(this);
    ui->edSECURITY_C->installEventFilter(this);
}

// Defined here because the header only declares Ui::TfrmOrder63View, and unique_ptr needs the
// complete type to delete it.
TfrmOrder63View::~TfrmOrder63View() = default;

TDBCodeEdit *TfrmOrder63View::edReferenceKD() const
{
    return ui->edReferenceKD;
}

TDBCodeEdit *TfrmOrder63View::edSECURITY_C() const
{
    return ui->edSECURITY_C;
}

TDBCodeEdit *TfrmOrder63View::edTypeKD() const
{
    return ui->edTypeKD;
}

TDBCodeEdit *TfrmOrder63View::edDepoAcc() const
{
    return ui->edDepoAcc;
}

TqvtDBDateEdit *TfrmOrder63View::edFIX_DATE() const
{
    return ui->edFIX_DATE;
}

void TfrmOrder63View::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Распоряжение"_s);
}

void TfrmOrder63View::PrepareChecks()
{
    TfrmBaseOrderView::PrepareChecks();
    TCheckCollection &checks = Checks();
    checks.AddCheck(u"depo_acc_code"_s, u"Номер счета депо"_s, TCheckKind::ckRequired);
    // The length rule stands beside the required rule for the same field: one is about a missing
    // account, the other about a code that does not fit 12 characters.
    checks.AddLengthCheck(u"depo_acc_code"_s, u"Номер счета депо"_s, 12);
    checks.AddCheck(u"reference"_s, u"Референс КД ЖВТ"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"corp_type_code"_s, u"Тип корпоративного действия"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"fixing_date"_s, u"Дата фиксации списка"_s, TCheckKind::ckRequired);
    // Binds the type to the "EVNT" dictionary, the same one that the reference lookup joins and
    // SyntaxCheck uses to name a type in its message.
    CodeEditUtil().SetupPartadCodeEdit(checks, *ui->edTypeKD, u"Тип корпоративного действия"_s,
                                       u"EVNT"_s, u"Типы корпоративных действий"_s,
                                       ui->edTypeKDCaption, nullptr);
}

void TfrmOrder63View::edReferenceKDCodeChange()
{
    // The state is tested first, so outside state 1 the order is not even asked to enter edit
    // mode. A refused edit mode leaves the fields as they were.
    if (State() != 1 || !EnsureEditMode())
        return;
    const QString reference = ui->edReferenceKD->text().trimmed();
    // Stores the trimmed text, so the field holds the same reference that the search below uses.
    tblOrder->FieldByName(u"reference"_s).SetValue(reference);
    // An empty reference skips the search and takes the same path as an unknown one: -1 fails the
    // id test and the dependent fields are cleared.
    const int id = reference.isEmpty() ? -1 : GetCorpActionIDByReference(reference);
    // Must name the same six fields as the set calls below. A field missing here would keep the
    // previous corporate action's value after the reference becomes unknown.
    const QStringList filled{u"corp_type_code"_s, u"fixing_date"_s,  u"security_code"_s,
                             u"depo_acc_code"_s,  u"issuer_code"_s,  u"issuer_name"_s};
    if (id <= 0) {
        ClearFields(filled);
    } else {
        TQuerySlot slot;
        TQVTQuery &action = slot.Open(u"select corp_action_code, fixing_dat, issuer_cod, "
                                      "issuer_nam from ol_corp_actions where corp_action_id = :id"_s,
                                      {{u"id"_s, id}});
        // Values are written without looking at what the field held, so entries typed by hand are
        // replaced. The security and the account come from helper functions, not from the row read
        // above.
        const auto set = [&](const QString &field, const QVariant &value) {
            tblOrder->FieldByName(field).SetValue(value);
        };
        set(u"corp_type_code"_s, action.FieldByName(u"corp_action_code"_s).Value());
        set(u"fixing_date"_s, action.FieldByName(u"fixing_dat"_s).Value());
        set(u"security_code"_s, GetCorpActionSecurityCode(id));
        set(u"depo_acc_code"_s, GetCorpActionAccountCode(id));
        set(u"issuer_code"_s, action.FieldByName(u"issuer_cod"_s).Value());
        set(u"issuer_name"_s, action.FieldByName(u"issuer_nam"_s).Value());
    }
    // Rebuilds the security lookup now instead of at the next focus; until then it would still
    // offer the choice made for the previous reference.
    edSECURITY_CEnter();
}

// Reads Initiator() at each call, so a depositor changed since the last focus is taken into
// account.
void TfrmOrder63View::edDepoAccEnter()
{
    TDBCodeEdit &edit = *ui->edDepoAcc;
    edit.SetSQLText(u"select * from accounts where person_code = :person_code and "
                    "account_type = 'L'"_s,
                    {{u"person_code"_s, Initiator()}});
    edit.RefreshDictionary();
}

// Works from the text in the reference edit, not from the stored field. An empty or unknown
// reference gives the full list of securities.
void TfrmOrder63View::edSECURITY_CEnter()
{
    TDBCodeEdit &edit = *ui->edSECURITY_C;
    const QString reference = ui->edReferenceKD->text().trimmed();
    const int id = reference.isEmpty() ? -1 : GetCorpActionIDByReference(reference);
    if (id <= 0) {
        edit.SetSQLText(kSecurities);
    } else {
        // The corporate action's codes, each a bound value compared whole.
        QStringList places;
        // Placeholders and arguments are built side by side and must use the same names. For the
        // codes "A1" and "B2" the places are ":c0" and ":c1", args holds c0 = "A1" and c1 = "B2",
        // and the clause becomes "where security_c in (:c0, :c1)".
        QVariantMap args;
        const QStringList codes = GetCorpActionSecurityList(id);
        for (int i = 0; i < codes.size(); ++i) {
            places << u":c%1"_s.arg(i);
            args.insert(u"c%1"_s.arg(i), codes.at(i));
        }
        // A known corporate action without securities must give an empty lookup. "in ()" is not
        // valid standard SQL, and leaving the clause out would offer the whole table, hence the
        // condition that is false for every row.
        const QString where = places.isEmpty()
                                  ? u" where 1 = 0"_s
                                  : u" where security_c in ("_s + places.join(u", "_s) + u")"_s;
        edit.SetSQLText(kSecurities + where, args);
    }
    edit.RefreshDictionary();
}

bool TfrmOrder63View::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the edit itself handles the focus, so the lookup is already rebuilt by then. Qt
    // also sends FocusIn when the window is activated again, which repeats the query.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edDepoAcc)
            edDepoAccEnter();
        else if (watched == ui->edSECURITY_C)
            edSECURITY_CEnter();
    }
    // The event is passed on to the base, not consumed here; otherwise the edit would not get its
    // focus handling.
    return TfrmBaseOrderView::eventFilter(watched, event);
}

quint8 TfrmOrder63View::SyntaxCheck(int docId)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const quint8 base = TfrmBaseOrderView::SyntaxCheck(docId);
    // A blank reference leaves nothing to compare with, so the comparisons are skipped; the
    // required rule from PrepareChecks covers that case.
    const QString reference = FieldText(u"reference"_s).trimmed();
    if (!reference.isEmpty()) {
        TQuerySlot slot;
        TQVTQuery &action = slot.Open(u"select corp_action_id, corp_action_code, fixing_dat from "
                                      "ol_corp_actions where reference = :reference"_s,
                                      {{u"reference"_s, reference}});
        // An unknown reference gives this one error and no comparisons, as there is no row to
        // compare the other fields with.
        if (action.IsEmpty()) {
            checker.AddError(lvError,
                             FormatCheckMessage(u"В %s не зарегистрировано корпоративное "
                                                "действие, указанное в поле \"Референс КД ЖВТ\""_s,
                                                {u"ПО \"Тивер\""_s}),
                             ui->edReferenceKD, 1);
        } else {
            const int id = action.FieldByName(u"corp_action_id"_s).AsInteger();
            const QString fixing = fixingDayText(tblOrder->FieldByName(u"fixing_date"_s).Value());
            // Compares days as text. A blank date in the order is skipped here, but a filled one
            // is an error when the corporate action has no date, because its text is then empty.
            if (!fixing.isEmpty() && fixing != fixingDayText(action.FieldByName(u"fixing_dat"_s).Value()))
                checker.AddError(lvError,
                                 FormatCheckMessage(u"Дата фиксации %s не соответствует "
                                                    "указанному референсу корпоративного "
                                                    "действия"_s,
                                                    {fixing}),
                                 ui->edFIX_DATE, 1);
            const QString type = FieldText(u"corp_type_code"_s).trimmed();
            if (!type.isEmpty() &&
                type != action.FieldByName(u"corp_action_code"_s).AsString().trimmed())
                checker.AddError(lvError,
                                 FormatCheckMessage(u"Тип корпор. действия %s %s не соответствует "
                                                    "указанному референсу корпоративного "
                                                    "действия"_s,
                                                    {type, CodeEditUtil().GetDisplayValue(
                                                               u"EVNT"_s, type)}),
                                 ui->edTypeKD, 1);
            const QString security = FieldText(u"security_code"_s).trimmed();
            if (!security.isEmpty()) {
                // The two tests are independent, so one security can raise both errors: it may be
                // foreign to the corporate action while that action also allows no security in
                // this field.
                if (!IsCorpActionSecurity(id, security))
                    checker.AddError(lvError,
                                     FormatCheckMessage(u"Депозитарный код ценной бумаги %s не "
                                                        "соотвествует указанному референсу "
                                                        "корпоративного действия"_s,
                                                        {security}),
                                     ui->edSECURITY_C, 1);
                // Shares (or several securities) name no security of their own.
                if (GetCorpActionSecurityCode(id).isEmpty())
                    checker.AddError(lvError,
                                     u"Поле не допустимо к заполнению для корпоративных действий "
                                     "по акциям."_s,
                                     ui->edSECURITY_C, 1);
            }
        }
    }
    checker.SetErrorWindow(TErrorWindowKind::Grid, QString::number(docId));
    // Takes the greater of the two levels, so a level returned by the base is kept even if the
    // checker's highest is lower.
    return std::max(base, checker.HighestLevel());
}

} // namespace tarn
