/*
 * Enters one person of an agreement by code, or by INN and name when there is no code. Setup binds
 * the columns with the handlers off; SetParticipants supplies the lookups, switches them on and
 * evaluates the stored code. A code takes precedence: it fills INN and name from persons and
 * closes them for typing, while without one a known INN fills the name from trzt_contragents.
 */
#include "trzt_strange_person_frame.h"

#include "ui_trzt_strange_person_frame.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmTrztStrangePerson::TfrmTrztStrangePerson(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmTrztStrangePerson>())
    , m_binder(new TFieldBinder(nullptr, this))
{
    ui->setupUi(this);
    TCodeEditColumns &persons = ui->cePersonCode->Columns();
    persons.Clear();
    persons.Add({u"person_code"_s, u"Код"_s, -30});
    persons.Add({u"short_name"_s, u"Наименование"_s, -70});
    TCodeEditColumns &clients = ui->ceINN->Columns();
    clients.Clear();
    clients.Add({u"inn"_s, u"ИНН"_s, -25});
    clients.Add({u"full_name"_s, u"Наименование"_s, -50});
    clients.Add({u"person_code"_s, u"Код депонента"_s, -25});
    // The row is updated before the signal goes out, since a listener such as the seller or buyer
    // frame reads INN and name from the row.
    connect(ui->cePersonCode, &TCustomCodeEdit::codeChanged, this, [this] {
        PersonCodeChanged();
        Q_EMIT personCodeChanged();
    });
    connect(ui->ceINN, &TCustomCodeEdit::codeChanged, this, [this] {
        InnChanged();
        Q_EMIT innChanged();
    });
}

TfrmTrztStrangePerson::~TfrmTrztStrangePerson() = default;

void TfrmTrztStrangePerson::Setup(int tranzitDocId, TAgrSide side, TDataSet *dataSet,
                                  const QString &caption, const QString &number,
                                  const QString &codeField)
{
    Q_UNUSED(tranzitDocId);
    // Also switches the handlers off when the frame is set up again for another row.
    m_ready = false;
    m_side = side;
    m_key = AgrSideToKey(side);
    m_binder->SetDataSet(dataSet);
    m_binder->Bind(ui->edName, m_key + u"_deponent_fullname"_s);
    m_binder->BindControl(ui->ceINN, m_key + u"_inn"_s);
    // The code column is passed in because it need not start with this side's key: the person
    // acted for is stored under the party's key.
    m_binder->BindControl(ui->cePersonCode, codeField);
    ui->lbWhoIs->setText(u"%1 %2"_s.arg(number, caption));
    ui->cePersonCode->SetCaptionDialog(caption);
    ui->ceINN->SetCaptionDialog(caption);
}

void TfrmTrztStrangePerson::SetParticipants(const QString &code1, const QString &code2,
                                            bool locked, bool readOnly)
{
    m_locked = locked;
    m_readOnly = readOnly;
    m_ready = true;
    // The person behind a representative may be anyone in persons, while a party is limited to the
    // document's participants. One given code is enough to narrow the list; with both empty it
    // stays full.
    const bool represented = m_side == TAgrSide::asSellerRepresentative ||
                             m_side == TAgrSide::asBuyerRepresentative;
    if ((!code1.isEmpty() || !code2.isEmpty()) && !represented)
        ui->cePersonCode->SetSQLText(
            u"select * from persons where person_code in (:code1, :code2)"_s,
            {{u"code1"_s, code1}, {u"code2"_s, code2}});
    else
        ui->cePersonCode->SetSQLText(u"select * from persons"_s);
    ui->ceINN->SetSQLText(u"select inn, person_code, full_name from trzt_contragents where "
                          "contragent_type = 'C'"_s);
    // This order matters: SetEditable may open INN and name, and PersonCodeChanged then closes
    // them again if a code is stored.
    SetEditable(!locked);
    PersonCodeChanged();
}

void TfrmTrztStrangePerson::SetEditable(bool editable)
{
    SetDetailsEditable(editable);
    // Read only wins over a request to make the field editable.
    const bool readOnly = !editable || m_readOnly;
    ui->cePersonCode->SetReadOnly(readOnly);
    SetControlLook(ui->cePersonCode, readOnly ? TControlLook::ReadOnly : TControlLook::Editable);
}

// Separate from SetEditable because a filled code closes INN and name but must itself stay
// changeable.
void TfrmTrztStrangePerson::SetDetailsEditable(bool editable)
{
    const bool readOnly = !editable || m_readOnly;
    ui->ceINN->SetReadOnly(readOnly);
    ui->edName->setReadOnly(readOnly);
    for (QWidget *edit : {static_cast<QWidget *>(ui->ceINN), static_cast<QWidget *>(ui->edName)})
        SetControlLook(edit, readOnly ? TControlLook::ReadOnly : TControlLook::Editable);
}

void TfrmTrztStrangePerson::writeIfDifferent(const QString &field, const QString &value)
{
    TDataSet *rows = m_binder->DataSet();
    // This one test keeps both handlers from altering stored values in a read-only frame.
    if (!rows || !rows->Active() || rows->IsEmpty() || m_readOnly)
        return;
    TField &target = rows->FieldByName(field);
    // Compared before Edit, so showing a person whose data already match the directory leaves the
    // row in Browse.
    if (target.AsString() == value)
        return;
    if (rows->State() == TDataSetState::Browse)
        rows->Edit();
    target.SetValue(value.isEmpty() ? QVariant() : QVariant(value));
}

QString TfrmTrztStrangePerson::PersonCode() const
{
    return ui->cePersonCode->text().trimmed();
}

QString TfrmTrztStrangePerson::Inn() const
{
    return ui->ceINN->text().trimmed();
}

void TfrmTrztStrangePerson::PersonCodeChanged()
{
    // Before its lookup is set, a stored code would read as unknown and blank the stored INN
    // and name.
    if (!m_ready)
        return;
    const QString code = PersonCode();
    // Without a code, INN and name keep their values and open for typing, unless the frame is
    // locked.
    if (code.isEmpty()) {
        if (!m_locked)
            SetDetailsEditable(true);
        return;
    }
    QString inn;
    QString name;
    // For an unknown code both strings stay empty, so the writes below clear INN and name instead
    // of keeping the previous person's.
    if (ui->cePersonCode->Found()) {
        const QVariantMap key{{u"code"_s, code}};
        inn = GetSQLValueFmt(u"select inn from persons where person_code = :code"_s, key)
                  .toString()
                  .trimmed();
        name = GetSQLValueFmt(u"select name from persons where person_code = :code"_s, key)
                   .toString()
                   .trimmed();
    }
    writeIfDifferent(m_key + u"_inn"_s, inn);
    writeIfDifferent(m_key + u"_deponent_fullname"_s, name);
    SetDetailsEditable(false);
}

void TfrmTrztStrangePerson::InnChanged()
{
    const QString inn = Inn();
    // With a code present the INN was filled from persons, and a lookup here could replace the
    // name that came with it. An unknown INN leaves the name as typed.
    if (!m_ready || !PersonCode().isEmpty() || inn.isEmpty() || m_readOnly || !ui->ceINN->Found())
        return;
    const QString fullName =
        GetSQLValueFmt(u"select full_name from trzt_contragents where inn = :inn and "
                       "contragent_type = 'C'"_s,
                       {{u"inn"_s, inn}})
            .toString()
            .trimmed();
    writeIfDifferent(m_key + u"_deponent_fullname"_s, fullName);
}

} // namespace tarn
