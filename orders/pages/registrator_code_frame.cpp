/*
 * Lets the user pick a settlement place and stores it in the body row as either a BIC or a code.
 * The choice button opens the dialog of a hidden lookup edit; the place picked there is written to
 * the row, whose two fields are bound to the visible edits. Each such change, and leaving a
 * visible edit, ends in UpdateEnabling, which sets which edit is open to input and emits the id of
 * the place in force. CheckData reports the case where both fields are filled.
 */
#include "registrator_code_frame.h"

#include "ui_registrator_code_frame.h"

#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/date_edit.h>

#include <QLineEdit>
#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The place lookups of the two visible edits: the places in use that have a code or a BIC.
static void setupSettlPlaceLookup(TCustomCodeEdit &edit, const QString &codeField,
                                  const QString &codeCaption, const QString &otherField,
                                  const QString &otherCaption)
{
    // Called for both visible edits with the code and BIC columns swapped. For the BIC edit the
    // condition becomes "settl_bic is not null and settl_bic <> ''", as arg replaces both %1
    // marks.
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({codeField, codeCaption, -20});
    columns.Add({u"settl_name"_s, u"Наименование места расчетов"_s, -60});
    columns.Add({otherField, otherCaption, -20});
    edit.SetCaptionDialog(u"Места расчетов"_s);
    edit.SetNameNotFoundStr(u"Элемент не найден в справочнике"_s);
    // codeField is a code constant of this file.
    edit.SetSQLText(u"select * from settl_places where in_use = 'Y' and %1 is not null and "
                    "%1 <> '' order by settl_place_id"_s.arg(codeField));
}

TFrameRegistratorCode::TFrameRegistratorCode(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TFrameRegistratorCode>())
{
    ui->setupUi(this);
    setupSettlPlaceLookup(*ui->edReestrCode, u"person_code"_s, u"Код места расчетов"_s,
                          u"settl_bic"_s, u"BIC места расчетов"_s);
    setupSettlPlaceLookup(*ui->edReestrBic, u"settl_bic"_s, u"BIC места расчетов"_s,
                          u"person_code"_s, u"Код места расчетов"_s);
    TCodeEditColumns &places = ui->edSettlPlace->Columns();
    places.Clear();
    // The id column is in the list but not shown to the user.
    places.Add({u"settl_place_id"_s, QString(), 0}).SetVisible(false);
    places.Add({u"settl_name"_s, u"Наименование места расчетов"_s, -35});
    places.Add({u"person_code"_s, u"Код места расчетов"_s, -15});
    places.Add({u"settl_bic"_s, u"BIC места расчетов"_s, -15});
    places.Add({u"dep_code"_s, u"Код места хранения"_s, -15});
    places.Add({u"dep_name"_s, u"Краткое наименование места хранения"_s, -20});
    ui->edSettlPlace->SetCaptionDialog(u"Места расчетов"_s);
    // Unlike the visible edits' queries, this one also lists places that lack a code or a BIC.
    ui->edSettlPlace->SetSQLText(
        u"select * from settl_places where in_use='Y' order by settl_place_id"_s);
    // Never shown: it only supplies the selection dialog and the lookup row of the chosen place.
    ui->edSettlPlace->hide();
    for (TCustomCodeEdit *edit : std::initializer_list<TCustomCodeEdit *>{
             ui->edReestrCode, ui->edReestrBic, ui->edSettlPlace})
        edit->SetNameEdit(ui->lbSettlName);
    ui->lbSettlName->setMinimumWidth(300);

    ds().BindControl(ui->edReestrCode, u"reestr_cod"_s);
    ds().BindControl(ui->edReestrBic, u"reestr_bic"_s);
    ds().BindControl(ui->edOperDate, u"oper_date"_s);

    connect(ui->btChoose, &QPushButton::clicked, this, &TFrameRegistratorCode::btChooseClick);
    // Only a choice made in the dialog may write to the row; other changes of this edit's code are
    // ignored.
    connect(ui->edSettlPlace, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccAfterDialog)
                    edSettlPlaceCodeChange();
            });
    connect(ui->edReestrCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edReestrCodeCodeChange();
            });
    connect(ui->edReestrBic, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edReestrBicCodeChange();
            });
}

TFrameRegistratorCode::~TFrameRegistratorCode() = default;

TDBCodeEdit *TFrameRegistratorCode::edReestrCode() const { return ui->edReestrCode; }
TDBCodeEdit *TFrameRegistratorCode::edReestrBic() const { return ui->edReestrBic; }
TqvtDBDateEdit *TFrameRegistratorCode::edOperDate() const { return ui->edOperDate; }
TCodeEdit *TFrameRegistratorCode::edSettlPlace() const { return ui->edSettlPlace; }
QLineEdit *TFrameRegistratorCode::lbSettlName() const { return ui->lbSettlName; }
QPushButton *TFrameRegistratorCode::btChoose() const { return ui->btChoose; }

