/*
 * Editors for three kinds of participants: settlement participants, issuers and registrars. Text
 * controls are bound to the current row, while radio buttons and the check box are set from the
 * row by hand and written back through writeChoice. The handlers that open another directory call
 * UpdateRecord first, directly or through requireData, because the key they pass is read from the
 * row and not from the control. A settlement participant needs one more step before its requisites
 * can open: these hang on an identifier that the row gets only when it is saved.
 */
#include "participant_items.h"

#include "ui_issuer_item.h"
#include "ui_registrator_item.h"
#include "ui_trzt_contr_item.h"

#include <directories/anketa/anketa_forms.h>
#include <directories/window/directory_form.h>
#include <directories/window/show_directory.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <xml/doc_versions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing data set, a missing field and an empty value all give an empty string, so callers need
// no null checks but cannot tell these cases apart.
QString fieldText(const TFieldBinder &source, const QString &name)
{
    const TDataSet *rows = source.DataSet();
    const TField *field = rows ? rows->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

// Writes a choice of the user into the row (the row going into edit state).
void writeChoice(TFieldBinder &source, const QString &name, const QString &value)
{
    TDataSet *rows = source.DataSet();
    // An unchanged value returns before the row enters edit state, so choosing "D" again on a row
    // that holds "D" does not mark it as changed.
    if (!rows || !rows->Active() || fieldText(source, name) == value)
        return;
    // A row already in Edit or Insert is written directly. Otherwise it must enter edit state
    // first, and if that fails the value is dropped without a message.
    if (rows->State() != TDataSetState::Edit && rows->State() != TDataSetState::Insert &&
        !EnsureEditState(*rows))
        return;
    rows->FieldByName(name).SetValue(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settlement participant

TfrmDirectoryItemTrztContrF::TfrmDirectoryItemTrztContrF(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemTrztContrF>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Участники расчетов"_s);
    TFieldBinder &source = DataSource();
    source.BindControl(ui->cePersonCode, u"person_code"_s);
    source.Bind(ui->edINN, u"inn"_s);
    source.Bind(ui->edFullName, u"full_name"_s);
    source.Bind(ui->edAddress, u"address"_s);
    source.Bind(ui->edLocation, u"location"_s);
    SetupCodeNameLookup(*ui->cePersonCode, u"person_code"_s, u"short_name"_s, u"Депоненты"_s,
                        ui->edPersonName);
    // Set after the lookup preset has run, so this query is the one that stands.
    ui->cePersonCode->SetSQLText(u"select * from q_persons"_s);
    // The buttons are connected by clicked, which Qt does not emit for setChecked. showType can
    // therefore set them without calling the handler again.
    connect(ui->rbParticipant, &QRadioButton::clicked, this,
            &TfrmDirectoryItemTrztContrF::rgContragentTypeClick);
    connect(ui->rbClient, &QRadioButton::clicked, this,
            &TfrmDirectoryItemTrztContrF::rgContragentTypeClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmDirectoryItemTrztContrF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmDirectoryItemTrztContrF::Button2Click);
    FormCreate();
}

TfrmDirectoryItemTrztContrF::~TfrmDirectoryItemTrztContrF() = default;

// Anything but "C", an empty type included, counts as a participant.
bool TfrmDirectoryItemTrztContrF::isClient() const
{
    return fieldText(DataSource(), u"contragent_type"_s) == u"C"_s;
}

// A client's INN and full name are its own; a depositor's come from its questionnaire.
void TfrmDirectoryItemTrztContrF::showType()
{
    const bool client = isClient();
    ui->rbClient->setChecked(client);
    ui->rbParticipant->setChecked(!client);
    for (QLineEdit *edit : {ui->edINN, ui->edFullName}) {
        edit->setEnabled(client);
        SetControlLook(edit, client ? TControlLook::Editable : TControlLook::ReadOnly);
    }
}

bool TfrmDirectoryItemTrztContrF::Execute()
{
    ui->cePersonCode->UpdateName();
    // A row without a type becomes "D" before the editor is shown, which puts that row into edit
    // state even if the user changes nothing.
    if (fieldText(DataSource(), u"contragent_type"_s).isEmpty())
        writeChoice(DataSource(), u"contragent_type"_s, u"D"_s);
    showType();
    return TfrmDirectoryItemBase::Execute();
}

void TfrmDirectoryItemTrztContrF::rgContragentTypeClick()
{
    writeChoice(DataSource(), u"contragent_type"_s,
                ui->rbClient->isChecked() ? u"C"_s : u"D"_s);
    // Reads the type back from the row instead of trusting the button. If a "D" row could not
    // enter edit state, a click on the client button is undone here and the participant button is
    // checked again.
    showType();
}

void TfrmDirectoryItemTrztContrF::requireData()
{
    // The checks read the row, so typed text has to be moved there first. Values made of blanks
    // count as empty, and the INN is demanded only when the type is "C".
    DataSource().UpdateRecord();
    if (fieldText(DataSource(), u"person_code"_s).trimmed().isEmpty())
        WarnAndAbort(u"Введите депозитарный код"_s, ui->cePersonCode);
    if (isClient() && fieldText(DataSource(), u"inn"_s).trimmed().isEmpty())
        WarnAndAbort(u"Введите код клиента"_s, ui->edINN);
}

void TfrmDirectoryItemTrztContrF::Button1Click()
{
    requireData();
    ShowDirectory(dtAccounts, u"PERSON_CODE"_s, fieldText(DataSource(), u"person_code"_s));
}

// The identifier of a new participant is the database's: the window's batch is written, and
// the insert gives the row its identifier back.
void TfrmDirectoryItemTrztContrF::Button2Click()
{
    requireData();
    // Dereferenced without a check because requireData has already stopped the action if there is
    // no data set: the code then reads as empty.
    TDataSet &rows = *DataSource().DataSet();
    // An empty identifier marks a participant that the database has not stored yet. A row that has
    // one skips the question and the save.
    if (fieldText(DataSource(), u"trzt_contragent_id"_s).isEmpty()) {
        if (!AskYes(u"Для продолжения необходимо сохранить ранее внесенные изменения. "
                    u"Сохранить?"_s,
                    this))
            return;
        // Only the directory window can write the batch, so the editor must be its direct child.
        // With another parent the action stops before the row is posted.
        auto *window = qobject_cast<TfrmDirectory *>(parent());
        if (!window)
            AbortWithMessage(u"Не нашел добавляемую запись после записи в БД"_s);
        // Posting moves the open edit into the window's batch; SaveChanges then writes that batch,
        // including pending changes to other rows.
        if (rows.State() == TDataSetState::Edit || rows.State() == TDataSetState::Insert)
            rows.Post();
        window->SaveChanges();
        // Read again after the save, so the requisites never open with an empty key. That key goes
        // in as "person_id" although it comes from trzt_contragent_id.
        if (fieldText(DataSource(), u"trzt_contragent_id"_s).isEmpty())
            AbortWithMessage(u"Не нашел добавляемую запись после записи в БД"_s);
    }
    ShowDirectory(dtBankProps, u"person_id"_s, fieldText(DataSource(), u"trzt_contragent_id"_s),
                  true);
}

// ---------------------------------------------------------------------------------------------
// Issuer

TfrmDirectoryItemIssuers::TfrmDirectoryItemIssuers(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemIssuers>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Эмитент"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edPersonCode, u"person_code"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->mmName, u"name"_s);
    source.Bind(ui->edLocation, u"location"_s);
    source.Bind(ui->edStateRegInfo, u"state_reg_info"_s);
    source.Bind(ui->edFCSMCode, u"fcsm_code"_s);
    source.Bind(ui->edOGRN, u"ogrn"_s);
    // The OGRN is kept but not shown.
    ui->lbOGRN->hide();
    ui->edOGRN->hide();
    connect(ui->btIssues, &QPushButton::clicked, this, &TfrmDirectoryItemIssuers::btIssuesClick);
    KeyFields = u"person_code"_s;
    FormCreate();
}

TfrmDirectoryItemIssuers::~TfrmDirectoryItemIssuers() = default;

// The two codes are painted required; CheckData checks them.
void TfrmDirectoryItemIssuers::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"person_code"_s, u"Код эмитента"_s, TCheckKind::ckRequired);
    GetChecks().AddCheck(u"fcsm_code"_s, u"Код ФСФР"_s, TCheckKind::ckRequired);
}

bool TfrmDirectoryItemIssuers::CheckData()
{
    // The second code is checked only if the first is filled, so the user deals with one field at
    // a time. The base check stands left of && and so runs even when a code is missing. It is
    // called on TfrmBaseDialog by name, which bypasses any override in TfrmDirectoryItemBase.
    bool ok = CheckRequiredControl(ui->edPersonCode, u"Код эмитента"_s);
    if (ok)
        ok = CheckRequiredControl(ui->edFCSMCode, u"Код ФСФР"_s);
    return TfrmBaseDialog::CheckData() && ok;
}

void TfrmDirectoryItemIssuers::btIssuesClick()
{
    DataSource().UpdateRecord();
    ShowDirectory(dtSecurityRegistrator, u"ISSUER_CODE"_s,
                  fieldText(DataSource(), u"person_code"_s));
}

// ---------------------------------------------------------------------------------------------
// Registrar

TfrmDirectoryItemRegistrator::TfrmDirectoryItemRegistrator(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemRegistrator>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Регистратор"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edPersonCode, u"person_code"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->mmName, u"name"_s);
    source.Bind(ui->edVersionPartad, u"version"_s);
    source.Bind(ui->edMFUNVersionPartad, u"mfun_version"_s);
    // The units' format version is not chosen here.
    ui->lbMFUNVersionPartad->hide();
    ui->edMFUNVersionPartad->hide();
    // The check box is not bound to the field: Execute sets it and this handler writes it. Since
    // clicked comes only from the user, showing a row whose field is neither "Y" nor "N" leaves
    // that value untouched.
    connect(ui->cbSedParticipant, &QCheckBox::clicked, this, [this](bool checked) {
        writeChoice(DataSource(), u"sedparticipant"_s, checked ? u"Y"_s : u"N"_s);
    });
    connect(ui->btAnket, &QPushButton::clicked, this, &TfrmDirectoryItemRegistrator::btAnketClick);
    connect(ui->btIssues, &QPushButton::clicked, this,
            &TfrmDirectoryItemRegistrator::btIssuesClick);
    KeyFields = u"person_code"_s;
    FormCreate();
}

TfrmDirectoryItemRegistrator::~TfrmDirectoryItemRegistrator() = default;

QString TfrmDirectoryItemRegistrator::code() const
{
    return fieldText(DataSource(), u"person_code"_s);
}

void TfrmDirectoryItemRegistrator::SetDataSet(TDataSet *dataSet)
{
    // The list is filled before the base class attaches the rows, so the versions are already
    // there when the bound control shows a row's value. A filled list is kept for later data sets;
    // an empty one is requested again.
    if (ui->edVersionPartad->count() == 0) {
        QStringList versions;
        GetOrderTypeSchemaVersions(u"4RESTR01"_s, versions, u"PARTAD"_s);
        versions.removeDuplicates();
        ui->edVersionPartad->addItems(versions);
    }
    TfrmDirectoryItemBase::SetDataSet(dataSet);
}

void TfrmDirectoryItemRegistrator::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"person_code"_s, u"Код регистратора"_s, TCheckKind::ckRequired);
}

