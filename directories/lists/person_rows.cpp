/*
 * Lists of the phones and party codes of a person, with the editor form for one row of each. The
 * base list stamps PersonType into a row when it is created and again on list changes while the
 * row is open, so the owning form sets PersonType before rows are added. The two lists set their
 * columns in the constructor and tie the grid to an editor class and key field in SetDataSet. The
 * editors bind controls in the constructor and build checks in SetupChecks; the party code editor
 * rebuilds them as its codes change.
 */
#include "person_rows.h"

#include "ui_phone.h"
#include "ui_shareholder_dtls_item.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/control_access.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Rows of a person

TfrmPersonRowList::TfrmPersonRowList(QWidget *parent)
    : TfrmCustomList(parent)
{}

TfrmPersonRowList::~TfrmPersonRowList() = default;

// Works only on a row already in Edit or Insert, so a list change while browsing never opens a
// record for editing. A table without person_type is passed over.
void TfrmPersonRowList::UpdateData()
{
    TDataSet *rows = DataSet();
    if (!rows || (rows->State() != TDataSetState::Edit && rows->State() != TDataSetState::Insert))
        return;
    TField *type = rows->FindField(u"person_type"_s);
    if (type && type->AsString() != PersonType && EnsureEditState(*rows))
        type->SetValue(PersonType);
}

void TfrmPersonRowList::InitNewRow()
{
    // The new row gets its type at once, with no state test. DataSet() is used unchecked, so the
    // list must have its data set before a row is added.
    if (TField *type = DataSet()->FindField(u"person_type"_s))
        type->SetValue(PersonType);
}

void TfrmPersonRowList::ListChanged()
{
    // The call is virtual: in the party code list the same notification also posts the row.
    UpdateData();
}

// ---------------------------------------------------------------------------------------------
// Phones

TfrmPhones::TfrmPhones(QWidget *parent)
    : TfrmPersonRowList(parent)
{
    setObjectName(u"frmPhones"_s);
    SetCaption(u"Контактная информация"_s);
    // A default the owning form may change after construction; the owner questionnaire lowers it
    // to 0.
    SetMinCount(1);
    MinCountMessage = u"Должен быть указан хотя бы один контактный телефон"_s;
    // Two columns read phone_type: this one shows the stored code, the next one the name that
    // clmnPhoneTypeGetText finds for it.
    AddColumn(u"phone_type"_s, u"Тип"_s, 15);
    AddColumn(u"phone_type"_s, u"Наименование типа телефона"_s, 40,
              [this](const TDataSet &dataSet, int row) {
                  return clmnPhoneTypeGetText(dataSet, row);
              });
    AddColumn(u"phone_num"_s, u"Номер телефона"_s, 45);
}

TfrmPhones::~TfrmPhones() = default;

void TfrmPhones::SetDataSet(TDataSet *dataSet)
{
    TfrmPersonRowList::SetDataSet(dataSet);
    SetHeaderRowCount(1);
    SetItemClass(TItemClass::Of<TfrmPhone>());
    SetKeyFieldName(u"phone_id"_s);
}

QString TfrmPhones::clmnPhoneTypeGetText(const TDataSet &dataSet, int row)
{
    if (!m_typeNamesRead) {
        // Set before the query runs, so a failed or empty read is not repeated for every cell
        // drawn; the names then stay blank for the life of this list. Later changes to the
        // dictionary are not picked up either.
        m_typeNamesRead = true;
        TQuerySlot slot;
        TQVTQuery &names = slot.Open(u"SELECT partad_code, display_value FROM v_partad_dicts "
                                     "where partad_dict_id = 'PHNE' order by display_order "_s);
        for (names.First(); !names.Eof(); names.Next())
            m_typeNames.insert(names.FieldByName(u"partad_code"_s).AsString(),
                               names.FieldByName(u"display_value"_s).AsString());
    }
    const TField *type = dataSet.FindField(u"phone_type"_s);
    // The value is read by row number, not from the current record. QMap::value gives an empty
    // string for a code it does not hold.
    return type ? m_typeNames.value(dataSet.RowValue(row, type->Index()).toString()) : QString();
}

TfrmPhone::TfrmPhone(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmPhone>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Контактный телефон"_s);
    DataSource().BindControl(ui->edPhoneType, u"phone_type"_s);
    DataSource().Bind(ui->edPhoneNum, u"phone_num"_s);
    FormCreate();
}

TfrmPhone::~TfrmPhone() = default;

TDBCodeEdit *TfrmPhone::edPhoneType() const { return ui->edPhoneType; }
QLineEdit *TfrmPhone::edPhoneNum() const { return ui->edPhoneNum; }

void TfrmPhone::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    GetChecks().AddCheck(u"phone_num"_s, u"Номер телефона"_s, TCheckKind::ckRequired);
    // Uses the dictionary from which the list reads its type names, and puts its checks into the
    // same collection as the required phone number.
    CodeEditUtil().SetupPartadCodeEdit(GetChecks(), *ui->edPhoneType, u"Тип телефона"_s,
                                       u"PHNE"_s, u"Типы телефонов"_s, ui->edPhoneTypeName,
                                       nullptr);
}

