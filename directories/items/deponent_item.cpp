/*
 * Edits one depositor or client row through controls bound to its fields, and opens the
 * questionnaire, accounts and sections of the same person. The button handlers start with
 * RequireValidCode, which moves typed text into the row and stops on a bad code, and only then
 * read the key they pass on. Deletion has two stages: DeleteRecord collects the person's sections
 * and accounts in two batches, and ApplyUpdates writes these with the row. CancelUpdates has to
 * drop the row's changes and both batches, or a later save would still carry the deletions.
 */
#include "deponent_item.h"

#include "depo_account_items.h"
#include "ui_deponent_item.h"

#include <directories/anketa/anketa_forms.h>
#include <directories/window/show_directory.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/dialogs/one_of_choice_form.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmDirectoryItemDeponent::TfrmDirectoryItemDeponent(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemDeponent>())
    , qAccounts(new TDependentRows(this, dtAccounts))
    , qSections(new TDependentRows(this, dtSections))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Депонент"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edPersonCode, u"person_code"_s);
    source.Bind(ui->edRtsCode, u"rts_code"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->edName, u"name"_s);
    source.BindControl(ui->edAgrName, u"agr_name"_s);
    source.Bind(ui->edAgrNum, u"AGR_NUM"_s);
    source.BindControl(ui->edAgrDate, u"AGR_DATE"_s);
    SetupAgreementNameLookup(*ui->edAgrName);
    connect(ui->btAnket, &QPushButton::clicked, this, &TfrmDirectoryItemDeponent::btAnketClick);
    connect(ui->btAccounts, &QPushButton::clicked, this,
            &TfrmDirectoryItemDeponent::btAccountsClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmDirectoryItemDeponent::Button2Click);
    KeyFields = u"person_code"_s;
    FormCreate();
}

// Defined here, where the Ui class is complete; unique_ptr could not delete the type that the
// header only declares.
TfrmDirectoryItemDeponent::~TfrmDirectoryItemDeponent() = default;

// Reads the row, not the control, so newly typed text counts only after UpdateRecord. Without a
// data set the result is empty.
QString TfrmDirectoryItemDeponent::code() const
{
    const TDataSet *rows = DataSource().DataSet();
    return rows ? rows->FieldByName(u"person_code"_s).AsString() : QString();
}

// A depositor or a client by IS_CLIENT; only a client has KRVH sections.
bool TfrmDirectoryItemDeponent::Execute()
{
    const TDataSet *rows = DataSource().DataSet();
    // A missing field or any value other than "Y" makes the row a depositor.
    const TField *isClient = rows ? rows->FindField(u"IS_CLIENT"_s) : nullptr;
    const bool client = isClient && isClient->AsString() == u"Y"_s;
    setWindowTitle(client ? u"Клиент (инвестор)"_s : u"Депонент"_s);
    ui->lbPersonCode->setText(client ? u"Код клиента (инвестора)"_s : u"Код депонента"_s);
    ui->btAnket->setText(client ? u"Анкета клиента (инвестора) ..."_s
                                : u"Анкета депонента ..."_s);
    ui->pnKRVH->setVisible(client);
    pnBody()->adjustSize();
    adjustSize();
    return TfrmDirectoryItemBase::Execute();
}

void TfrmDirectoryItemDeponent::CheckBeforeSave(QString &errorText)
{
    // Typed text must reach the row before code() reads it. An empty code returns before the base
    // checks, so its message is the one reported.
    DataSource().UpdateRecord();
    if (code().isEmpty()) {
        errorText = u"Обязательное поле \"Код депонента\" должно быть заполнено"_s;
        return;
    }
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
}

void TfrmDirectoryItemDeponent::GetKeyErrorText(QString &text) const
{
    text = u"Значение депозитарного кода «%1»\rуже присутсвует в справочнике.\rУкажите другой "
           u"депозитарный код"_s.arg(code());
}

void TfrmDirectoryItemDeponent::RequireValidCode()
{
    QString text;
    // An empty text means that the checks passed. Without a data set code() is empty too, so the
    // handlers below can dereference DataSet() once this method returns.
    CheckBeforeSave(text);
    if (!text.isEmpty())
        WarnAndAbort(text, ui->edPersonCode);
}

void TfrmDirectoryItemDeponent::btAnketClick()
{
    RequireValidCode();
    TDataSet &rows = *DataSource().DataSet();
    TField &kind = rows.FieldByName(u"F_OR_P"_s);
    // The kind is asked for only while the row has none: choice 0 stores "J", choice 1 stores "I".
    // A cancelled choice, or a row that cannot be edited, leaves everything as it was.
    if (kind.AsString().isEmpty()) {
        const int chosen = ChooseOneOf({u"Юридическое лицо"_s, u"Физическое лицо"_s}, 1,
                                       u"Выберите один из перечисленных вариантов"_s);
        if (chosen < 0 || !EnsureEditState(rows))
            return;
        rows.FieldByName(u"F_OR_P"_s).SetValue(chosen == 0 ? u"J"_s : u"I"_s);
    }
    EditRowInCurrentAnketa(rows, rows.FieldByName(u"F_OR_P"_s).AsString() == u"J"_s ? 0 : 1);
    DataSource().Refresh();
}

void TfrmDirectoryItemDeponent::btAccountsClick()
{
    RequireValidCode();
    ShowDirectory(dtAccounts, u"PERSON_CODE"_s, code());
}

void TfrmDirectoryItemDeponent::Button2Click()
{
    RequireValidCode();
    ShowDirectory(dtKRVHSections, u"PERSON_ID_KRVH"_s,
                  DataSource().DataSet()->FieldByName(u"person_id"_s).AsString(), true);
}

void TfrmDirectoryItemDeponent::DeleteRecord()
{
    TDataSet *rows = DataSource().DataSet();
    if (!rows)
        return;
    // A row still being inserted has no stored dependents to look for. For others the code is read
    // before the base call, while the row is still the current one.
    if (rows->State() != TDataSetState::Insert) {
        const QVariant person = rows->FieldByName(u"person_code"_s).Value();
        qSections->DeleteWhere(u"person_code"_s, person);
        qAccounts->DeleteWhere(u"person_code"_s, person);
    }
    TfrmDirectoryItemBase::DeleteRecord();
}

void TfrmDirectoryItemDeponent::ApplyUpdates(TDataSet &dataSet)
{
    TDependentRows::ApplyTogether(dataSet, {qSections, qAccounts});
}

void TfrmDirectoryItemDeponent::CancelUpdates(TDataSet &dataSet)
{
    TfrmDirectoryItemBase::CancelUpdates(dataSet);
    qSections->CancelUpdates();
    qAccounts->CancelUpdates();
}

} // namespace tarn