bool TfrmDirectoryItemRegistrator::Execute()
{
    // Any value other than "Y", an empty or missing one included, shows as unchecked.
    ui->cbSedParticipant->setChecked(fieldText(DataSource(), u"sedparticipant"_s) == u"Y"_s);
    return TfrmDirectoryItemBase::Execute();
}

void TfrmDirectoryItemRegistrator::CheckBeforeSave(QString &errorText)
{
    // The typed code must be in the row before it is tested. A code of blanks is refused here, and
    // the base checks run only when there is one.
    DataSource().UpdateRecord();
    if (code().trimmed().isEmpty()) {
        errorText = u"Обязательное поле \"Код регистратора\" должно быть заполнено"_s;
        return;
    }
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
}

void TfrmDirectoryItemRegistrator::GetKeyErrorText(QString &text) const
{
    text = u"Запись с таким кодом регистратора «%1»\rуже присутсвует в справочнике.\rУкажите "
           u"другой код."_s.arg(code());
}

void TfrmDirectoryItemRegistrator::btAnketClick()
{
    DataSource().UpdateRecord();
    // Only the code is tested, not the whole of CheckBeforeSave, so other unfinished fields do not
    // keep the questionnaire from opening.
    if (code().trimmed().isEmpty())
        WarnAndAbort(u"Вы должны заполнить поле \"Код регистратора\"!"_s, ui->edPersonCode);
    TDataSet &rows = *DataSource().DataSet();
    // A registrar has no kind to choose: 0 is the same form that a depositor marked "J" gets. The
    // questionnaire works on this very row, so the controls are refreshed afterwards.
    EditRowInCurrentAnketa(rows, 0);
    DataSource().Refresh();
}

void TfrmDirectoryItemRegistrator::btIssuesClick()
{
    DataSource().UpdateRecord();
    // The issuer's editor opens this same directory by ISSUER_CODE; here the rows are picked by
    // the registrar's code.
    ShowDirectory(dtSecurityRegistrator, u"REGISTRATOR_CODE"_s, code());
}

} // namespace tarn
