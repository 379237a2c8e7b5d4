/*
 * Fills the requisites page of a sale agreement: a bank details frame for the clearing
 * organisation and a requisites frame for each party, to which the derived page adds the two
 * guarantors. OpenFrames settles the currency from the document, then gives the frames their
 * section numbers, bank details type and read-only state. Activate names the person each party's
 * frame shows, from the fields of the open row, and marks changes since the previous version while
 * the agreement is not agreed. The derived page takes its section numbers from other columns of
 * the same table.
 */
#include "trzt_agreement_requisites_page.h"

#include "ui_trzt_agreement_requisites_page.h"

#include "trzt_bank_props_frame.h"
#include "trzt_rekv_frame.h"

#include <orders/order_body_table.h>

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The section numbers of the sides, rouble and currency requisites, on the page without and
// with guarantors.
struct TSectionNumbers
{
    TAgrSide Side;
    // Null here and in Currency means that the page without guarantors has no section for the
    // side.
    const char16_t *Rouble;
    const char16_t *Currency;
    const char16_t *RoubleWithGuarantors;
    const char16_t *CurrencyWithGuarantors;
};
// Currency numbers lie 3 above the rouble ones without guarantors and 5 above them with
// guarantors, in each row that has both; a changed section number must keep the rows in step.
constexpr TSectionNumbers kSections[] = {
    {TAgrSide::asClearing, u"7", u"10", u"7", u"12"},
    {TAgrSide::asSeller, u"8", u"11", u"8", u"13"},
    {TAgrSide::asBuyer, u"9", u"12", u"9", u"14"},
    {TAgrSide::asSellerGuarantor, nullptr, nullptr, u"10", u"15"},
    {TAgrSide::asBuyerGuarantor, nullptr, nullptr, u"11", u"16"},
};

// Writes number only when the table holds a text, so a guarantor's side on the page without
// guarantors leaves the caller's value as it was. For the buyer in currency the result is 14 with
// guarantors and 12 without; in roubles it is 9 on both pages.
void sectionNumber(bool currency, bool withGuarantors, TAgrSide side, QString &number)
{
    for (const TSectionNumbers &row : kSections) {
        if (row.Side != side)
            continue;
        const char16_t *text =
            withGuarantors ? (currency ? row.CurrencyWithGuarantors : row.RoubleWithGuarantors)
                           : (currency ? row.Currency : row.Rouble);
        if (text)
            number = QString::fromUtf16(text);
    }
}

} // namespace

TTrzt_Agreement_Sell2F::TTrzt_Agreement_Sell2F(QWidget *parent)
    : TfrmBaseTranzitView(parent)
    , ui(std::make_unique<Ui::TTrzt_Agreement_Sell2F>())
{
    ui->setupUi(RzPanel1());
    ClirBankPropsF = new TTrzt_BankPropsF(ui->hostClirBankProps);
    ClirBankPropsF->setObjectName(u"ClirBankPropsF"_s);
    ui->hostClirBankProps->layout()->addWidget(ClirBankPropsF);
    AddFrameRows(*ClirBankPropsF);
    With_Trzt_RekvF = AddRekvFrame(ui->hostWithRekv, u"With_Trzt_RekvF"_s);
    Dep_Trzt_RekvF = AddRekvFrame(ui->hostDepRekv, u"Dep_Trzt_RekvF"_s);
}

// Used by the derived constructor as well. The host must already have a layout, and as the frame's
// parent it owns the frame.
TTrzt_RekvF *TTrzt_Agreement_Sell2F::AddRekvFrame(QWidget *host, const QString &name)
{
    auto *frame = new TTrzt_RekvF(host);
    frame->setObjectName(name);
    host->layout()->addWidget(frame);
    AddFrameRows(*frame);
    return frame;
}