void TFrameRegistratorCode::SetDataSet(TDataSet *dataSet)
{
    // The base call comes first, so that UpdateEnabling below judges the edits with the new row
    // attached. That call also emits OnSettlPlaceChange, so a page must connect before this to
    // hear of the initial place.
    TFrameBaseTypeF::SetDataSet(dataSet);
    ui->edReestrCode->SetTableReadOnly(true);
    ui->edReestrBic->SetTableReadOnly(true);
    UpdateEnabling();
}

void TFrameRegistratorCode::SetChooseLocked(bool readOnly)
{
    m_chooseLocked = readOnly;
}

void TFrameRegistratorCode::btChooseClick()
{
    if (m_chooseLocked)
        return;
    ui->edSettlPlace->ShowSelectDialog();
}

void TFrameRegistratorCode::edSettlPlaceCodeChange()
{
    TDataSet *dataSet = ds().DataSet();
    // Nothing is written unless a place was found and the row belongs to an open, writable data
    // set.
    if (!ui->edSettlPlace->Found() || !dataSet || !dataSet->Active() || dataSet->ReadOnly())
        return;
    const TSqlDataSet &place = ui->edSettlPlace->GetLookupDataSet();
    const QString bic = place.FieldByName(u"settl_bic"_s).AsString();
    const QString code = place.FieldByName(u"person_code"_s).AsString();
    const QString name = place.FieldByName(u"settl_name"_s).AsString();
    // Only a browsing row needs Edit; one already being edited or inserted takes the values as it
    // is.
    if (dataSet->State() == TDataSetState::Browse)
        dataSet->Edit();
    // An empty text is stored as null, not as an empty string.
    const auto text = [](const QString &value) { return value.isEmpty() ? QVariant() : value; };
    dataSet->FieldByName(u"reestr_bic"_s).SetValue(text(bic));
    // The BIC wins. A place with both values stores its BIC and a null code; a place without a BIC
    // stores null and its code. This keeps one field filled at most.
    dataSet->FieldByName(u"reestr_cod"_s).SetValue(bic.isEmpty() ? text(code) : QVariant());
    ui->lbSettlName->setText(name);
    UpdateEnabling();
}

void TFrameRegistratorCode::edReestrCodeCodeChange()
{
    UpdateEnabling();
}

void TFrameRegistratorCode::edReestrBicCodeChange()
{
    UpdateEnabling();
}

void TFrameRegistratorCode::UpdateEnabling()
{
    const bool hasCode = !ui->edReestrCode->text().isEmpty();
    const bool hasBic = !ui->edReestrBic->text().isEmpty();
    const auto enable = [](TDBCodeEdit *edit, bool enabled) {
        // A read-only edit keeps its state.
        if (!edit->isReadOnly())
            edit->setEnabled(enabled);
    };
    // With both empty, both edits are enabled; with only the code filled, the BIC edit is
    // disabled, and the reverse. With both filled nothing changes, since disabling both would
    // leave the user unable to clear either.
    if (!hasCode || !hasBic) {
        enable(ui->edReestrCode, !hasBic);
        enable(ui->edReestrBic, !hasCode);
    }
    // Emitted on every call, even if the place is the same, so receivers must cope with repeats.
    Q_EMIT OnSettlPlaceChange(SettlPlaceId());
}

int TFrameRegistratorCode::SettlPlaceId()
{
    // The BIC is tried before the code, and the first edit that resolves decides. isEnabled is
    // also false when a parent widget is disabled, so a disabled frame gives 0.
    for (TDBCodeEdit *edit : {ui->edReestrBic, ui->edReestrCode}) {
        if (!edit->isEnabled() || edit->text().isEmpty() || !edit->Found())
            continue;
        // The id is read from the refreshed lookup row, so Found is asked again after the refresh.
        // If it fails now, the loop goes on to the code edit.
        edit->RefreshDictionary();
        if (edit->Found())
            return edit->GetLookupDataSet().FieldByName(u"settl_place_id"_s).AsInteger();
    }
    return 0;
}

bool TFrameRegistratorCode::CheckData()
{
    // The base result is kept, so an error found there is not lost when the pair is in order.
    bool result = TFrameBaseTypeF::CheckData();
    if (!ui->edReestrCode->text().isEmpty() && !ui->edReestrBic->text().isEmpty()) {
        SyntaxChecker().AddError(2,
                                 u"Должно быть заполнено только одно из полей \"Регистратор/"
                                 "депозитарий (место расчетов)\", \"BIC места расчетов\""_s,
                                 ui->edReestrCode, -1);
        result = false;
    }
    return result;
}

} // namespace tarn
