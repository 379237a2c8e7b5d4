/*
 * Ties one side's columns of the agreement's body row to controls and leaves the money requisites
 * to a nested bank frame. Setup has to come first: it sets m_key, the prefix from which the column
 * names are built, and gives the binder its dataset. A changed participant or account owner then
 * pulls directory data into the row, provided the row is in edit or insert.
 */
#include "trzt_rekv_frame.h"

#include "trzt_bank_props_frame.h"
#include "ui_trzt_rekv_frame.h"

#include <orders/dep_acc_sec.h>

#include <documents/lookups/reference_lookups.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTrzt_RekvF::TTrzt_RekvF(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTrzt_RekvF>())
    , m_binder(new TFieldBinder(nullptr, this))
{
    ui->setupUi(this);
    connect(ui->DepAccSec->ceDeponent(), &TCustomCodeEdit::codeChanged, this,
            &TTrzt_RekvF::DepAccSecceDeponentCodeChange);
}

TTrzt_RekvF::~TTrzt_RekvF() = default;

TTrzt_BankPropsF &TTrzt_RekvF::BankProps() const
{
    return *ui->TrztBankPropsF;
}

void TTrzt_RekvF::Setup(TAgrSide side, const QString &number, bool readOnly, int tranzitDocId,
                        TBankPropType kind, TDataSet *dataSet, const QString &inn,
                        const QString &personCode)
{
    // Set before the bindings, whose names start with it: a key K gives K_address, K_section_code
    // and so on.
    m_key = AgrSideToKey(side);
    m_inn = inn;
    m_personCode = personCode;
    const QString name = AgrSideToName(side);
    // With number 3 the labels run 3.1, 3.2, 3.2.1 and on, and the bank frame gets 3.1 as its own
    // number.
    ui->lbRekv->setText(u" %1. Реквизиты %2"_s.arg(number, name));
    ui->lbRekvMoney->setText(
        u"%1.1 Реквизиты %2 для расчетов по денежным средствам"_s.arg(number, name));
    ui->lbRekvSecurities->setText(
        u"%1.2 Реквизиты %2 для расчетов по ценным бумагам"_s.arg(number, name));
    ui->lbAddressAndLoc->setText(u"Реквизиты %1 для доставки документов"_s.arg(name));
    ui->lbAddress->setText(u"%1.3 Адрес, тел., факс"_s.arg(number));
    ui->lbLocation->setText(u"%1.4 Место нахождения"_s.arg(number));
    ui->DepAccSec->SetMode(0, u"%1.2.1 Владелец счета"_s.arg(number),
                           u"%1.2.3 Номер счета"_s.arg(number),
                           u"%1.2.4 Раздел счета"_s.arg(number));
    m_binder->SetDataSet(dataSet);
    m_binder->BindControl(ui->DepAccSec->ceDeponent(), m_key + u"_acc_ow_code"_s);
    m_binder->BindControl(ui->DepAccSec->ceAccount(), m_key + u"_depo_acc_code"_s);
    m_binder->BindControl(ui->DepAccSec->ceSection(), m_key + u"_section_code"_s);
    m_binder->Bind(ui->edAddress, m_key + u"_address"_s);
    m_binder->Bind(ui->edLocation, m_key + u"_location"_s);
    // The code goes into the bank frame's caption; without an open, filled dataset that part stays
    // empty.
    const QString party = dataSet && dataSet->Active() && !dataSet->IsEmpty()
                              ? dataSet->FieldByName(m_key + u"_deponent_code"_s).AsString()
                              : QString();
    ui->TrztBankPropsF->Setup(
        tranzitDocId, kind, u" участников сделок с ценными бумагами. Участник "_s + party,
        readOnly, number + u".1"_s, side);
}

bool TTrzt_RekvF::rowEditing() const
{
    // The binder has no dataset until Setup, so this is false before it. setField relies on its
    // callers having checked this, as it uses the dataset without a test.
    const TDataSet *rows = m_binder->DataSet();
    return rows && rows->Active() &&
           (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert);
}

void TTrzt_RekvF::setField(const QString &suffix, const QVariant &value)
{
    TField &field = m_binder->DataSet()->FieldByName(m_key + suffix);
    if (field.Value() != value)
        field.SetValue(value);
}

void TTrzt_RekvF::SetPerson(const QString &personCode, const QString &inn)
{
    // Stored before the fill, which searches by them. The bank frame gets the new person even if
    // the row is not being edited and the fill does nothing.
    m_personCode = personCode;
    m_inn = inn;
    FillFromContragent();
    ui->TrztBankPropsF->SetPerson(personCode, inn);
}

void TTrzt_RekvF::FillFromContragent()
{
    if (!rowEditing())
        return;
    const std::optional<TTrztContragent> found = FindTrztContragent(m_personCode, m_inn);
    // A participant not found sets location and address to null, so those of the former one do not
    // remain. The account owner below is treated differently: it is filled in when empty, and a
    // chosen owner is kept.
    setField(u"_location"_s, found ? QVariant(found->Location) : QVariant());
    setField(u"_address"_s, found ? QVariant(found->Address) : QVariant());
    if (found && m_binder->DataSet()->FieldByName(m_key + u"_acc_ow_code"_s).AsString().isEmpty()) {
        setField(u"_acc_ow_code"_s, found->PersonCode);
        // The name is refreshed first because showOwnerName reads Found and NameText from this
        // control.
        ui->DepAccSec->ceDeponent()->UpdateName();
        showOwnerName();
    }
}

void TTrzt_RekvF::showOwnerName()
{
    TDBCodeEdit *owner = ui->DepAccSec->ceDeponent();
    // An empty or unknown code stores a null name, so the name of an earlier owner does not stay
    // beside it.
    const bool known = !owner->text().trimmed().isEmpty() && owner->Found();
    setField(u"_deponent_name"_s, known ? QVariant(owner->NameText()) : QVariant());
}

void TTrzt_RekvF::DepAccSecceDeponentCodeChange()
{
    if (!rowEditing())
        return;
    showOwnerName();
    // This also writes address and location again from the directory. If the owner field is empty
    // and the participant is found, the participant's code becomes the owner.
    FillFromContragent();
}

void TTrzt_RekvF::Save()
{
    ui->TrztBankPropsF->Save();
}

void TTrzt_RekvF::SaveCommitted()
{
    ui->TrztBankPropsF->SaveCommitted();
}

void TTrzt_RekvF::Cancel()
{
    ui->TrztBankPropsF->Cancel();
}

// Answers for the bank frame alone; edits to the address or the depo account live in the dataset
// given to Setup.
bool TTrzt_RekvF::IsModified() const
{
    return ui->TrztBankPropsF->IsModified();
}

} // namespace tarn