// innField and codeField are names of fields in the row; the frame receives their current texts.
// m_currency must be set before the call, since both the section number and the bank details type
// depend on it.
void TTrzt_Agreement_Sell2F::SetupRekv(TTrzt_RekvF &frame, TAgrSide side, const QString &innField,
                                       const QString &codeField)
{
    frame.Setup(side, SectionNumber(side), FramesReadOnly(), TranzitDocId(),
                m_currency ? TBankPropType::Currency : TBankPropType::Rouble, tblOrder,
                FieldText(innField), FieldText(codeField));
}

// A side other than asSellerGuarantor gets the host of the buyer's guarantor, so this is to be
// called for guarantor sides only.
QWidget *TTrzt_Agreement_Sell2F::GuarantorHost(TAgrSide side) const
{
    return side == TAgrSide::asSellerGuarantor ? ui->hostWithRepRekv : ui->hostDepRepRekv;
}

TTrzt_Agreement_Sell2F::~TTrzt_Agreement_Sell2F() = default;

QString TTrzt_Agreement_Sell2F::PageCaption() const
{
    return u"Реквизиты"_s;
}

std::unique_ptr<TfrmBaseTranzitView> TTrzt_Agreement_Sell2F::NewOfSameClass() const
{
    return std::make_unique<TTrzt_Agreement_Sell2F>();
}

// false picks the columns without guarantors; the derived page passes true.
void TTrzt_Agreement_Sell2F::GetSectionNumber(bool currency, TAgrSide side, QString &number) const
{
    sectionNumber(currency, false, side, number);
}

QString TTrzt_Agreement_Sell2F::SectionNumber(TAgrSide side) const
{
    // Starts empty and stays so when the table has no number for the side.
    QString number;
    GetSectionNumber(m_currency, side, number);
    return number;
}

QWidget *TTrzt_Agreement_Sell2F::WithReprPanel() const
{
    return ui->pnWithRepr;
}

QWidget *TTrzt_Agreement_Sell2F::DepReprPanel() const
{
    return ui->pnDepRepr;
}

void TTrzt_Agreement_Sell2F::OpenFrames(int tranzitDocId, bool readOnly)
{
    TfrmBaseTranzitView::OpenFrames(tranzitDocId, readOnly);
    // Comes before the section numbers and SetupRekv, which read m_currency; set later, they would
    // use the value of the document opened before.
    m_currency = GetCurType(tranzitDocId) == TBankPropType::Currency;
    const QString number = SectionNumber(TAgrSide::asClearing);
    ClirBankPropsF->Setup(tranzitDocId,
                          m_currency ? TBankPropType::Currency : TBankPropType::Rouble,
                          u" реквизитов ЖВТ"_s, readOnly, number, TAgrSide::asClearing);
    // The clearing organisation has a fixed code that does not come from the row, so it is set
    // once here and Activate leaves this frame alone.
    ClirBankPropsF->SetPerson(u"QVT000000000"_s, QString());
    ui->gbClearOrgProp->setTitle(u" %1. Реквизиты Клиринговой Организации"_s.arg(number));
    SetupRekv(*With_Trzt_RekvF, TAgrSide::asSeller, u"with_inn"_s, u"with_deponent_code"_s);
    SetupRekv(*Dep_Trzt_RekvF, TAgrSide::asBuyer, u"dep_inn"_s, u"dep_deponent_code"_s);
}