// ---------------------------------------------------------------------------------------------
// Party codes

TfrmShareholderDtls::TfrmShareholderDtls(QWidget *parent)
    : TfrmPersonRowList(parent)
{
    setObjectName(u"frmShareholderDtls"_s);
    SetCaption(u"Идентификация сторон (коды)"_s);
    AddColumn(u"id"_s, u"Идентификатор"_s, 34);
    AddColumn(u"scheme_name"_s, u"Наименование схемы кодировки"_s, 33);
    AddColumn(u"issuer"_s, u"Организация, ведущая справочник/Тип идентификатора"_s, 33);
}

TfrmShareholderDtls::~TfrmShareholderDtls() = default;

void TfrmShareholderDtls::SetDataSet(TDataSet *dataSet)
{
    TfrmPersonRowList::SetDataSet(dataSet);
    SetHeaderRowCount(1);
    SetItemClass(TItemClass::Of<TfrmShareholderDtlsItem>());
    SetKeyFieldName(u"ol_codes_id"_s);
}

void TfrmShareholderDtls::UpdateData()
{
    // The stamp has to come before Post: the base writes person_type only in Edit or Insert, a
    // state the row leaves once it is posted.
    TfrmPersonRowList::UpdateData();
    TDataSet *rows = DataSet();
    if (rows && (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert))
        rows->Post();
}

TfrmShareholderDtlsItem::TfrmShareholderDtlsItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmShareholderDtlsItem>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Идентификация стороны (код)"_s);
    DataSource().Bind(ui->edID, u"id"_s);
    DataSource().BindControl(ui->edSchemeName, u"scheme_name"_s);
    DataSource().BindControl(ui->edIssuer, u"issuer"_s);
    // The scheme's lookup; its directory check is added while a scheme is given.
    TCheckCollection lookupOnly;
    // The preset is given a local collection instead of GetChecks(), so setting up the lookup
    // leaves no check on a row that has no scheme.
    CodeEditUtil().SetupPartadCodeEdit(lookupOnly, *ui->edSchemeName,
                                       u"Наименование схемы кодировки"_s, u"SCHM"_s,
                                       u"Схемы кодировки"_s, ui->edSchemeNameText, nullptr);
    SetupCodeNameLookup(*ui->edIssuer, u"code"_s, u"name"_s,
                        u"Организация, ведущая справочник/Тип идентификатора"_s,
                        ui->edIssuerName);
    // The issuer types are two fixed rows built in the query itself, not a dictionary; the second
    // select takes its column names from the first.
    ui->edIssuer->SetSQLText(
        u"select 'TXID' as code, 'Идентификатор налогоплательщика  в стране регистрации' as name "
        "union all select 'BICS', 'Код для акционера-иностранного банка'"_s);
    // Both edits are watched because the content of each decides whether the other must stay
    // empty.
    for (TDBCodeEdit *edit : {ui->edSchemeName, ui->edIssuer})
        connect(edit, &TCustomCodeEdit::codeChanged, this, &TfrmShareholderDtlsItem::codeChanged);
    FormCreate();
}

TfrmShareholderDtlsItem::~TfrmShareholderDtlsItem() = default;

QLineEdit *TfrmShareholderDtlsItem::edID() const { return ui->edID; }
TDBCodeEdit *TfrmShareholderDtlsItem::edSchemeName() const { return ui->edSchemeName; }
TDBCodeEdit *TfrmShareholderDtlsItem::edIssuer() const { return ui->edIssuer; }

void TfrmShareholderDtlsItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"id"_s, u"Идентификатор"_s, TCheckKind::ckRequired);
    // A code has either the type of its issuer or a coding scheme.
    if (!GetTextFromComponent(ui->edIssuer).isEmpty())
        checks.AddCheck(u"scheme_name"_s, u"Наименование схемы кодировки"_s,
                        TCheckKind::ckMustBeEmpty);
    // With issuer "TXID" and no scheme, only the scheme is held empty. With a scheme and no
    // issuer, the scheme is checked against its directory and the issuer is held empty. With both
    // filled, both must-be-empty checks apply, and with neither just the identifier is required.
    if (!GetTextFromComponent(ui->edSchemeName).isEmpty()) {
        checks.AddDirectoryCheck(ui->edSchemeName, u"Наименование схемы кодировки"_s);
        checks.AddCheck(u"issuer"_s, u"Организация, ведущая справочник/Тип идентификатора"_s,
                        TCheckKind::ckMustBeEmpty);
    }
}

void TfrmShareholderDtlsItem::SetDataSet(TDataSet *dataSet)
{
    // The base takes the new row first, since SetupChecks chooses its rules from the texts of the
    // edits.
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    if (CheckMode())
        SetupChecks(dataSet);
}

void TfrmShareholderDtlsItem::codeChanged()
{
    // During a check run SetDataSet rebuilds the checks for each row, so a change signalled by
    // loading that row needs no second pass.
    if (CheckMode())
        return;
    SetupChecks(DataSource().DataSet());
    ApplyChecks();
}

} // namespace tarn
