/*
 * Keeps a party, its representative, the person it acts for and the guarantor consistent within
 * one row. Setup binds the controls with the handlers switched off; SetParticipants then supplies
 * the lookups, switches them on and runs RepresentativeChanged once. Later changes of the
 * representative or the party take the same path: RepresentativeChanged fills or clears the fields
 * of the person acted for and ends in cbWithReprClick, which writes the guarantor. Both handlers
 * leave a row alone that is not in edit or insert.
 */
#include "trzt_seller_buyer_frame.h"

#include "trzt_strange_person_frame.h"
#include "ui_trzt_seller_buyer_frame.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmTrzt_SellerORBuyerProps::TfrmTrzt_SellerORBuyerProps(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmTrzt_SellerORBuyerProps>())
    , m_binder(new TFieldBinder(nullptr, this))
{
    ui->setupUi(this);
    TCodeEditColumns &columns = ui->ceReprCodeWith->Columns();
    columns.Clear();
    columns.Add({u"person_code"_s, u"Код"_s, -30});
    columns.Add({u"short_name"_s, u"Наименование"_s, -70});
    ui->ceReprCodeWith->SetNameEdit(ui->edReprCodeWith);
    connect(ui->ceReprCodeWith, &TCustomCodeEdit::codeChanged, this,
            &TfrmTrzt_SellerORBuyerProps::RepresentativeChanged);
    // The party's code matters here as well, because RepresentativeChanged compares the
    // representative with it.
    connect(ui->TrztStrangePerson1, &TfrmTrztStrangePerson::personCodeChanged, this,
            &TfrmTrzt_SellerORBuyerProps::RepresentativeChanged);
    // clicked, unlike toggled, is not emitted by setChecked, so setting the box from code does not
    // run the handler.
    connect(ui->cbWithRepr, &QCheckBox::clicked, this,
            &TfrmTrzt_SellerORBuyerProps::cbWithReprClick);
}

TfrmTrzt_SellerORBuyerProps::~TfrmTrzt_SellerORBuyerProps() = default;

TfrmTrztStrangePerson &TfrmTrzt_SellerORBuyerProps::Party() const
{
    return *ui->TrztStrangePerson1;
}

TfrmTrztStrangePerson &TfrmTrzt_SellerORBuyerProps::OnAccountOf() const
{
    return *ui->TrztStrangePerson2;
}

void TfrmTrzt_SellerORBuyerProps::Setup(int tranzitDocId, TAgrSide side, bool readOnly,
                                        TDataSet *dataSet, const QString &caption,
                                        const QString &number)
{
    // Binding can change the code edits, and their handlers must not write derived fields before
    // the lookups are there.
    m_ready = false;
    TAgrSide represented;
    if (side == TAgrSide::asSeller)
        represented = TAgrSide::asSellerRepresentative;
    else if (side == TAgrSide::asBuyer)
        represented = TAgrSide::asBuyerRepresentative;
    else
        throw Exception(u"Неизвестный тип роли!"_s);
    m_key = AgrSideToKey(side);
    m_readOnly = readOnly;
    ui->lbRepresent->setText(u"%1.2 В лице"_s.arg(number));
    ui->lbBaseOn->setText(u"%1.4 Основание"_s.arg(number));
    ui->lbRepr->setText(u"%1.5 Поручитель"_s.arg(number));
    ui->ceReprCodeWith->SetCaptionDialog(u"Депозитарный код Продавца ценных бумаг"_s);
    m_binder->SetDataSet(dataSet);
    m_binder->BindControl(ui->ceReprCodeWith, m_key + u"_represent_code"_s);
    m_binder->Bind(ui->edBaseOn, m_key + u"_base_on"_s);
    m_binder->Bind(ui->edReprNameWith, m_key + u"_rep_deponent_name"_s);
    // With number 2 the party is labelled 2.1 and the person acted for 2.3. The second frame takes
    // its INN and name columns from the representative's key, but its code column is built from
    // this side's key.
    ui->TrztStrangePerson1->Setup(tranzitDocId, side, dataSet, caption, number + u".1"_s,
                                  m_key + u"_deponent_code"_s);
    ui->TrztStrangePerson2->Setup(tranzitDocId, represented, dataSet, u"За счет"_s,
                                  number + u".3"_s, m_key + u"_represent"_s);
    // A row without a guarantor's name has no guarantor, whether the name is empty or null.
    const bool hasRow = dataSet && dataSet->Active() && !dataSet->IsEmpty();
    ui->cbWithRepr->setChecked(
        hasRow && !dataSet->FieldByName(m_key + u"_rep_deponent_name"_s).AsString().isEmpty());
    for (QWidget *edit : {static_cast<QWidget *>(ui->ceReprCodeWith),
                          static_cast<QWidget *>(ui->edBaseOn)})
        edit->setEnabled(!readOnly);
    ui->cbWithRepr->setEnabled(!readOnly);
}