void TTrzt_Agreement_Sell2F::Activate()
{
    TfrmBaseTranzitView::Activate();
    if (RowIsOpen()) {
        // A party acting for another names that person's requisites; else its own.
        const struct
        {
            TTrzt_RekvF *Frame;
            const char16_t *Key;
        } sides[] = {{With_Trzt_RekvF, u"with"}, {Dep_Trzt_RekvF, u"dep"}};
        for (const auto &side : sides) {
            const QString key = QString::fromUtf16(side.Key);
            QString code = FieldText(key + u"_represent"_s);
            QString inn = FieldText(key + u"_repr_inn"_s);
            // Code and INN are replaced together, and only when both are empty, so one person's
            // code is not paired with another's INN. With with_represent empty and with_repr_inn
            // filled, the frame gets the represented person's INN and no code.
            if (code.isEmpty() && inn.isEmpty()) {
                code = FieldText(key + u"_deponent_code"_s);
                inn = FieldText(key + u"_inn"_s);
            }
            side.Frame->SetPerson(code, inn);
        }
    }
    // Runs after the frames have their persons, so that the marking compares what the page finally
    // shows.
    if (RowIsOpen() && !IsAgreed())
        MarkPreviousVersionDifferences(
            *this, tblOrder->FieldByName(u"tranzit_doc_id"_s).AsInteger(), DocID());
}

// ---------------------------------------------------------------------------------------------

TTrzt_Agreement_Sell2_2F::TTrzt_Agreement_Sell2_2F(QWidget *parent)
    : TTrzt_Agreement_Sell2F(parent)
{
    // The hosts exist by now, because the base constructor has already run setupUi.
    With_Rep_Trzt_RekvF =
        AddRekvFrame(GuarantorHost(TAgrSide::asSellerGuarantor), u"With_Rep_Trzt_RekvF"_s);
    Dep_Rep_Trzt_RekvF =
        AddRekvFrame(GuarantorHost(TAgrSide::asBuyerGuarantor), u"Dep_Rep_Trzt_RekvF"_s);
}

TTrzt_Agreement_Sell2_2F::~TTrzt_Agreement_Sell2_2F() = default;

// Without this override a new page of the same class would be the base page, lacking the
// guarantors' frames.
std::unique_ptr<TfrmBaseTranzitView> TTrzt_Agreement_Sell2_2F::NewOfSameClass() const
{
    return std::make_unique<TTrzt_Agreement_Sell2_2F>();
}

void TTrzt_Agreement_Sell2_2F::GetSectionNumber(bool currency, TAgrSide side, QString &number) const
{
    sectionNumber(currency, true, side, number);
}

void TTrzt_Agreement_Sell2_2F::OpenFrames(int tranzitDocId, bool readOnly)
{
    // The base goes first, as it sets the currency that SetupRekv uses for the guarantors below.
    TTrzt_Agreement_Sell2F::OpenFrames(tranzitDocId, readOnly);
    SetupRekv(*With_Rep_Trzt_RekvF, TAgrSide::asSellerGuarantor, u"with_repr_inn"_s,
              u"with_rep_deponent_code"_s);
    SetupRekv(*Dep_Rep_Trzt_RekvF, TAgrSide::asBuyerGuarantor, u"dep_repr_inn"_s,
              u"dep_rep_deponent_code"_s);
    showGuarantors();
}

// Each panel follows its own deponent code, so an agreement with one guarantor shows one panel. It
// is called from both OpenFrames and Activate, so a code entered or cleared in between is taken
// into account.
void TTrzt_Agreement_Sell2_2F::showGuarantors()
{
    // The layouts give the page the height of what it shows.
    WithReprPanel()->setVisible(!FieldText(u"with_rep_deponent_code"_s).isEmpty());
    DepReprPanel()->setVisible(!FieldText(u"dep_rep_deponent_code"_s).isEmpty());
}

void TTrzt_Agreement_Sell2_2F::Activate()
{
    if (RowIsOpen()) {
        // The guarantor is named by code alone; the INN is passed empty.
        With_Rep_Trzt_RekvF->SetPerson(FieldText(u"with_rep_deponent_code"_s), QString());
        Dep_Rep_Trzt_RekvF->SetPerson(FieldText(u"dep_rep_deponent_code"_s), QString());
        showGuarantors();
    }
    // The base goes last because it marks the differences: the guarantors' frames must have their
    // persons, and the panels their visibility, before that.
    TTrzt_Agreement_Sell2F::Activate();
}

} // namespace tarn