void TfrmTrzt_SellerORBuyerProps::SetParticipants(const QString &initiator,
                                                  const QString &receiver)
{
    // Kept because RepresentativeChanged passes both codes on to the second person frame each time
    // it sets that frame up.
    m_initiator = initiator;
    m_receiver = receiver;
    ui->ceReprCodeWith->SetSQLText(u"select * from persons where person_code in (:code1, "
                                   ":code2)"_s,
                                   {{u"code1"_s, initiator}, {u"code2"_s, receiver}});
    // Uses m_readOnly from Setup, so Setup has to be called before this method.
    ui->TrztStrangePerson1->SetParticipants(initiator, receiver, false, m_readOnly);
    m_ready = true;
    // Called directly because changes reported during Setup were ignored.
    RepresentativeChanged();
}

bool TfrmTrzt_SellerORBuyerProps::rowEditing() const
{
    const TDataSet *rows = m_binder->DataSet();
    return rows && rows->Active() &&
           (rows->State() == TDataSetState::Edit || rows->State() == TDataSetState::Insert);
}

void TfrmTrzt_SellerORBuyerProps::setField(const QString &suffix, const QVariant &value)
{
    TField &field = m_binder->DataSet()->FieldByName(m_key + suffix);
    // Compared as text, so null and empty count as equal and a row is not changed from one to the
    // other. An empty value is stored as null.
    if (field.AsString() != value.toString())
        field.SetValue(value.toString().isEmpty() ? QVariant() : value);
}

void TfrmTrzt_SellerORBuyerProps::RepresentativeChanged()
{
    if (!m_ready || !rowEditing())
        return;
    TDataSet &rows = *m_binder->DataSet();
    const QString representative = ui->ceReprCodeWith->text().trimmed();
    const QString party = rows.FieldByName(m_key + u"_deponent_code"_s).AsString();
    if (!representative.isEmpty()) {
        // If P2 represents the party P1, the person acted for becomes P1 with its INN and name. If
        // P1 represents itself, those fields keep their values and can be edited unless the frame
        // is read only.
        if (representative != party) {
            // Represented by another participant: the party acts on its own account.
            setField(u"_represent"_s, party);
            setField(u"_repr_inn"_s, rows.FieldByName(m_key + u"_inn"_s).AsString());
            setField(u"_repr_deponent_fullname"_s,
                     rows.FieldByName(m_key + u"_deponent_fullname"_s).AsString());
            // Locked and read only: the values mirror the party. Read only also stops the second
            // frame from writing its own directory data over the INN and name just copied.
            ui->TrztStrangePerson2->SetParticipants(m_initiator, m_receiver, true, true);
        } else {
            ui->TrztStrangePerson2->SetParticipants(m_initiator, m_receiver, false, m_readOnly);
        }
        ui->cbWithRepr->setEnabled(!m_readOnly);
    } else {
        // Without a representative there is nobody acting for another person, and no guarantor
        // either.
        for (const QString &suffix :
             {u"_represent"_s, u"_repr_inn"_s, u"_repr_deponent_fullname"_s})
            setField(suffix, QVariant());
        ui->TrztStrangePerson2->SetParticipants(m_initiator, m_receiver, true, true);
        ui->edReprCodeWith->clear();
        ui->cbWithRepr->setChecked(false);
        ui->cbWithRepr->setEnabled(false);
    }
    // Reached from both branches, so a checked guarantor follows the new representative, and the
    // box unchecked above gets its stored name and code cleared.
    cbWithReprClick();
}

void TfrmTrzt_SellerORBuyerProps::cbWithReprClick()
{
    if (!m_ready || !rowEditing())
        return;
    const bool guarantor = ui->cbWithRepr->isChecked();
    // The guarantor is the representative, so name and code come from its controls. Setup later
    // restores the check box from this name.
    setField(u"_rep_deponent_name"_s, guarantor ? ui->edReprCodeWith->text() : QString());
    setField(u"_rep_deponent_code"_s,
             guarantor ? ui->ceReprCodeWith->text().trimmed() : QString());
}

} // namespace tarn
